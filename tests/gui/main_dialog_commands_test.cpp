// The main window's copy and delete commands driven through its buttons and Tools actions: the names
// a copy takes, what a copy and a deletion leave on disk and registered, a save or a removal that
// fails, a damaged project that no command changes, what the end of a run keeps of a time another
// process stored, and the commands doing nothing while no row is selected.
#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <boost/signals2/connection.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/log_channel.hpp"
#include "core/scheduled_task.hpp"
#include "core/time.hpp"
#include "core/xdg.hpp"
#include "gui/main_dialog.hpp"
#include "tests/gui/commands_support.hpp"
#include "tests/gui/event_queue.hpp"
#include "tests/gui/window_support.hpp"
#include "tests/support/files_under.hpp"
#include "zidaded/tasks.hpp"

namespace {

namespace fs = std::filesystem;
using bv::gui::main_dialog;
using bv::testing::main_dialog_access;
using bv::testing::modal_call;
using bv::testing::modal_recorder;
using project_record = bv::sync::project::object;

// Real time between the pair, with a launcher and a daily schedule.
project_record registered(const std::string& name, const bv::testing::folder_pair& folders) {
    // Describes a project with all three registrations switched on, but stores and registers
    // nothing. Callers that need a quiet project clear `realtime`, `shortcut` and `schedule`.
    project_record project;
    project.name = name;
    project.comment = "Papers to the backup disk";
    // A fixed past time, so that a time written by a run can be told from one that was left alone.
    project.last_sync = 1'766'700'000;
    project.left_folders = {folders.left().string()};
    project.right_folders = {folders.right().string()};
    project.sync_type = bv::sync::project::mirror;
    project.recursive = true;
    project.realtime = true;
    project.shortcut = true;
    project.schedule = true;
    project.daily_interval = 1;
    project.start_hour = 22;
    return project;
}

// Stored, with its launcher and its scheduled job in place.
void store_registered(project_record project) {
    // Makes the launcher and the job only. The monitors of a real-time project come when a window
    // opens and loads it.
    bv::testing::store_project(project);
    bv::sync::project::tasks tasks(project);
    QVERIFY(tasks.create_schedule());
    tasks.create_shortcut();
    // create_shortcut() is not asked for a result here, so the launcher itself is looked for.
    QVERIFY(bv::testing::has_launcher(project.name));
}

}  // namespace

// The registration environment lasts for the whole class, while the folders and the window are new
// for each test. A test first puts its project files on disk, then opens the window, which loads
// them, and then drives it through its widgets with a modal_recorder answering the boxes.
class main_dialog_commands_test : public QObject {
    Q_OBJECT

    std::unique_ptr<bv::testing::registration_environment> environment;
    // Declared before the window and reset after it, because the window's real-time proxies work
    // on these folders.
    std::unique_ptr<bv::testing::folder_pair> folders;
    std::unique_ptr<main_dialog> window;

    // Valid only while the window is open.
    QTreeWidget& list() { return *window->projectListview; }
    void open_window() {
        // The window takes its projects from the data store at this moment; a file changed
        // afterwards is changed behind its back, which some tests do on purpose.
        window = std::make_unique<main_dialog>();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // Selects by a click on the row, as a person would. A missing row fails the test here, but the
    // check leaves only this helper.
    void select(const char* name) {
        QTreeWidgetItem* row = bv::testing::row_of(list(), QString::fromUtf8(name));
        QVERIFY2(row, name);
        bv::testing::click_row(list(), row);
    }

    // Synchronises the selected project, whose first right folder is missing, with the window's
    // events taken by the queue, until the run asks whether to make that folder: the question comes
    // back unanswered, and the run waits for its answer.
    void synchronise_until_the_question(modal_recorder& seam, bv::testing::event_queue& queue,
                                        std::unique_ptr<QEvent>& question) {
        // Must come before the click: from here on the run's events land in the queue, and each
        // one takes effect only when the test executes it.
        bv::testing::feedback_access::replace_post(*window, queue.poster());
        // Answers the box that comes with the click on Synchronize.
        seam.answer_box(0);
        window->projectSynchronizeButton->click();
        QVERIFY(seam.script_done());
        while (!question) {
            std::unique_ptr<QEvent> event = queue.take();
            QVERIFY(event);
            // The question is handed to the caller without being executed or marked as done;
            // make_the_folder_and_complete() does both. If a check fails earlier the pointer stays
            // null, which is why the callers test it.
            if (dynamic_cast<bv::gui::events::on_question_event*>(event.get())) {
                question = std::move(event);
                break;
            }
            static_cast<bv::gui::events::custom_event*>(event.get())->execute();
            queue.done();
        }
    }
    // Yes to the question: the folder is made, and the run goes on to its completion box.
    void make_the_folder_and_complete(modal_recorder& seam, bv::testing::event_queue& queue,
                                      QEvent& question) {
        // The first answer is Yes to the folder question, the second closes the completion box.
        seam.answer_box(0).answer_box(0);
        static_cast<bv::gui::events::custom_event&>(question).execute();
        queue.done();
        // Both answers must be used up and the queue empty, so the steps at the end of the run,
        // its write-back included, have been executed before the caller looks at the files.
        QVERIFY(queue.run_until([&] { return seam.script_done(); }));
        QCOMPARE(seam.calls.back().text, QStringLiteral("Folder(s) synchronization was completed!"));
    }

  private slots:
    void initTestCase() {
        // The windows are closed and reopened between tests, which must not make Qt quit.
        QApplication::setQuitOnLastWindowClosed(false);
        // In place before the first registration, so that none reaches the system's real service
        // manager.
        environment = std::make_unique<bv::testing::registration_environment>();
    }
    void cleanupTestCase() { environment.reset(); }
    void init() {
        folders = std::make_unique<bv::testing::folder_pair>();
        // Each test starts from default preferences, whatever the one before it stored.
        bv::testing::store_preferences({});
    }
    void cleanup() {
        // The window goes first and takes its proxies and their monitors along. Then the stored
        // projects and registrations can be cleared and the folders removed with nothing watching
        // them.
        window.reset();
        bv::testing::clear_projects_and_registrations();
        folders.reset();
    }

    // The number is added to the whole name: "Backup" skips the taken "Backup 1" and becomes
    // "Backup 2", while "Backup 1" becomes "Backup 1 1" and not "Backup 2".
    void a_copy_takes_the_first_free_number_and_no_registration() {
        store_registered(registered("Backup", *folders));
        bv::testing::folder_pair other;
        project_record first = registered("Backup 1", other);
        // Without real time this project has no monitors, so the two counted below, one pair of
        // folders, belong to "Backup" alone.
        first.realtime = first.shortcut = first.schedule = false;
        bv::testing::store_project(first);
        open_window();
        QCOMPARE(bv::testing::monitors(), std::size_t(2));

        // No answers are scripted, and the empty list of calls below shows that neither copy opens
        // a box.
        modal_recorder seam;
        select("Backup");
        window->projectCopyButton->click();
        QVERIFY(bv::testing::row_of(list(), "Backup 2"));
        select("Backup 1");
        window->actionCopy_Project->trigger();
        QVERIFY(seam.calls.empty());
        QCOMPARE(bv::testing::row_names(list()),
                 QStringList({"Backup", "Backup 1", "Backup 1 1", "Backup 2"}));
        // Column 1 shows the time of the last synchronisation, which a copy takes over from its
        // original.
        QCOMPARE(bv::testing::row_of(list(), "Backup 2")->text(1),
                 bv::testing::row_of(list(), "Backup")->text(1));

        const struct {
            const char* original;
            const char* copy;
        } copies[] = {{"Backup", "Backup 2"}, {"Backup 1", "Backup 1 1"}};
        for (const auto& each : copies) {
            QVERIFY2(fs::is_regular_file(bv::testing::project_file(each.copy)), each.copy);
            const project_record copy = bv::testing::stored_project(each.copy);
            project_record original = bv::testing::stored_project(each.original);
            // With the name made equal, the whole records must match. The copy therefore keeps the
            // real-time, launcher and schedule settings switched on, although nothing has been
            // registered for it.
            original.name = each.copy;
            QVERIFY2(copy == original, each.copy);
            QVERIFY(!bv::testing::has_launcher(copy.name));
            QVERIFY(!bv::testing::has_job(copy.name));
        }
        // Only the original has a running proxy; the copy of a real-time project starts none.
        for (const project_record& entry : main_dialog_access::projects(*window))
            QCOMPARE(entry.proxy != nullptr, entry.name == "Backup");
        QCOMPARE(bv::testing::monitors(), std::size_t(2));

        // Each row still opens its own project, the copies included.
        select("Backup 1 1");
        // The copies were put between the existing rows, so a row that opened a record by an
        // outdated position would show another project here.
        QVERIFY(window->projectInfo->toPlainText().startsWith("- Project name          : Backup 1 1\n"));
    }

    // A folder in place of the copy's file.
    void a_copy_that_cannot_be_saved_is_not_added() {
        store_registered(registered("Backup", *folders));
        // A folder with something in it stands where the file of "Backup 2" would go, so the save
        // has to fail. "Backup 1" below makes 2 the first free number.
        fs::create_directories(bv::testing::project_file("Backup 2") / "inside");
        project_record first;
        first.name = "Backup 1";
        bv::testing::store_project(first);
        open_window();
        // Taken after the window has opened, so only the copy command can make a difference. The
        // comparison at the end would also show a partly written file left behind.
        const auto before = bv::testing::files_under(bv::testing::data_folder());

        modal_recorder seam;
        seam.answer_box(0);
        select("Backup");
        window->projectCopyButton->click();
        QVERIFY(seam.script_done());
        QCOMPARE(seam.calls.size(), std::size_t(1));
        QCOMPARE(seam.calls[0].title, QStringLiteral("Error"));
        QCOMPARE(seam.calls[0].text, QStringLiteral("Unable to save a copy of your project!"));
        QCOMPARE(seam.calls[0].icon, bv::gui::modal::icon::critical);
        QVERIFY(seam.calls[0].buttons.isEmpty());
        QCOMPARE(seam.calls[0].parent, window.get());
        // Neither the list nor the window's records keep a trace of the failed copy.
        QCOMPARE(bv::testing::row_names(list()), QStringList({"Backup", "Backup 1"}));
        QCOMPARE(main_dialog_access::projects(*window).size(), std::size_t(2));
        QCOMPARE(bv::testing::files_under(bv::testing::data_folder()), before);
    }

    // Its settings past the break are defaults: an edit, a copy or OK in its properties would store
    // them as the project's own, and the wizard would show them as its settings. Each says why, once,
    // and changes nothing: no file, no unit, launcher or autostart entry, no call of the service
    // manager, no proxy, the row and the window's record as they were.
    void a_damaged_project_is_neither_edited_copied_nor_changed() {
        // Registered while the file is still whole, so there is a launcher, a job and a proxy that
        // a command could wrongly touch.
        store_registered(registered("Damaged", *folders));
        const std::string whole = bv::testing::read_file(bv::testing::project_file("Damaged"));
        // Only the first half of the file stays, so reading it breaks off partway.
        bv::testing::write_file(bv::testing::project_file("Damaged"), whole.substr(0, whole.size() / 2));
        open_window();
        // Looked up anew on each use, because a command could have replaced the row and left an
        // old pointer dangling.
        const auto damaged = [this] { return bv::testing::row_of(list(), "Damaged"); };
        // What a person sees of the row: texts, tips, the icon of column 0 by its cache key, and
        // whether column 1 has an icon.
        const auto row_seen = [&] {
            QTreeWidgetItem* row = damaged();
            return QStringList{row->text(0),
                               row->text(1),
                               row->toolTip(0),
                               row->toolTip(1),
                               QString::number(row->icon(0).cacheKey()),
                               QString::number(!row->icon(1).isNull())};
        };
        const auto everything = [] {
            // Maps each full path to the file's bytes, so a file that was rewritten under the same
            // name shows up as well as one added or removed.
            std::map<std::string, std::string> found;
            for (const fs::path& root : {bv::testing::data_folder(), fs::path(bv::core::xdg::config_home()),
                                         fs::path(bv::core::xdg::desktop())})
                for (const std::string& file : bv::testing::files_under(root))
                    found[(root / file).string()] = bv::testing::read_file(root / file);
            return found;
        };
        const auto files = everything();
        const auto row = row_seen();
        const project_record entry = main_dialog_access::projects(*window).front();
        const auto calls = environment->manager.calls;
        const std::size_t proxies = bv::testing::monitors();
        // Makes sure that the cut really damaged the project; otherwise the refusals below would
        // not be put to the test.
        QVERIFY(!entry.read_whole);
        QVERIFY(bv::testing::has_job("Damaged") && bv::testing::has_launcher("Damaged"));

        // Makes a handler for the properties dialog that shows it, presses something in it and
        // answers the dialog's own result. `press` is copied, since the handler runs long after
        // this call.
        const auto properties_then = [](std::function<void(QDialog&)> press) {
            return [press](QDialog& box) {
                box.show();
                press(box);
                return box.result();
            };
        };
        const auto click_in = [](const char* button) {
            return [button](QDialog& box) { bv::testing::child<QPushButton>(box, button)->click(); };
        };
        const auto open_properties = [&] { bv::testing::double_click_row(list(), damaged()); };
        // A row with an empty `properties` goes straight to the refusal. The others open the
        // properties by a double click first and are refused from within them.
        const struct {
            const char* what;
            std::function<int(QDialog&)> properties;  // how the properties end, when they open first
            std::function<void()> command;
        } commands[] = {
            {"Edit", {}, [this] { window->projectModifyButton->click(); }},
            {"Tools > Edit Project", {}, [this] { window->actionEdit_Project->trigger(); }},
            {"Advanced in the properties", properties_then(click_in("advancedButton")), open_properties},
            {"Copy", {}, [this] { window->projectCopyButton->click(); }},
            {"Tools > Copy Project", {}, [this] { window->actionCopy_Project->trigger(); }},
            {"OK in the properties", properties_then([&](QDialog& box) {
                 // Changes a setting before OK, so that there is something to store and the
                 // refusal cannot be missed for want of a change.
                 QTest::mouseClick(bv::testing::child<QCheckBox>(box, "shortcut"), Qt::LeftButton);
                 click_in("okButton")(box);
             }),
             open_properties},
        };
        for (const auto& c : commands) {
            select("Damaged");
            // A new recorder for each command, so the count of boxes below is that command's own.
            modal_recorder seam;
            // The answers are used in order, so the dialog has to be scripted before the box that
            // follows from it.
            if (c.properties)
                seam.answer_dialog(c.properties);
            seam.answer_box(0);
            c.command();
            QVERIFY2(seam.script_done(), c.what);
            const modal_call& refusal = seam.calls.back();
            int boxes = 0;
            for (const modal_call& call : seam.calls) {
                // The properties dialog is among the calls too; only boxes count towards the
                // single refusal.
                boxes += call.kind == modal_call::box ? 1 : 0;
                QVERIFY2(call.text != QStringLiteral("basic_wizard_dialog"), c.what);
            }
            QCOMPARE(boxes, 1);
            QCOMPARE(refusal.kind, modal_call::box);
            QCOMPARE(refusal.title, QStringLiteral("Error"));
            QCOMPARE(
                refusal.text,
                QStringLiteral("The project 'Damaged' did not read whole from its file (stream error). Its "
                               "settings past the damage are not known, so it is neither edited, copied "
                               "nor changed. Delete it and create it again."));
            QCOMPARE(refusal.icon, bv::gui::modal::icon::critical);
            QVERIFY(refusal.buttons.isEmpty());
            QCOMPARE(refusal.parent, window.get());

            // Compared after each command with the state before the first, so the failing command
            // is named and small changes cannot add up unseen.
            QVERIFY2(everything() == files, c.what);
            QCOMPARE(environment->manager.calls, calls);
            QCOMPARE(bv::testing::monitors(), proxies);
            QCOMPARE(bv::testing::row_names(list()), QStringList({"Damaged"}));
            QCOMPARE(row_seen(), row);
            QCOMPARE(main_dialog_access::projects(*window).size(), std::size_t(1));
            QVERIFY2(main_dialog_access::projects(*window).front() == entry, c.what);
        }
    }

    // Both ways of saying no are tried on the same project, so the second round also shows that
    // the first left everything in place.
    void a_declined_deletion_changes_nothing() {
        const project_record docs = registered("Docs", *folders);
        store_registered(docs);
        open_window();
        const std::string file = bv::testing::read_file(bv::testing::project_file("Docs"));

        // "&No", and a box closed by Escape, which answers as "&No" does.
        for (int answer : {1, -1}) {
            modal_recorder seam;
            seam.answer_box(answer);
            select("Docs");
            window->projectRemoveButton->click();
            QVERIFY(seam.script_done());
            QCOMPARE(seam.calls.size(), std::size_t(1));
            const bv::testing::modal_call& asked = seam.calls[0];
            QCOMPARE(asked.title, QStringLiteral("Project Deletion"));
            QCOMPARE(asked.text, QStringLiteral("Are you sure you want to delete 'Docs' project ?"));
            QCOMPARE(asked.buttons, QStringList({"&Yes", "&No"}));
            // Enter therefore means "&Yes", while Escape points to "&No".
            QCOMPARE(asked.default_button, 0);
            QCOMPARE(asked.escape_button, 1);
            QCOMPARE(asked.parent, window.get());
            QCOMPARE(bv::testing::read_file(bv::testing::project_file("Docs")), file);
            QVERIFY(bv::testing::has_launcher(docs.name));
            QVERIFY(bv::testing::has_job(docs.name));
            QCOMPARE(bv::testing::monitors(), std::size_t(2));
            QCOMPARE(bv::testing::row_names(list()), QStringList({"Docs"}));
        }
        // The proxy must not only be counted but still work: a file written on the left has to
        // arrive on the right. The monitoring threads copy it in their own time, hence the wait of
        // up to 30 s.
        bv::testing::folder_pair::write(folders->left(), "kept.txt", "still replicated");
        QTRY_VERIFY_WITH_TIMEOUT(bv::testing::read_file(folders->right() / "kept.txt") == "still replicated",
                                 30'000);
    }

    void yes_deletes_the_file_the_registrations_and_the_row() {
        const project_record docs = registered("Docs", *folders);
        store_registered(docs);
        bv::testing::folder_pair other;
        // Only stored, without launcher or job. Its two monitors still come with the window and
        // make four together with those of "Docs".
        bv::testing::store_project(registered("Papers", other));
        open_window();
        QCOMPARE(bv::testing::monitors(), std::size_t(4));

        // The dump must have reached the debug channel when the question is asked.
        struct recorder_with_debug : modal_recorder {
            // `debug` grows with each message, and `debug_when_asked` is its state when a box is
            // shown. Looking at `debug` afterwards would not tell whether the dump came before the
            // question.
            std::string debug, debug_when_asked;
            int show_box(const bv::gui::modal::box& request) override {
                debug_when_asked = debug;
                return modal_recorder::show_box(request);
            }
        } seam;
        // Declared after the recorder and so disconnected before it is destroyed; the slot never
        // writes to a recorder that is gone.
        const boost::signals2::scoped_connection listening =
            bv::core::debug.connect([&seam](const std::string& text) { seam.debug += text; });
        seam.answer_box(0);
        select("Docs");
        // The Tools action deletes here, the button deletes the last project below, so both ways
        // are covered.
        window->actionDelete_Project->trigger();
        QVERIFY(seam.script_done());
        QVERIFY(seam.debug_when_asked.find("- Project name          : Docs\n") != std::string::npos);

        QVERIFY(!fs::exists(bv::testing::project_file("Docs")));
        QVERIFY(!bv::testing::has_launcher(docs.name));
        QVERIFY(!bv::testing::has_job(docs.name));
        // The two monitors of "Docs" are gone and those of "Papers" remain.
        QCOMPARE(bv::testing::monitors(), std::size_t(2));
        QCOMPARE(bv::testing::row_names(list()), QStringList({"Papers"}));
        // The selection does not pass on to the next row, where a second click would delete
        // another project.
        QVERIFY(list().selectedItems().isEmpty());
        QCOMPARE(window->projectInfo->toPlainText(), QString());

        // The only project left.
        seam.answer_box(0);
        select("Papers");
        window->projectRemoveButton->click();
        QVERIFY(seam.script_done());
        QCOMPARE(list().topLevelItemCount(), 0);
        QVERIFY(main_dialog_access::projects(*window).empty());
        QCOMPARE(bv::testing::monitors(), std::size_t(0));
        QCOMPARE(bv::testing::files_under(bv::testing::project_folder()), std::set<std::string>());
    }

    // The run's write-back looks for its project by name and finds none.
    void a_project_deleted_during_its_synchronisation_is_not_stored_again() {
        bv::testing::folder_pair::write(folders->left(), "a.txt");
        project_record docs = registered("Docs", *folders);
        // With real time off, the file that turns up on the right can only come from the run.
        docs.realtime = docs.shortcut = docs.schedule = false;
        // The folder does not exist, so the run stops at its question and leaves time for the
        // deletion.
        docs.right_folders = {(folders->right() / "missing").string()};
        bv::testing::store_project(docs);
        bv::testing::folder_pair other;
        // A second project that a write-back by position could hit once "Docs" is gone; its last
        // time is checked at the end.
        bv::testing::store_project(registered("Papers", other));
        open_window();
        bv::testing::event_queue queue;
        modal_recorder seam;
        select("Docs");
        std::unique_ptr<QEvent> question;
        synchronise_until_the_question(seam, queue, question);
        QVERIFY(question);

        // Back from the page of the run to the list, where the project can be deleted while the
        // run waits.
        window->mainPageButton->click();
        seam.answer_box(0);
        select("Docs");
        window->projectRemoveButton->click();
        QVERIFY(seam.script_done());
        QVERIFY(!fs::exists(bv::testing::project_file("Docs")));

        make_the_folder_and_complete(seam, queue, *question);
        // The deletion does not stop the run: it still makes the folder and copies the file.
        QVERIFY(bv::testing::read_file(folders->right() / "missing/a.txt") == "x");
        QVERIFY(!fs::exists(bv::testing::project_file("Docs")));
        QCOMPARE(bv::testing::row_names(list()), QStringList({"Papers"}));
        // Still the time from registered(), so the run's time was not given to the project that
        // remains.
        QCOMPARE(bv::testing::stored_project("Papers").last_sync, 1'766'700'000);
    }

    // The run records its own time, also where the file holds a later one that the window itself
    // read or wrote (the clock was set back since the last run); a time that another process stored
    // during the run stays only when it is later than the run's, and the rotation with it.
    void the_runs_write_back_keeps_only_a_later_time_stored_by_another_process() {
        // One year ahead, 31,536,000 seconds, and so later than any time the runs below can
        // record.
        const std::int64_t future = bv::core::current_time() + 365 * 24 * 3600;
        const struct {
            const char* what;
            std::int64_t loaded;     // the file's time when the window opens
            std::int64_t taken_in;   // stored by another process and taken in by the properties' OK
            std::int64_t meanwhile;  // stored by another process during the run; 0: nothing
            bool kept;
        } cases[] = {
            {"the clock set back since the last run", future, 0, 0, false},
            {"a later time that the window took in and stored itself", 1'766'700'000, future, 0, false},
            {"a later time stored during the run", 1'766'700'000, 0, future, true},
            {"an earlier time stored during the run", 1'766'700'000, 0, 1'700'000'000, false},
        };
        for (const auto& c : cases) {
            bv::testing::folder_pair::write(folders->left(), "a.txt");
            project_record docs = registered("Docs", *folders);
            docs.realtime = docs.shortcut = docs.schedule = false;
            docs.last_sync = c.loaded;
            // The missing first folder brings the question that holds the run, and the second
            // gives the rotation somewhere to move on to.
            docs.right_folders = {(folders->right() / "missing").string(), folders->right().string()};
            docs.folder_mode = bv::sync::project::first_with_each;
            docs.rotation = true;
            bv::testing::store_project(docs);
            open_window();
            modal_recorder seam;
            if (c.taken_in != 0) {
                // Writes the file directly, as another process would: the window still holds the
                // time it loaded.
                project_record behind = docs;
                behind.last_sync = c.taken_in;
                bv::testing::store_project(behind);
                seam.answer_dialog([](QDialog& box) {
                    // OK without any change takes the newer time from the file into the window's
                    // record. From then on it counts as known to the window, and the run may
                    // replace it.
                    bv::testing::child<QPushButton>(box, "okButton")->click();
                    return box.result();
                });
                bv::testing::double_click_row(list(), bv::testing::row_of(list(), "Docs"));
                QCOMPARE(main_dialog_access::projects(*window).front().last_sync, c.taken_in);
            }
            bv::testing::event_queue queue;
            select("Docs");
            std::unique_ptr<QEvent> question;
            synchronise_until_the_question(seam, queue, question);
            QVERIFY2(question, c.what);
            // Stored while the run waits at its question, so the window has not seen this time
            // when the write-back comes.
            if (c.meanwhile != 0) {
                project_record behind = docs;
                // Only the time differs from what was loaded. The rotation index stays 0, which
                // shows below whose record the file holds.
                behind.last_sync = c.meanwhile;
                bv::testing::store_project(behind);
            }
            // Taken just before the run goes on; together with `after` it encloses the time that
            // the run records.
            const bv::core::time_value before = bv::core::current_time();
            make_the_folder_and_complete(seam, queue, *question);
            const bv::core::time_value after = bv::core::current_time();

            const project_record written = bv::testing::stored_project("Docs");
            if (c.kept) {
                // The stored time is a year ahead of the run, so it stays, and the index stays at
                // 0 instead of moving to 1.
                QCOMPARE(written.last_sync, c.meanwhile);
                QCOMPARE(written.rotation_index, 0);
            } else {
                // In the last case, for example, 1,700,000,000 was stored during the run but is
                // earlier than the run's own time. The run's time replaces it and the rotation
                // moves on from 0 to 1.
                QVERIFY2(written.last_sync >= before && written.last_sync <= after, c.what);
                QCOMPARE(written.rotation_index, 1);
            }
            // Whichever time won, the window's record and the row must show the one in the file.
            QCOMPARE(main_dialog_access::projects(*window).front().last_sync, written.last_sync);
            QCOMPARE(bv::testing::row_of(list(), "Docs")->text(1),
                     QString::fromStdString(bv::core::time_text(written.last_sync)));
            // Qt Test calls these two only around the whole test function, so each case renews the
            // folders, projects and window itself. The last init() is matched by the framework's
            // own cleanup().
            cleanup();
            init();
        }
    }

    // Whatever the listing order, the damaged project ends up at another position.
    void a_damaged_project_keeps_its_own_read_error_after_deletions() {
        bv::testing::store_project(registered("Damaged", *folders));
        const std::string whole = bv::testing::read_file(bv::testing::project_file("Damaged"));
        bv::testing::write_file(bv::testing::project_file("Damaged"), whole.substr(0, whole.size() / 2));
        // Three whole projects to delete. If they are listed before "Damaged", for example, it
        // moves from position 3 to position 0.
        for (const char* name : {"A", "B", "C"}) {
            project_record plain;
            plain.name = name;
            bv::testing::store_project(plain);
        }
        open_window();
        modal_recorder seam;
        for (const char* name : {"A", "B", "C"}) {
            seam.answer_box(0);
            select(name);
            window->projectRemoveButton->click();
        }
        seam.answer_box(0);
        select("Damaged");
        // The comparison is refused with the read error of the project. An error kept by list
        // position would by now be lost or belong to another row.
        window->projectCompareButton->click();
        QVERIFY(seam.script_done());
        QCOMPARE(seam.calls.back().text,
                 QStringLiteral("The project 'Damaged' did not read whole from its file "
                                "and is neither compared nor synchronized: stream error"));
    }

    void a_file_that_cannot_be_removed_keeps_the_project() {
        store_registered(registered("Docs", *folders));
        open_window();
        // Done after the window has loaded the project: a folder with content takes the file's
        // place, and a plain removal of it fails.
        fs::remove(bv::testing::project_file("Docs"));
        fs::create_directories(bv::testing::project_file("Docs") / "inside");

        modal_recorder seam;
        // Yes to the deletion, then the box that reports the failure.
        seam.answer_box(0).answer_box(0);
        select("Docs");
        window->projectRemoveButton->click();
        QVERIFY(seam.script_done());
        QCOMPARE(seam.calls.size(), std::size_t(2));
        QCOMPARE(seam.calls[1].title, QStringLiteral("Error"));
        QCOMPARE(seam.calls[1].icon, bv::gui::modal::icon::critical);
        // The wording of the reason is left open; it only has to be there.
        QVERIFY(!seam.calls[1].text.isEmpty());
        QCOMPARE(seam.calls[1].parent, window.get());
        // A failed removal must leave the row and the record, or the project would vanish from the
        // window and still be in the store.
        QCOMPARE(bv::testing::row_names(list()), QStringList({"Docs"}));
        QCOMPARE(main_dialog_access::projects(*window).size(), std::size_t(1));
        QVERIFY(fs::exists(bv::testing::project_file("Docs") / "inside"));
    }

    void without_a_selected_row_the_commands_do_nothing() {
        store_registered(registered("Docs", *folders));
        open_window();
        select("Docs");
        // The row was selected before, so this checks the state after a selection has been taken
        // away, not merely that of a new window.
        bv::testing::click_empty_space(list());
        QVERIFY(list().selectedItems().isEmpty());
        // These three sets hold names only. They show files that were added or removed, which is
        // what a copy or a deletion would cause.
        const auto before = bv::testing::files_under(bv::testing::data_folder());
        const auto launchers = bv::testing::files_under(bv::core::xdg::desktop());
        const auto units = bv::testing::files_under(bv::core::task_unit_folder());

        modal_recorder seam;
        // Each command is tried through its button and then through its Tools action. With nothing
        // scripted, a box from any of them would appear in the recorder's calls.
        for (QPushButton* button :
             {window->projectModifyButton, window->projectCopyButton, window->projectRemoveButton})
            button->click();
        for (QAction* action :
             {window->actionEdit_Project, window->actionCopy_Project, window->actionDelete_Project})
            action->trigger();
        QVERIFY(seam.calls.empty());
        QCOMPARE(bv::testing::row_names(list()), QStringList({"Docs"}));
        QCOMPARE(main_dialog_access::projects(*window).size(), std::size_t(1));
        QCOMPARE(bv::testing::files_under(bv::testing::data_folder()), before);
        QCOMPARE(bv::testing::files_under(bv::core::xdg::desktop()), launchers);
        QCOMPARE(bv::testing::files_under(bv::core::task_unit_folder()), units);
        // The two monitors of "Docs" are still there, so its proxy was not dropped either.
        QCOMPARE(bv::testing::monitors(), std::size_t(2));
    }
};

QTEST_MAIN(main_dialog_commands_test)
#include "main_dialog_commands_test.moc"
