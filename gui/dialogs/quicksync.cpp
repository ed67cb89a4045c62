/*
 * Takes one run from a countdown on the GUI thread to a worker thread and back. Each tick of
 * process_timer counts down, starts the run or, once done is set, accepts the dialog. The worker
 * reports through callbacks that post events, and event() executes these on the GUI thread, which
 * alone touches the widgets. The end of a run posts the save first and a close event second;
 * abort_dialog turns that close into one last tick. Failures met on the way stay in failed and
 * unsynchronised until exit_status reads them.
 */
#include "gui/dialogs/quicksync.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>

#include <cstdlib>
#include <string_view>

#include "core/application.hpp"
#include "core/log_channel.hpp"
#include "core/text.hpp"
#include "core/time.hpp"
#include "gui/guard.hpp"
#include "gui/modal.hpp"
#include "gui/save_record.hpp"
#include "gui/text.hpp"
#include "sync/data_store.hpp"
#include "zidaded/tasks.hpp"

namespace bv::gui::quicksync {

namespace {

constexpr int default_tick = 1000;
constexpr unsigned path_width = 80;

}  // namespace

int tick_interval() {
    const char* value = std::getenv("ZARN_QUICKSYNC_TICK_MS");
    if (!value || !*value)
        return default_tick;
    int tick = 0;
    for (const char* digit = value; *digit; ++digit) {
        // The bound is tested before each multiplication, so tick is at most 10009 after a step
        // and a long row of digits cannot overflow. "250" gives 250; "1001" passes the loop but
        // falls to the range test after it, as does "0".
        if (*digit < '0' || *digit > '9' || tick > default_tick)
            return default_tick;
        tick = tick * 10 + (*digit - '0');
    }
    return tick >= 1 && tick <= default_tick ? tick : default_tick;
}

QString progress_text(const sync::module::progress_info& info) {
    // The phase minus done is the index, so the texts must keep the order of the phase codes. A
    // phase added between done and writing_history needs its text at the same place, or the later
    // texts shift and the last index runs past the table.
    static const char* const phases[] = {
        QT_TRANSLATE_NOOP("bv::gui::quicksync::dialog", " done.\n"),
        QT_TRANSLATE_NOOP("bv::gui::quicksync::dialog", " Connecting..."),
        QT_TRANSLATE_NOOP("bv::gui::quicksync::dialog", " Reading directory structures..."),
        QT_TRANSLATE_NOOP("bv::gui::quicksync::dialog", " Analyzing..."),
        QT_TRANSLATE_NOOP("bv::gui::quicksync::dialog", " Performing backup..."),
        QT_TRANSLATE_NOOP("bv::gui::quicksync::dialog", " Purging old backups..."),
        QT_TRANSLATE_NOOP("bv::gui::quicksync::dialog", " Synchronization started..."),
        QT_TRANSLATE_NOOP("bv::gui::quicksync::dialog", " Synchronization complete..."),
        QT_TRANSLATE_NOOP("bv::gui::quicksync::dialog", " Preparing disk snapshot..."),
        QT_TRANSLATE_NOOP("bv::gui::quicksync::dialog", " Releasing snapshot..."),
        QT_TRANSLATE_NOOP("bv::gui::quicksync::dialog", " Performing pre-sync tasks..."),
        QT_TRANSLATE_NOOP("bv::gui::quicksync::dialog", " Performing post-sync tasks..."),
        QT_TRANSLATE_NOOP("bv::gui::quicksync::dialog", " Sending email notification..."),
        QT_TRANSLATE_NOOP("bv::gui::quicksync::dialog", " Writing log file..."),
        QT_TRANSLATE_NOOP("bv::gui::quicksync::dialog", " Writing history information..."),
    };
    if (info.phase == sync::module::executed)
        return to_qstring(core::elide_middle(info.path, path_width));
    if (info.phase < sync::module::done || info.phase > sync::module::writing_history)
        return {};
    return dialog::tr(phases[info.phase - sync::module::done]);
}

void on_update_project_event::execute() {
    window_->update_project_after_sync();
}

void on_sync_progress_event::execute() {
    const QString text = progress_text(info_);
    // Reports still queued after a close request must not overwrite the notice that the window
    // closes at the run's end.
    if (!text.isNull() && !window_->closing_after_run())
        window_->syncFilenameProgress->setText(text);
}

dialog::dialog(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &dialog::process_timer);
    // Preferences cut short would hold defaults past the break, mixed with the settings before it:
    // such a run is refused when it would start.
    try {
        const core::application::preferences_store store(core::application::profile());
        if (const auto read = store.load("globals", preferences); !read.whole())
            preferences_failure =
                "The preferences file '" + store.path("globals") + "' cannot be loaded: " + read.error;
    } catch (...) {
        preferences_failure = from_qstring(current_exception_text(this));
    }
    timer->start(tick_interval());
}

dialog::~dialog() {
    // A worker that waits for an answer would never end: the questions are answered No first.
    questions.close();
    worker.wait();
}

void dialog::set_project(const project_record& record) {
    project = record;
    syncProjectName->setText(tr("Project Name: ") + to_qstring(project.name));
}

void dialog::refuse_project(const std::string& file, const std::string& failure) {
    refuse(file, "the project file was not read whole: " + failure,
           tr("The project file\n\n%1\n\ncould not be read whole (%2).\n\nNothing was synchronised.")
               .arg(to_qstring(file), to_qstring(failure)));
}

void dialog::refuse(const std::string& subject, const std::string& failure, const QString& text) {
    refused = true;
    // The countdown must not reach start_sync while the box is open; abort_dialog starts the timer
    // again for the closing tick.
    timer->stop();
    fail(subject, failure);
    modal::message(this, modal::icon::critical, windowTitle(), text);
    abort_dialog();
}

int dialog::exit_status() {
    // The flags are final only after the worker has ended, and a worker held by a question would
    // never end. The save below may itself set failed, so that flag is read after it. Failure
    // outranks incompleteness: two failed entries give 2, but 1 if the save failed as well.
    questions.close();
    worker.wait();
    // The run's end was posted but the loop ended before it came round: the save is not lost. A
    // save already made is not made again.
    if (run_ended)
        update_project_after_sync();
    if (failed)
        return 1;
    return unsynchronised > 0 ? 2 : 0;
}

// A timer or a launcher that started the run has no window to read the failure from.
void dialog::fail(const std::string& subject, const std::string& failure) {
    core::err << "Quicksync of '" + subject + "' failed: " + failure + "\n";
    failed = true;
}

bool dialog::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Close:
            // The event itself closes nothing: abort_dialog decides whether the window goes at the
            // next tick or after the run.
            event->ignore();
            guarded(this, [this] { abort_dialog(); });
            return true;
        case QEvent::KeyPress:
            // QDialog would take Escape as a reject and close the window past abort_dialog.
            return true;
        case events::custom_event::type:
            events::dispatch(this, event);
            return true;
        default:
            // Showing, painting and laying out the window and its widgets go through here.
            return QDialog::event(event);
    }
}

void dialog::process_timer() {
    // From a countdown of 3, four ticks show 3, 2, 1 and 0, and the fifth finds -1 and starts the
    // run, about five seconds in at the default interval. A close during the countdown wins over
    // the start because done is tested first.
    guarded(this, [this] {
        if (done) {
            timer->stop();
            accept();
        } else if (countdown < 0) {
            timer->stop();
            start_sync();
        } else {
            syncFilenameProgress->setText(tr("Starting sync in ") + QString::number(countdown));
            --countdown;
        }
    });
}

// A run cannot be stopped: a close request during it waits for the run's end, which closes the
// window once the project is saved.
void dialog::abort_dialog() {
    if (done)
        return;
    if (!close_requested)
        core::verbose << "Close signal recieved!\n";
    close_requested = true;
    if (run_going()) {
        syncFilenameProgress->setText(tr("Closing when the synchronization has ended..."));
        return;
    }
    done = true;
    syncFilenameProgress->setText(tr("Done ..."));
    // During the countdown the timer still runs and its next tick finds done. After a run or a
    // refusal it is stopped, and without this start the window would stay open.
    if (!timer->isActive())
        timer->start(tick_interval());
}

void dialog::start_sync() {
    if (started || refused)
        return;
    started = true;
    if (!preferences_failure.empty()) {
        refuse(project.name, preferences_failure, to_qstring(preferences_failure));
        return;
    }
    engine.set_project(project);
    engine.set_preferences(preferences);
    // A type past Custom runs with no template at all.
    if (project.sync_type >= sync::project::backup && project.sync_type <= sync::project::custom) {
        sync::template_::version_1_1::object rules;
        const auto read = sync::project::tasks(project).sync_template(rules);
        // Rules cut short would hold "ignore" past the break: a Mirror would stop carrying deletions.
        if (project.sync_type == sync::project::custom && (rules.name.empty() || !read.whole())) {
            const QString text = tr("This project uses a custom sync template titled as '%1' which no longer "
                                    "exists.\nPlease check your project settings and try again.",
                                    "trying to sync with an out dated template")
                                     .arg(to_qstring(project.template_name));
            fail(project.name, from_qstring(text));
            modal::message(this, modal::icon::critical, tr("Template unavailable"), text);
            return;
        }
        engine.set_template(rules);
    }
    running_name = project.name;
    worker.engine = &engine;
    worker.callbacks = this;
    worker.start(QThread::InheritPriority);
}

bool dialog::run_going() const {
    // The thread still counts as running for a moment after its last callback. Without run_over, a
    // close event handled in that moment would wait for an end already reported, and no later
    // event would close the window.
    return worker.isRunning() && !run_over;
}

void dialog::update_project_after_sync() {
    if (written_back)
        return;
    // Set before the work, so a save that fails is reported once and not tried again by
    // exit_status.
    written_back = true;
    try {
        project = engine.get_project();
        project.last_sync = core::current_time();
        const core::application::project_store store(core::application::profile());
        // No value means that the save went through; an empty text is a failure without a message,
        // for which the store's path is named instead.
        if (const std::optional<QString> failure = save_failure(this, store, project.name, project))
            fail(project.name, failure->isEmpty()
                                   ? "the project could not be saved as '" + store.path(project.name) + "'"
                                   : from_qstring(*failure));
    } catch (...) {
        fail(project.name, from_qstring(current_exception_text(this)));
    }
}

// ---- Worker thread. ----

bool dialog::on_question(const std::string& path) {
    return questions.ask(this,
                         tr("The specified folder does not exist:\n%1\n\nWould you like me to create it?")
                             .arg(to_qstring(path)),
                         post_to_queue);
}

void dialog::on_end_sync() {
    // The engine is the worker's until the run's end, which this is.
    if (engine.faults().any())
        ++unsynchronised;
    // Qt delivers events of equal priority in posting order, so the save is made before the close
    // event sets done. run_over is set before that close is posted, or abort_dialog could take the
    // run as still going and put the closing off again.
    QCoreApplication::postEvent(this, new on_update_project_event(this));
    run_ended = true;
    run_over = true;
    QCoreApplication::postEvent(this, new QCloseEvent);
}

void dialog::on_sync_progress(const sync::module::progress_info& info) {
    if (info.failed())
        ++unsynchronised;
    // The event keeps its own copy of info, as the GUI thread executes it after this call may have
    // returned.
    QCoreApplication::postEvent(this, new on_sync_progress_event(this, info));
}

void dialog::on_error(std::string message) {
    // run_ended stays false on this path, so exit_status makes no save for the failed run.
    fail(running_name, message);
    run_over = true;
    QCoreApplication::postEvent(this, new QCloseEvent);
}

}  // namespace bv::gui::quicksync
