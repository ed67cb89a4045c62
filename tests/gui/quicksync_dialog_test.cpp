// The quicksync run on the test's application, with the tick shortened through its variable: the
// countdown, the template choice, the status line, closing, the failures and the save, seen as a
// person sees them and as they land on disk, and the exit status of each.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <boost/signals2/connection.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "core/application.hpp"
#include "core/log_channel.hpp"
#include "core/time.hpp"
#include "gui/dialogs/quicksync.hpp"
#include "gui/run.hpp"
#include "sync/data_store.hpp"
#include "sync/history.hpp"
#include "sync/templates.hpp"
#include "tests/gui/window_support.hpp"

namespace {

namespace fs = std::filesystem;
using bv::gui::quicksync::dialog;
using bv::testing::folder_pair;
using bv::testing::modal_call;
using bv::testing::read_file;

// What a channel received while the listener lived.
class channel_listener {
  public:
    // The slot holds this, so a listener must stay where it was built for as long as it is
    // connected. Texts are joined with nothing between them, which is why the tests search the
    // whole string or compare it with its line ends.
    explicit channel_listener(bv::core::log_channel& channel)
        : connection_(channel.connect([this](const std::string& text) { received += text; })) {}
    std::string received;

  private:
    // Declared after received, so it is destroyed first: the channel is disconnected before the
    // string that the slot writes to goes away.
    boost::signals2::scoped_connection connection_;
};

// Sees the quicksync window that a run shows: records the status line when it is shown and after each
// tick, and gives the test a turn when it is shown, after each tick and every few milliseconds.
class window_watcher : public QObject {
  public:
    // The filter sits on the application because run() gives the test no pointer to the window;
    // the watcher learns of it from its Show event. The poll timer is connected here but started
    // only at that event.
    window_watcher() {
        qApp->installEventFilter(this);
        connect(&poll_, &QTimer::timeout, this, [this] {
            if (window && on_poll)
                on_poll(*window);
        });
    }
    // Runs before the members are destroyed, so no event reaches eventFilter() with half of the
    // watcher gone.
    ~window_watcher() override { qApp->removeEventFilter(this); }

    // Each may stay empty and is tested before its call. Set them before the run starts, since
    // on_show is called from inside the Show event itself.
    std::function<void(dialog&)> on_show, on_tick, on_poll;
    dialog* window = nullptr;  // valid only during the run
    // The first entry is the text at the Show event, then one follows for each timeout of the
    // window's timer: a window that ticks twice leaves three entries.
    QStringList status_lines;
    // Stays true after the window is destroyed, when the pointer is null again, so a test can ask
    // after the run whether any window appeared.
    bool shown_once = false;

    // Takes the first Show of a dialog and ignores others while that window lives, so the timer is
    // not connected twice. It returns false on each path, which lets the event go on to its
    // receiver.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* shown = qobject_cast<dialog*>(watched);
        if (!shown || event->type() != QEvent::Show || window)
            return false;
        window = shown;
        shown_once = true;
        status_lines << shown->syncFilenameProgress->text();
        // Finds the window's timer by type among its direct children, with no name needed. Qt
        // calls slots in the order they were connected, so the text read here already holds what
        // slots connected earlier wrote on the same tick.
        connect(shown->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly), &QTimer::timeout, this,
                [this] {
                    status_lines << window->syncFilenameProgress->text();
                    if (on_tick)
                        on_tick(*window);
                });
        // Clears the pointer as the window dies, so neither a late poll nor the test follows a
        // dangling one. With the pointer null the watcher can also take the window of a later run.
        connect(shown, &QObject::destroyed, this, [this] {
            window = nullptr;
            poll_.stop();
        });
        poll_.start(5);
        if (on_show)
            on_show(*shown);
        return false;
    }

  private:
    QTimer poll_;
};

// Built anew at each call for the current profile, so the tests look where the application's own
// store classes put their files.
bv::core::application::project_store projects() {
    return bv::core::application::project_store(bv::core::application::profile());
}

// A folder that was never made counts as empty too, so the check holds whether or not a refused
// run got as far as making it.
bool dir_empty(const fs::path& folder) {
    return !fs::exists(folder) || fs::is_empty(folder);
}

QString status_after(int countdown) {
    return QStringLiteral("Starting sync in ") + QString::number(countdown);
}

}  // namespace

// Each test gets its own pair of folders from init() and loses them, with the stored files, in
// cleanup(). Most tests store a record, run its file to the end and then compare the exit status,
// the window's texts and the bytes on disk.
class quicksync_dialog_test : public QObject {
    Q_OBJECT

    folder_pair* pair = nullptr;

    // Mirrors left to right unless another type is given. The type is a plain int so that a test
    // can store a number beyond the named ones, such as 6. The name "Quick" is what the tests
    // later load and look for in error texts.
    bv::sync::project::object project(int sync_type) const {
        auto record = bv::testing::mirror_project(pair->left(), {pair->right()});
        record.name = "Quick";
        record.sync_type = sync_type;
        return record;
    }
    // Returns the path that the store derives from the record's name, ready to be handed to run().
    static std::string store(const bv::sync::project::object& record) {
        bv::testing::store_project(record);
        return projects().path(record.name);
    }
    // Runs the quicksync window on the file as `zarn --project=FILE` would.
    static int run(const std::string& file, const std::function<void()>& loop_ended = {}) {
        // -99 is none of the statuses the tests expect (-1, 0, 1 and 2), so arguments that fail to
        // parse cannot pass for a result of the run.
        if (!bv::core::application::parse_arguments({"--project=" + file}))
            return -99;
        return bv::gui::run_quicksync(*qApp, loop_ended);
    }
    // Runs the file with one box answered OK, and closes the window once the box has gone, as a
    // person would.
    static int run_closing_after_one_box(const std::string& file, bv::testing::modal_recorder& seam,
                                         window_watcher& watcher) {
        // The answer has to be queued before the run, because run() returns only when the window's
        // work is over.
        seam.answer_box(0);
        // Waits for the recorder to hold one call, and stops closing once the window is hidden.
        // The lambda refers to seam and stays in the watcher after this function returns, so
        // callers declare the recorder before the watcher.
        watcher.on_poll = [&seam](dialog& window) {
            if (seam.calls.size() == 1 && window.isVisible())
                window.close();
        };
        return run(file);
    }
    // A pre-sync command that notes each run in the file.
    static void count_runs_in(const fs::path& file, const std::string& more = "") {
        // Each run appends one line, so a file holding exactly "run\n" proves a single run and a
        // missing file proves none. The extra text follows the redirection within the same
        // command, so it can keep that command busy after the line is written.
        bv::sync::preferences::object preferences;
        preferences.pre_sync = true;
        preferences.pre_sync_commands = {"echo run >> '" + file.string() + "'" + more};
        bv::testing::store_preferences(preferences);
    }

    // Cuts a stored file right after the given string token.
    static void cut_after(const std::string& file, const std::string& text) {
        const std::string bytes = read_file(file);
        // Strings are stored as length, space, text, so "Short" is sought as "5 Short". Including
        // the length keeps the search from stopping at the same letters inside a longer string.
        const std::string token = std::to_string(text.size()) + " " + text;
        const auto at = bytes.find(token);
        QVERIFY(at != std::string::npos);
        // The token itself is kept whole and everything after it is dropped, so reading fails at
        // the field that follows.
        bv::testing::write_file(file, bytes.substr(0, at + token.size()));
    }

  private slots:
    // Five ticks then take about a tenth of a second instead of the five seconds of the default
    // interval.
    void initTestCase() { qputenv("ZARN_QUICKSYNC_TICK_MS", "20"); }

    // Runs before each test, and before each row of a test that has data rows.
    void init() { pair = new folder_pair; }

    // Qt Test calls this after a failed check as well. Removing the parent takes the projects
    // folder and whatever else is kept beside it, so stored files do not reach the next test.
    void cleanup() {
        delete pair;
        pair = nullptr;
        fs::remove_all(fs::path(projects().folder()).parent_path());
    }

    void the_tick_takes_a_whole_number_from_1_to_1000() {
        // Values out of range fall back to 1000 and are not moved to the nearest limit: "0" and
        // "-5" give 1000, not 1. A number followed by letters is refused as a whole, and so is one
        // too large for an int.
        const std::pair<const char*, int> cases[] = {{"20", 20},     {"1", 1},       {"1000", 1000},
                                                     {"0", 1000},    {"1001", 1000}, {"-5", 1000},
                                                     {"20ms", 1000}, {"", 1000},     {"99999999999", 1000}};
        for (const auto& [value, tick] : cases) {
            // The interval follows each change at once, so the variable is read at the call and
            // not kept from an earlier one.
            qputenv("ZARN_QUICKSYNC_TICK_MS", value);
            QCOMPARE(bv::gui::quicksync::tick_interval(), tick);
        }
        qunsetenv("ZARN_QUICKSYNC_TICK_MS");
        QCOMPARE(bv::gui::quicksync::tick_interval(), 1000);
        // The environment belongs to the whole process, so the short tick is put back for the
        // tests that come after.
        qputenv("ZARN_QUICKSYNC_TICK_MS", "20");
    }

    void the_form_is_the_windows() {
        dialog window;
        QCOMPARE(window.objectName(), QStringLiteral("basic_quicksync_dialog"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Zarn - Quicksync"));
        QCOMPARE(window.size(), QSize(514, 143));
        QVERIFY(window.isModal());
        QCOMPARE(window.syncProjectName->text(), QStringLiteral("Project Name"));
        QCOMPARE(window.syncFilenameProgress->text(), QString());
        // Plain text matters because the labels show names and paths from outside: markup in them
        // has to appear as typed, which the name "<b>Mine</b>" below checks.
        QCOMPARE(window.syncProjectName->textFormat(), Qt::PlainText);
        QCOMPARE(window.syncFilenameProgress->textFormat(), Qt::PlainText);
        // Tests the one flag only, as the alignment also carries a horizontal part.
        QVERIFY(window.syncFilenameProgress->alignment() & Qt::AlignVCenter);
        QVERIFY(window.syncProgressBar->maximumHeight() <= 10);
        QVERIFY(window.groupBox->title().isEmpty());
        QVERIFY(window.groupBox32->title().isEmpty());
        // A pixmap that could not be loaded is null, so this catches an image missing from the
        // program.
        for (auto* banner : {window.pixmapLabel3, window.pixmapLabel4, window.pixmapLabel2})
            QVERIFY(!banner->pixmap().isNull());
        auto record = project(bv::sync::project::mirror);
        record.name = "<b>Mine</b>";
        window.set_project(record);
        QCOMPARE(window.syncProjectName->text(), QStringLiteral("Project Name: <b>Mine</b>"));
    }

    void the_countdown_shows_3_to_0_and_the_engine_runs_once() {
        // Collect: newer and new right entries come to the left; the left-only entry stays.
        folder_pair::write(pair->left(), "only_left.txt", "L");
        folder_pair::write(pair->right(), "only_right.txt", "R");
        folder_pair::write(pair->right(), "sub/deep.txt", "D");
        const fs::path runs = pair->left().parent_path() / "runs";
        // The pre-sync command stands in for a counter inside the engine: it leaves its mark
        // outside both folders, where the sync cannot touch it.
        count_runs_in(runs);
        const std::string file = store(project(bv::sync::project::collect));
        window_watcher watcher;
        QCOMPARE(run(file), 0);
        // One entry from the Show event and six from ticks. The first four ticks count 3, 2, 1, 0,
        // the fifth leaves the 0 standing while the run starts, and the sixth finds the run over.
        const QStringList expected{"",
                                   status_after(3),
                                   status_after(2),
                                   status_after(1),
                                   status_after(0),
                                   status_after(0),  // the fifth tick starts the run
                                   "Done ..."};
        QCOMPARE(watcher.status_lines, expected);
        QCOMPARE(read_file(runs), std::string("run\n"));
        QCOMPARE(read_file(pair->left() / "only_left.txt"), std::string("L"));
        QCOMPARE(read_file(pair->left() / "only_right.txt"), std::string("R"));
        QCOMPARE(read_file(pair->left() / "sub/deep.txt"), std::string("D"));
        // Collect brings entries to the left only, so the left's own file must not have travelled
        // the other way.
        QVERIFY(!fs::exists(pair->right() / "only_left.txt"));
        bv::sync::project::object saved;
        // Reads the record back from the store, since the run's result counts only once it is on
        // disk.
        QVERIFY(projects().load("Quick", saved).whole());
        QVERIFY(saved.last_sync > 0);
    }

    void a_missing_custom_template_shows_one_box_and_the_window_waits() {
        folder_pair::write(pair->left(), "a.txt", "A");
        auto record = project(bv::sync::project::custom);
        // No template of this name is stored, so the lookup fails after the countdown, when the
        // run is about to start.
        record.template_name = "Gone";
        const std::string file = store(record);
        const std::string bytes = read_file(file);
        bv::testing::modal_recorder seam;
        window_watcher watcher;
        channel_listener errors(bv::core::err);
        // The window does not close by itself after the box: without the close from the poll this
        // call would not return.
        QCOMPARE(run_closing_after_one_box(file, seam, watcher), 1);
        QCOMPARE(seam.calls.size(), std::size_t(1));
        const modal_call& box = seam.calls[0];
        QCOMPARE(box.icon, bv::gui::modal::icon::critical);
        QCOMPARE(box.title, QStringLiteral("Template unavailable"));
        QCOMPARE(box.text,
                 QStringLiteral("This project uses a custom sync template titled as 'Gone' which no "
                                "longer exists.\nPlease check your project settings and try again."));
        QVERIFY(box.buttons.isEmpty());
        // mid(4) skips the empty text and the counts 3, 2 and 1. What is left shows that the
        // countdown ran to its end before the template was found missing.
        QCOMPARE(watcher.status_lines.mid(4), (QStringList{status_after(0), status_after(0), "Done ..."}));
        QVERIFY(fs::exists(pair->left() / "a.txt"));
        QVERIFY(dir_empty(pair->right()));
        // Unchanged bytes mean that no new sync time was saved for a run that never took place.
        QCOMPARE(read_file(file), bytes);
        // A refused run must not leave a history file beside the project either.
        for (const auto& entry : fs::directory_iterator(projects().folder()))
            QVERIFY2(entry.path().extension() != ".history", entry.path().c_str());
        // The text of the box also goes to the error channel with the project's name in front, so
        // the failure can be read without the window.
        QVERIFY(errors.received.find("Quicksync of 'Quick' failed: This project uses a custom sync template "
                                     "titled as 'Gone'") != std::string::npos);
    }

    void a_sync_type_above_5_changes_nothing_and_is_saved() {
        folder_pair::write(pair->left(), "a.txt", "A");
        folder_pair::write(pair->right(), "b.txt", "B");
        // The custom type and the others have their own rules; 6 matches none of them, so the run
        // has nothing to do and still counts as a success.
        const std::string file = store(project(6));
        QCOMPARE(run(file), 0);
        QVERIFY(!fs::exists(pair->left() / "b.txt"));
        QVERIFY(!fs::exists(pair->right() / "a.txt"));
        bv::sync::project::object saved;
        QVERIFY(projects().load("Quick", saved).whole());
        QVERIFY(saved.last_sync > 0);
        QCOMPARE(saved.sync_type, 6);
    }

    void the_status_line_shows_each_phase_and_shortened_paths() {
        // Phases are numbered from 1 and the array from 0, so phase 1 is texts[0] and phase 15 is
        // texts[14].
        const char* const texts[] = {" done.\n",
                                     " Connecting...",
                                     " Reading directory structures...",
                                     " Analyzing...",
                                     " Performing backup...",
                                     " Purging old backups...",
                                     " Synchronization started...",
                                     " Synchronization complete...",
                                     " Preparing disk snapshot...",
                                     " Releasing snapshot...",
                                     " Performing pre-sync tasks...",
                                     " Performing post-sync tasks...",
                                     " Sending email notification...",
                                     " Writing log file...",
                                     " Writing history information..."};
        dialog window;
        // Stops the countdown so that no tick can write over the texts under test.
        window.findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly)->stop();
        // sendEvent() delivers before it returns, so the event can live on the stack and the label
        // can be read straight after.
        const auto shown = [&window](const bv::sync::module::progress_info& info) {
            bv::gui::quicksync::on_sync_progress_event event(&window, info);
            QCoreApplication::sendEvent(&window, &event);
            return window.syncFilenameProgress->text();
        };
        bv::sync::module::progress_info info;
        for (int phase = 1; phase <= 15; ++phase) {
            info.phase = phase;
            QCOMPARE(shown(info), QString::fromLatin1(texts[phase - 1]));
        }
        // A phase beyond the last one still shows the text of phase 15.
        info.phase = 16;
        QCOMPARE(shown(info), QString::fromLatin1(texts[14]));
        // 200 letters running through the alphabet: a cut one place off would show a different
        // letter.
        std::string long_path;
        for (int i = 0; i < 200; ++i)
            long_path += static_cast<char>('a' + i % 26);
        // Resets the phase, so that the path decides the text. The location and the error set
        // below must not show up in the line.
        info = {};
        info.path = long_path;
        info.location = "/base";
        info.error = 5;
        // The first 16 characters, three dots and the last 64 (200 - 136) make 83 in all.
        QCOMPARE(shown(info),
                 QString::fromStdString(long_path.substr(0, 16) + "..." + long_path.substr(136)));
        // 83 characters is the longest path shown whole, the same length that a shortened one
        // comes to.
        info.path = long_path.substr(0, 83);
        QCOMPARE(shown(info), QString::fromStdString(info.path));
    }

    void closing_during_the_countdown_runs_nothing() {
        folder_pair::write(pair->left(), "a.txt", "A");
        const fs::path runs = pair->left().parent_path() / "runs";
        count_runs_in(runs);
        const std::string file = store(project(bv::sync::project::mirror));
        const std::string bytes = read_file(file);
        window_watcher watcher;
        std::string after_two_closes;
        bool visible_after_escape = false;
        channel_listener verbose(bv::core::verbose);
        // Escape would normally reject a dialog. The outcome is only noted here and checked after
        // the run, because a failing check inside the lambda would leave the lambda and not the
        // test.
        watcher.on_show = [&](dialog& window) {
            QTest::keyClick(&window, Qt::Key_Escape);
            visible_after_escape = window.isVisible();
        };
        // Closes at the second tick, twice in a row, and keeps what the channel had received by
        // then. Comparing that copy with the final text shows that the signal is noted once and
        // nothing is added later.
        watcher.on_tick = [&](dialog& window) {
            if (window.syncFilenameProgress->text() == status_after(2)) {
                window.close();
                window.close();
                after_two_closes = verbose.received;
            }
        };
        QCOMPARE(run(file), 0);
        QVERIFY(visible_after_escape);
        // After the closing the next tick goes straight to the end text: counts 1 and 0 never
        // appear.
        QCOMPARE(watcher.status_lines, (QStringList{"", status_after(3), status_after(2), "Done ..."}));
        QCOMPARE(after_two_closes, std::string("Close signal recieved!\n"));
        QCOMPARE(verbose.received, after_two_closes);
        // The pre-sync command would have made this file, so its absence shows that the engine was
        // not started.
        QVERIFY(!fs::exists(runs));
        QVERIFY(dir_empty(pair->right()));
        QCOMPARE(read_file(file), bytes);
    }

    void a_project_path_that_cannot_be_opened_builds_no_window() {
        window_watcher watcher;
        // A folder opens on Linux but reads nothing.
        for (const std::string& path : {(pair->left() / "none.zarn.proj").string(), pair->left().string()}) {
            // A new recorder for each path, so the count of calls starts from zero.
            bv::testing::modal_recorder seam;
            seam.answer_box(0);
            // -1 sets an unreadable project file apart from a run that failed, which gives 1.
            QCOMPARE(run(path), -1);
            QCOMPARE(seam.calls.size(), std::size_t(1));
            const modal_call& box = seam.calls[0];
            // The box has no parent because it comes up before any window exists.
            QCOMPARE(box.parent, nullptr);
            QCOMPARE(box.icon, bv::gui::modal::icon::critical);
            QCOMPARE(box.title, QStringLiteral("Zarnwell - Invalid arguments."));
            QCOMPARE(box.text,
                     QStringLiteral("The project file specified in the command line cannot be opened.\nThis "
                                    "error occured while trying to load the following project file:\n\n") +
                         QString::fromStdString(path) +
                         QStringLiteral("\n\nPlease check the path and try again."));
            QVERIFY(box.buttons.isEmpty());
        }
        // The watcher spans both paths, so this one check covers them both.
        QVERIFY(!watcher.shown_once);
    }

    void a_failed_run_closes_the_window_with_status_1() {
        // The right base is a regular file: the run cannot list it.
        folder_pair::write(pair->left(), "a.txt", "A");
        auto record = project(bv::sync::project::mirror);
        const fs::path plain_file = pair->right().parent_path() / "plain";
        bv::testing::write_file(plain_file, "P");
        record.right_folders = {plain_file.string()};
        const std::string file = store(record);
        const std::string bytes = read_file(file);
        channel_listener errors(bv::core::err);
        QCOMPARE(run(file), 1);
        // Only the fixed beginning is compared, as the rest depends on how the listing failed. The
        // second argument prints what was received instead.
        QVERIFY2(errors.received.find("Quicksync of 'Quick' failed: ") != std::string::npos,
                 errors.received.c_str());
        // Neither the project file nor the file standing where the folder should be may be altered
        // by the failed run.
        QCOMPARE(read_file(file), bytes);
        QCOMPARE(read_file(plain_file), std::string("P"));
    }

    void a_missing_right_folder_is_made_only_when_the_answer_is_yes() {
        // Button 0 is Yes and the run succeeds; button 1 is No and it ends as a failure.
        const std::pair<int, int> cases[] = {{0, 0}, {1, 1}};  // the button chosen, the status
        for (const auto& [button, status] : cases) {
            folder_pair::write(pair->left(), "a.txt", "A");
            auto record = project(bv::sync::project::mirror);
            // Two levels are missing, so a Yes has to make the parent as well as the folder
            // itself.
            const fs::path missing = pair->right().parent_path() / "made" / "here";
            // The first case leaves the folder behind; without this the second would find it there
            // and no question would be asked.
            fs::remove_all(missing.parent_path());
            record.right_folders = {missing.string()};
            const std::string file = store(record);
            const std::string bytes = read_file(file);
            bv::testing::modal_recorder seam;
            seam.answer_box(button);
            QCOMPARE(run(file), status);
            QCOMPARE(seam.calls.size(), std::size_t(1));
            QCOMPARE(seam.calls[0].title, QStringLiteral("Question"));
            QCOMPARE(seam.calls[0].text, QStringLiteral("The specified folder does not exist:\n") +
                                             QString::fromStdString(missing.string()) +
                                             QStringLiteral("\n\nWould you like me to create it?"));
            QCOMPARE(seam.calls[0].buttons, (QStringList{"&Yes", "&No"}));
            QCOMPARE(fs::exists(missing / "a.txt"), button == 0);
            // A Yes leads to a run whose sync time is saved, so the bytes differ; a No must leave
            // them as they were.
            QCOMPARE(read_file(file) == bytes, button != 0);
        }
    }

    void a_project_file_cut_short_is_refused() {
        folder_pair::write(pair->left(), "a.txt", "A");
        folder_pair::write(pair->right(), "b.txt", "B");
        // Merge would copy in both directions, so either file turning up on the other side would
        // give away a run.
        const std::string file = store(project(bv::sync::project::merge));
        cut_after(file, pair->right().string());
        // Read after the cut: the file must stay as damaged as it was found, not be written back
        // from a partly read record.
        const std::string bytes = read_file(file);
        bv::testing::modal_recorder seam;
        seam.answer_box(0);
        window_watcher watcher;
        // The file opens and its beginning can be read, so the status is 1 and a window is shown,
        // unlike a path that cannot be opened at all.
        QCOMPARE(run(file), 1);
        QCOMPARE(seam.calls.size(), std::size_t(1));
        QCOMPARE(seam.calls[0].icon, bv::gui::modal::icon::critical);
        QVERIFY(seam.calls[0].text.contains(QString::fromStdString(file)));
        QVERIFY2(seam.calls[0].text.contains("stream error"), qPrintable(seam.calls[0].text));
        // The first tick already shows the end text, so a damaged project is refused without a
        // countdown.
        QCOMPARE(watcher.status_lines, (QStringList{"", "Done ..."}));
        QVERIFY(!fs::exists(pair->right() / "a.txt"));
        QVERIFY(!fs::exists(pair->left() / "b.txt"));
        QCOMPARE(read_file(file), bytes);
    }

    void preferences_or_a_custom_template_cut_short_refuse_the_run() {
        // set prepares one case: it may change the record, which is stored only afterwards, or
        // store other files for the run to find.
        struct refusal_case {
            const char* what;
            std::function<void(bv::sync::project::object&)> set;
            QString title;
            std::string err;
        };
        const refusal_case cases[] = {
            {"preferences cut short",
             [](auto&) {
                 bv::sync::preferences::object preferences;
                 // An unusual text, so that the cut lands on this field and no other.
                 preferences.log_folder = "/a folder named to find it";
                 bv::testing::store_preferences(preferences);
                 cut_after(bv::core::application::preferences_store(bv::core::application::profile())
                               .path("globals"),
                           preferences.log_folder);
             },
             "Zarn - Quicksync", "globals.zarn.pref' cannot be loaded: stream error\n"},
            {"a custom template cut short",
             [](auto& record) {
                 // The template is first saved whole and then cut after its name. The box is the
                 // same one that a template that does not exist brings up.
                 record.sync_type = bv::sync::project::custom;
                 record.template_name = "Short";
                 auto rules = bv::sync::template_::mirror();
                 rules.name = "Short";
                 const bv::core::application::template_store templates(bv::core::application::profile());
                 templates.save("Short", rules);
                 cut_after(templates.path("Short"), "Short");
             },
             "Template unavailable", "which no longer exists.\nPlease check your project settings"},
        };
        for (const auto& each : cases) {
            folder_pair::write(pair->left(), "a.txt", "A");
            auto record = project(bv::sync::project::mirror);
            each.set(record);
            const std::string file = store(record);
            const std::string bytes = read_file(file);
            bv::testing::modal_recorder seam;
            window_watcher watcher;
            channel_listener errors(bv::core::err);
            // The message names the case, since the line number alone would not tell which of the
            // two failed.
            QVERIFY2(run_closing_after_one_box(file, seam, watcher) == 1, each.what);
            QCOMPARE(seam.calls.size(), std::size_t(1));
            QCOMPARE(seam.calls[0].icon, bv::gui::modal::icon::critical);
            QCOMPARE(seam.calls[0].title, each.title);
            QVERIFY2(errors.received.find(each.err) != std::string::npos, errors.received.c_str());
            QVERIFY(dir_empty(pair->right()));
            QCOMPARE(read_file(file), bytes);
            // cleanup() comes only after the whole test, so what one case has stored is cleared
            // here before the next.
            fs::remove_all(fs::path(projects().folder()).parent_path());
        }
    }

    void the_save_goes_under_the_projects_own_name() {
        folder_pair::write(pair->left(), "a.txt", "A");
        auto record = project(bv::sync::project::mirror);
        record.name = "Own name";
        // The file's name and the record's name differ on purpose, and the file lies outside the
        // projects folder, so the test can tell which of the two the save follows.
        const fs::path given = pair->left().parent_path() / "given.zarn.proj";
        QVERIFY(bv::core::application::write_record(given.string(), record).whole());
        const std::string bytes = read_file(given);
        QCOMPARE(run(given.string()), 0);
        // The file given on the command line is only read; the new sync time goes to the store's
        // file for "Own name".
        QCOMPARE(read_file(given), bytes);
        bv::sync::project::object saved;
        QVERIFY(projects().load("Own name", saved).whole());
        QVERIFY(saved.last_sync > 0);
        QVERIFY(fs::exists(pair->right() / "a.txt"));
    }

    void a_save_that_fails_ends_with_status_1() {
        const auto given = pair->left().parent_path() / "given.zarn.proj";
        struct save_case {
            const char* what;
            std::string name;
            bool folder_in_the_way;
        };
        // The slash would make the name a path into another folder, and a folder at the target
        // path cannot be replaced by a file. The two cases thus fail for different reasons with
        // the same status.
        const save_case cases[] = {{"a name holding '/'", "a/b", false},
                                   {"a folder in place of the file", "Blocked", true}};
        for (const auto& each : cases) {
            auto record = project(bv::sync::project::mirror);
            record.name = each.name;
            QVERIFY(bv::core::application::write_record(given.string(), record).whole());
            const std::string bytes = read_file(given);
            // Made beforehand so that the walk over the folder below has something to open, even
            // if the save made nothing.
            fs::create_directories(projects().folder());
            if (each.folder_in_the_way)
                fs::create_directories(projects().path(each.name));
            channel_listener errors(bv::core::err);
            QVERIFY2(run(given.string()) == 1, each.what);
            QVERIFY2(errors.received.find("Quicksync of '" + each.name + "' failed: ") != std::string::npos,
                     errors.received.c_str());
            QCOMPARE(read_file(given), bytes);
            // The failed save may leave no project file at any depth. Folders are let through
            // because the second case has put one there under that very name.
            for (const auto& entry : fs::recursive_directory_iterator(projects().folder()))
                QVERIFY2(entry.is_directory() || !entry.path().string().ends_with(".zarn.proj"),
                         entry.path().c_str());
            // Takes the blocking folder away along with anything else the case left.
            fs::remove_all(projects().folder());
        }
    }

    void an_entry_that_is_not_synchronised_ends_with_status_2_and_is_saved() {
        // A left file facing a right folder that holds a file.
        folder_pair::write(pair->left(), "clash", "L");
        folder_pair::write(pair->right(), "clash/inside.txt", "R");
        const std::string file = store(project(bv::sync::project::mirror));
        // Status 2 lies between success and failure: the run came to its end, so its time is
        // saved, but one entry was left out.
        QCOMPARE(run(file), 2);
        bv::sync::project::object saved;
        QVERIFY(projects().load("Quick", saved).whole());
        QVERIFY(saved.last_sync > 0);
    }

    // Qt Test pairs this with the test of the same name without "_data" and runs that once per
    // row, each time with its own init() and cleanup().
    void closed_during_a_run_the_window_waits_for_the_run_and_its_save_data() {
        QTest::addColumn<bool>("clash");
        QTest::addColumn<int>("status");
        QTest::newRow("every entry synchronised") << false << 0;
        QTest::newRow("an entry not synchronised") << true << 2;
    }
    void closed_during_a_run_the_window_waits_for_the_run_and_its_save() {
        QFETCH(bool, clash);
        QFETCH(int, status);
        folder_pair::write(pair->left(), "a.txt", "A");
        if (clash) {
            folder_pair::write(pair->left(), "clash", "L");
            folder_pair::write(pair->right(), "clash/inside.txt", "R");
        }
        const fs::path flag = pair->left().parent_path() / "flag";
        // The command first notes its run and then loops until the flag file exists. That holds
        // the run in its pre-sync phase for as long as the test needs.
        count_runs_in(pair->left().parent_path() / "runs",
                      "; while [ ! -e '" + flag.string() + "' ]; do sleep 0.01; done");
        const std::string file = store(project(bv::sync::project::mirror));
        const QString closing = QStringLiteral("Closing when the synchronization has ended...");
        window_watcher watcher;
        channel_listener verbose(bv::core::verbose);
        bool closed = false;
        int polls_held = 0;
        // The first poll that sees the pre-sync text closes the window twice. Later polls count
        // only while the window is visible and shows the closing text, and the 20th writes the
        // flag. At 5 ms a poll, the run is held for about a tenth of a second after the closing.
        watcher.on_poll = [&](dialog& window) {
            if (!closed && window.syncFilenameProgress->text() == " Performing pre-sync tasks...") {
                window.close();
                window.close();
                closed = true;
            } else if (closed && window.isVisible() && window.syncFilenameProgress->text() == closing &&
                       ++polls_held == 20) {
                // A while has gone by with the run held: the window stayed and kept saying so.
                bv::testing::write_file(flag, "");
            }
        };
        // Taken before the run, so the saved time can be shown to come from this run.
        const bv::core::time_value before = bv::core::current_time();
        // A window that closed before the run's end would leave the run held for ever.
        QCOMPARE(run(file, [&] { bv::testing::write_file(flag, ""); }), status);
        // Polls may go on counting between the flag and the end of the command's sleep, so the
        // total can pass 20.
        QVERIFY(polls_held >= 20);
        QCOMPARE(watcher.status_lines.last(), QStringLiteral("Done ..."));
        const std::string note = "Close signal recieved!\n";
        // The second search starts one past the first hit, so finding nothing there proves that
        // two closes gave one note.
        const auto first = verbose.received.find(note);
        QVERIFY(first != std::string::npos && verbose.received.find(note, first + 1) == std::string::npos);
        // The copy was still to come when the window was closed, so its presence shows that
        // closing did not cut the run short.
        QCOMPARE(read_file(pair->right() / "a.txt"), std::string("A"));
        bv::sync::project::object saved;
        QVERIFY(projects().load("Quick", saved).whole());
        QVERIFY(saved.last_sync >= before);
    }
};

// Supplies main() and the QApplication that qApp refers to throughout, so the runs share one
// application.
QTEST_MAIN(quicksync_dialog_test)
#include "quicksync_dialog_test.moc"
