// The main window's feedback of a running compare or synchronisation: the callback operations, on
// the worker thread, count and post; the events' effects, on the GUI thread, change the pages.
#include <QDateTime>

#include "core/text.hpp"
#include "gui/compare_fill.hpp"
#include "gui/events.hpp"
#include "gui/image_cache.hpp"
#include "gui/main_dialog.hpp"
#include "gui/modal.hpp"
#include "gui/sync_view_items.hpp"
#include "gui/text.hpp"
#include "zidaded/queue.hpp"

namespace bv::gui {

namespace {

// Numbers in image_cache: advance_steps puts this image on the step that now runs and
// finished_step on the one before it.
constexpr int current_step = 30;
constexpr int finished_step = 32;
// The found counts reach their labels only at multiples of this, to spare the event queue: after
// 450 files the label reads 400.
constexpr int label_report_interval = 200;
// A compare of fewer entries posts each progress step; a larger one posts at about each hundredth
// of its maximum.
constexpr int every_step_below = 100;
constexpr unsigned path_width = 80;

// The completion box's text for a run with failed entries or faults of its own.
QString unfinished_run_text(int failed_entries, bool faults) {
    // on_end_sync_event calls this only when at least one of the two is set, so the last branch
    // stands for faults alone. With 3 failed entries and a fault it reads "ended with 3 errors,
    // and not all of it could be done."
    QString text;
    if (failed_entries > 0)
        text = (failed_entries == 1
                    ? main_dialog::tr("The synchronization ended with 1 error")
                    : main_dialog::tr("The synchronization ended with %1 errors").arg(failed_entries)) +
               (faults ? main_dialog::tr(", and not all of it could be done.") : QStringLiteral("."));
    else
        text = main_dialog::tr("The synchronization ended, but not all of it could be done.");
    return text + main_dialog::tr("\n\nThe Errors View of the sync page lists what went wrong.");
}

// A null finished stands for the first step, which has none before it; current must be a label.
void advance_steps(QLabel* finished, QLabel* current) {
    if (finished)
        finished->setPixmap(image_cache.pixmap(finished_step));
    current->setPixmap(image_cache.pixmap(current_step));
}

}  // namespace

// ---- Worker thread. ----

bool main_dialog::on_question(const std::string& path) {
    // A missing network path is not offered for creation: the user gets an error box, and the
    // worker gets false without a question.
    if (path.rfind("//", 0) == 0) {
        post(new events::on_error_event(this, tr("The network path specified does not exist!")));
        return false;
    }
    return questions.ask(this,
                         tr("The specified folder does not exist:\n%1\n\nWould you like me to create it?")
                             .arg(to_qstring(path)),
                         post_event);
}

void main_dialog::on_directory_search() {
    post(new events::on_directory_search_event(this));
}

// Counts on the worker thread and hands the GUI thread a finished text, so the label itself is
// touched only by the event.
void main_dialog::found(int& count, QLabel* label) {
    if (++count % label_report_interval == 0)
        post(new events::on_set_label_text_event(label, QString::number(count)));
}

void main_dialog::on_left_file_found() {
    found(left_files, LabelLeftFilesNo);
}

void main_dialog::on_right_file_found() {
    found(right_files, LabelRightFilesNo);
}

void main_dialog::on_left_folder_found() {
    found(left_folders, LabelLeftFoldersNo);
}

void main_dialog::on_right_folder_found() {
    found(right_folders, LabelRightFoldersNo);
}

void main_dialog::on_generate_list() {
    post(new events::on_generate_list_event(this));
}

void main_dialog::on_begin_compare(const unsigned& count) {
    // Set before the first progress step, since compare_progress_step divides by it. The begin
    // event goes ahead of the bar's range, and posted events of equal priority arrive in that
    // order.
    compare_maximum = static_cast<int>(count);
    post(new events::on_begin_compare_event(this));
    post(new events::on_set_progress_steps_event(analyzerProgressBar, compare_maximum));
}

void main_dialog::on_end_analyze_compare() {
    // The worker's end is the same call for a full and a stopped analysis; the stop flag picks
    // which page the GUI thread goes to.
    if (is_stopped())
        post(new events::on_abort_compare_event(this));
    else
        post(new events::on_end_analyze_compare_event(this));
}

void main_dialog::on_insert_item_compare(const sync::element& element) {
    post(new events::on_insert_item_compare_event(compareListview, element));
    compare_progress_step();
}

// The argument is not used: each call counts as one step, as an inserted row does.
void main_dialog::on_progress_step(unsigned) {
    compare_progress_step();
}

void main_dialog::compare_progress_step() {
    ++compare_progress;
    // The first test also keeps the second from dividing by zero, as 99 / 100 is 0. With a maximum
    // of 1000 the bar moves at 10, 20, 30 and so on; with 250 the quotient is 2, so every second
    // step is posted.
    if (compare_maximum < every_step_below || compare_progress % (compare_maximum / every_step_below) == 0)
        post(new events::on_set_progress_event(analyzerProgressBar, compare_progress));
}

void main_dialog::on_begin_sync(const unsigned& count) {
    post(new events::on_begin_sync_event(this, count));
}

void main_dialog::on_stats_sync(const sync::stats::object& stats) {
    post(new events::on_stats_sync_event(this, stats));
}

void main_dialog::on_end_sync() {
    post(new events::on_end_sync_event(this));
}

void main_dialog::on_end_analyze_sync() {
    // A stopped analysis of a synchronisation takes the same way back to the main page as a
    // stopped compare.
    if (is_stopped())
        post(new events::on_abort_compare_event(this));
    else
        post(new events::on_end_analyze_sync_event(this));
}

void main_dialog::on_sync_progress(const sync::module::progress_info& info) {
    post(new events::on_sync_progress_event(this, info));
}

void main_dialog::on_error(std::string message) {
    post(new events::on_error_event(this, to_qstring(message)));
}

void main_dialog::on_run_fault(const sync::module::fault_report& report) {
    post(new events::on_run_fault_event(this, report));
}

// ---- GUI thread. ----

void main_dialog::customEvent(QEvent* event) {
    events::dispatch(this, event);
}

// Runs show once the fill of the compare list has delivered its rows. The function is moved into
// the callback, which may run after this call has returned.
void main_dialog::after_rows(std::function<void()> show) {
    compare_fill::of(compareListview).then([this, show = std::move(show)] {
        // A Stop pressed while the rows arrived ends the compare as a Stop during its analysis does.
        if (is_stopped()) {
            // The worker is waited for before the run is ended, as in on_abort_compare_event. The
            // return then skips both show and page_shown, so the compare page never comes up.
            wait_for_compare();
            end_run(run_kind::compare);
            slot_main_window();
            return;
        }
        show();
        compare_input->page_shown();
    });
}

void main_dialog::clear_compare_list() {
    compare_fill::of(compareListview).clear();
    compareListview->clear();
}

// The texts stand in the order of the phases, the first for phase 1, so a new phase needs its text
// at the matching place. Each begins with "]" because the bracket before the time is opened where
// the line is put together.
void main_dialog::append_activity(int phase) {
    static const char* const texts[] = {
        QT_TR_NOOP("] - done."),
        QT_TR_NOOP("] - Connecting..."),
        QT_TR_NOOP("] - Reading directory structures..."),
        QT_TR_NOOP("] - Analyzing..."),
        QT_TR_NOOP("] - Performing backup..."),
        QT_TR_NOOP("] - Purging old backups..."),
        QT_TR_NOOP("] - Synchronization started..."),
        QT_TR_NOOP("] - Synchronization complete..."),
        QT_TR_NOOP("] - Preparing disk snapshot..."),
        QT_TR_NOOP("] - Releasing snapshot..."),
        QT_TR_NOOP("] - Performing pre-sync tasks..."),
        QT_TR_NOOP("] - Performing post-sync tasks..."),
        QT_TR_NOOP("] - Sending email notification..."),
        QT_TR_NOOP("] - Writing log file..."),
        QT_TR_NOOP("] - Writing history information..."),
    };
    // Keeps the index inside the table: any phase outside this range is left out of the list
    // without a word.
    if (phase < sync::module::done || phase > sync::module::writing_history)
        return;
    syncActivityList->append("[" + QDateTime::currentDateTime().toString(Qt::TextDate) +
                             tr(texts[phase - 1]));
}

void main_dialog::append_statistics(const sync::stats::object& stats) {
    syncActivityList->append(tr("\n----------------- Statistics -----------------\n") +
                             to_qstring(sync::stats::write_text(stats)) +
                             "----------------------------------------------\n");
}

void main_dialog::restore_pause_choice() {
    // The enabled Resume action is the record of the user's choice: it can be pressed only while
    // paused. A run overrides the pause itself but not the actions, so the choice can be read back
    // from them afterwards.
    instant::set_paused(actionResume->isEnabled());
}

namespace events {

void on_directory_search_event::execute() {
    advance_steps(nullptr, window_->analyzeStep_Reading);
}

void on_generate_list_event::execute() {
    advance_steps(window_->analyzeStep_Reading, window_->analyzeStep_Generating);
}

void on_begin_compare_event::execute() {
    advance_steps(window_->analyzeStep_Generating, window_->analyzeStep_Comparing);
}

void on_end_analyze_compare_event::execute() {
    // The event is deleted by the event loop once it is delivered, while the callback may run
    // later: it holds the window and not the event.
    main_dialog* window = window_;
    window->after_rows([window] {
        advance_steps(window->analyzeStep_Comparing, window->analyzeStep_Displaying);
        window->compareListview->show();
        window->widgetStackMain->setCurrentWidget(window->comparePage);
        window->end_run(main_dialog::run_kind::compare);
    });
}

void on_abort_compare_event::execute() {
    // The worker is waited for before the page changes and the run is ended.
    window_->wait_for_compare();
    window_->widgetStackMain->setCurrentWidget(window_->mainPage);
    window_->end_run(main_dialog::run_kind::compare);
}

// The end of this analysis changes nothing on the page; the bar is set up by on_begin_sync_event.
void on_end_analyze_sync_event::execute() {}

void on_begin_sync_event::execute() {
    // One unit for each executed entry, as on_sync_progress_event adds 1 for each.
    window_->syncProgressBar->setRange(0, static_cast<int>(count_));
    window_->syncProgressBar->setValue(0);
    // Paused for the length of the run, whatever the user chose; on_end_sync_event and
    // on_error_event put the choice back.
    instant::set_paused(true);
}

void on_stats_sync_event::execute() {
    window_->append_statistics(stats_);
}

void on_end_sync_event::execute() {
    window_->append_activity(sync::module::done);
    window_->syncFilenameProgress->setText("...");
    // Shows a full bar however many steps arrived. After a run of 0 entries the range would still
    // be 0 to 0, which Qt draws as a busy bar.
    window_->syncProgressBar->setRange(0, 100);
    window_->syncProgressBar->setValue(100);
    window_->update_project_after_sync();
    int failed_entries = 0, faults = 0;
    const QTreeWidget& errors = *window_->syncErrorViewList;
    // The list holds two kinds of row: faults of the run, made by on_run_fault_event, and failed
    // entries, made by on_sync_progress_event. The cast tells them apart and picks the counter to
    // raise: two error rows and one fault row give 2 and 1.
    for (int row = 0; row < errors.topLevelItemCount(); ++row)
        ++(dynamic_cast<const sync_fault_view_item*>(errors.topLevelItem(row)) ? faults : failed_entries);
    if (failed_entries == 0 && faults == 0)
        modal::message(window_, modal::icon::information, main_dialog::tr("Zarnwell"),
                       main_dialog::tr("Folder(s) synchronization was completed!"));
    else
        modal::message(window_, modal::icon::warning, main_dialog::tr("Zarnwell"),
                       unfinished_run_text(failed_entries, faults > 0));
    // Comes after the box, so the pause lasts until the user has closed it.
    window_->restore_pause_choice();
    window_->end_run(main_dialog::run_kind::synchronisation);
}

void on_error_event::execute() {
    modal::message(window_, modal::icon::critical, "Error", message_);
    window_->widgetStackMain->setCurrentWidget(window_->mainPage);
    window_->restore_pause_choice();
}

void on_run_fault_event::execute() {
    // The list given as parent owns the row, which on_end_sync_event later counts by its type.
    new sync_fault_view_item(window_->syncErrorViewList, report_);
}

void on_sync_progress_event::execute() {
    // Any other phase is a line in the activity list and does not move the bar.
    if (info_.phase != sync::module::executed) {
        window_->append_activity(info_.phase);
        return;
    }
    window_->syncFilenameProgress->setText(to_qstring(core::elide_middle(info_.path, path_width)));
    // An error wins over the action, so a failed entry is listed only among the errors. An entry
    // with neither gets no row but still moves the bar.
    if (info_.error != 0)
        new sync_error_view_item(window_->syncErrorViewList, info_);
    else if (info_.action != sync::module::progress_info::none)
        new sync_activity_view_item(window_->syncActivityViewList, info_);
    window_->syncProgressBar->setValue(window_->syncProgressBar->value() + 1);
}

}  // namespace events

}  // namespace bv::gui
