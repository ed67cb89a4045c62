// The project properties dialog, alone and as a double click on a project row opens it: what the
// Information tab shows, the three registrations switched and renewed on OK, Cancel changing nothing,
// "&Advanced" leading to the wizard, and a save or a schedule that fails.
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/time.hpp"
#include "gui/dialogs/properties.hpp"
#include "gui/image_cache.hpp"
#include "gui/main_dialog.hpp"
#include "tests/gui/commands_support.hpp"
#include "tests/gui/window_support.hpp"
#include "zidaded/tasks.hpp"

namespace {

using bv::gui::main_dialog;
using bv::gui::properties::dialog;
using bv::testing::main_dialog_access;
using bv::testing::modal_recorder;
using project_record = bv::sync::project::object;

// Real time between the pair, a launcher off and a daily schedule on, synchronised once.
project_record docs(const bv::testing::folder_pair& folders) {
    project_record project;
    project.name = "Docs";
    project.comment = "Papers to the backup disk";
    // The test ok_keeps_what_a_run_by_another_process_stored repeats this number as its `loaded`
    // time, so the two have to change together.
    project.last_sync = 1'766'700'000;
    // Real temporary folders, because real time watches them and one test waits for a file to be
    // copied across.
    project.left_folders = {folders.left().string()};
    project.right_folders = {folders.right().string()};
    project.sync_type = bv::sync::project::mirror;
    project.recursive = true;
    project.realtime = true;
    project.schedule = true;
    project.frequency = 0;
    project.daily_interval = 1;
    project.start_hour = 22;
    return project;
}

// Presses the boxes into the wanted states, then OK.
std::function<int(QDialog&)> accept_with(bool realtime, bool shortcut, bool schedule) {
    // Copies the three wanted states, since the dialog that uses them opens after this function
    // has returned.
    return [=](QDialog& box) {
        const auto set = [&](const char* name, bool wanted) {
            auto* check = bv::testing::child<QCheckBox>(box, name);
            // A click toggles, so a box that already has the wanted state is left alone. Docs
            // starts with real time and schedule on and the launcher off: accept_with(false, true,
            // false) therefore clicks all three, and accept_with(true, true, true) just the
            // launcher. A box that is not found is passed over.
            if (check && check->isChecked() != wanted)
                QTest::mouseClick(check, Qt::LeftButton);
        };
        set("realtime", realtime);
        set("shortcut", shortcut);
        set("schedule", schedule);
        bv::testing::child<QPushButton>(box, "okButton")->click();
        return box.result();
    };
}

}  // namespace

// The tests share one registration environment and its service manager; projects, folders and
// window belong to a single test. The usual path is to store Docs, open the window on it, script
// the dialog in a recorder and double click the row. What follows is checked in four places: the
// file, the window's own record, the registrations and the monitors.
class properties_dialog_test : public QObject {
    Q_OBJECT

    std::unique_ptr<bv::testing::registration_environment> environment;
    std::unique_ptr<bv::testing::folder_pair> folders;
    // Not made in init, because each test first decides what the window will find in the store.
    std::unique_ptr<main_dialog> window;

    QTreeWidget& list() { return *window->projectListview; }
    // Docs is the one project stored here, so it is at the front. The reference goes into the
    // window's own records, so a test that needs the state before a change has to copy it.
    const project_record& entry() { return main_dialog_access::projects(*window).front(); }

    // Docs stored with its schedule registered, and the main window opened on it.
    void open_window_on_docs() {
        project_record project = docs(*folders);
        bv::testing::store_project(project);
        // Storing a record registers nothing, so the job is set up by hand; the window then finds
        // a project whose schedule already exists.
        QVERIFY(bv::sync::project::tasks(project).create_schedule());
        window = std::make_unique<main_dialog>();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Loading a project with real time on starts its monitors at once, with no command given.
        QCOMPARE(bv::testing::monitors(), std::size_t(2));
    }
    // The dialog opens, is answered by its script and closes within this call, so its answers have
    // to be scripted beforehand.
    void open_properties() { bv::testing::double_click_row(list(), bv::testing::row_of(list(), "Docs")); }

  private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        environment = std::make_unique<bv::testing::registration_environment>();
        bv::testing::store_preferences({});
    }
    void cleanupTestCase() { environment.reset(); }
    void init() { folders = std::make_unique<bv::testing::folder_pair>(); }
    // ok_keeps_what_a_run_by_another_process_stored also calls this between its cases, so it has
    // to work when repeated within a test.
    void cleanup() {
        window.reset();
        // One test makes enabling a unit fail, and the manager outlives that test, so the status
        // is put back here, where it is reached even after a failed check.
        environment->manager.enable_status = 0;
        bv::testing::clear_projects_and_registrations();
        folders.reset();
    }

    void the_form() {
        dialog box(nullptr, project_record{}, {});
        QCOMPARE(box.objectName(), QStringLiteral("basic_properties_dialog"));
        QCOMPARE(box.size(), QSize(415, 501));
        QCOMPARE(box.windowTitle(), QStringLiteral("Project Properties"));
        QVERIFY(!box.windowIcon().isNull());
        QCOMPARE(box.tabWidget->currentWidget(), box.tab);
        QCOMPARE(box.tabWidget->tabText(0), QStringLiteral("Information"));
        QCOMPARE(box.tabWidget->tabText(1), QStringLiteral("Log"));
        QVERIFY(box.projectName->isReadOnly());
        QVERIFY(box.log->isReadOnly());
        QCOMPARE(box.log->lineWrapMode(), QTextEdit::NoWrap);
        QCOMPARE(box.advancedButton->text(), QStringLiteral("&Advanced"));
        QVERIFY(box.advancedButton->minimumWidth() >= 90);
        QVERIFY(!box.advancedButton->icon().isNull());
        QCOMPARE(box.okButton->text(), QStringLiteral("OK"));
        QCOMPARE(box.cancelButton->text(), QStringLiteral("Cancel"));
        QCOMPARE(box.logRefreshButton->text(), QStringLiteral("Refresh"));
        // The layouts settle the positions of the boxes when the dialog is shown, so they are
        // measured after that.
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // The positions go through global coordinates into the dialog's own, which makes them
        // comparable even if the boxes have different parents.
        const int left = box.mapFromGlobal(box.shortcut->mapToGlobal(QPoint())).x();
        const int middle = box.mapFromGlobal(box.realtime->mapToGlobal(QPoint())).x();
        const int right = box.mapFromGlobal(box.schedule->mapToGlobal(QPoint())).x();
        QVERIFY(left < middle && middle < right);
    }

    void the_information_tab_shows_the_project() {
        project_record collect;
        // Markup and an accented letter in one name: it must be shown as typed and decoded as
        // UTF-8.
        collect.name = "Café <b>x</b>";
        collect.sync_type = bv::sync::project::collect;
        collect.left_folders = {"/home/anna/A", "/home/anna/Bé", "/home/anna/C"};
        collect.right_folders = {"/media/backup"};
        collect.shortcut = true;
        project_record custom;
        custom.sync_type = bv::sync::project::custom;
        custom.template_name = "T";
        custom.last_sync = 1'766'700'000;
        custom.realtime = true;
        custom.schedule = true;
        project_record unknown;
        // A type the dialog has no name for must give an empty text.
        unknown.sync_type = 6;
        const struct {
            // Refers to the records above, which live until the end of the test.
            const project_record& project;
            QString type;
            // The expected texts are in UTC. A time of 0 is shown as the epoch, and 1,766,700,000
            // seconds are 20,447 days and 22 hours, which is 22:00 on 25 December 2025.
            QString last_sync;
            bool shortcut, realtime, schedule;
        } cases[] = {
            {collect, "Collect.", "Thu Jan  1 00:00:00 1970", true, false, false},
            {custom, "Custom : T.", "Thu Dec 25 22:00:00 2025", false, true, true},
            {unknown, "", "Thu Jan  1 00:00:00 1970", false, false, false},
        };
        for (const auto& each : cases) {
            dialog box(nullptr, each.project, {});
            QCOMPARE(box.projectName->text(), QString::fromStdString(each.project.name));
            QCOMPARE(box.projectType->text(), each.type);
            QCOMPARE(box.lastSync->text(), each.last_sync);
            QCOMPARE(box.shortcut->isChecked(), each.shortcut);
            QCOMPARE(box.realtime->isChecked(), each.realtime);
            QCOMPARE(box.schedule->isChecked(), each.schedule);
        }
        dialog box(nullptr, collect, {});
        QCOMPARE(box.projectName->text(), QString::fromUtf8("Café <b>x</b>"));
        // Every folder ends with a line break, the last one too, and so does the single folder on
        // the right.
        QCOMPARE(box.leftDirectoryList->text(),
                 QString::fromUtf8("/home/anna/A\n/home/anna/Bé\n/home/anna/C\n"));
        QCOMPARE(box.rightDirectoryList->text(), QStringLiteral("/media/backup\n"));
        QCOMPARE(box.leftDirectoryList->textFormat(), Qt::PlainText);
    }

    void ok_switches_the_registrations_and_stores_only_the_flags() {
        open_window_on_docs();
        project_record before = entry();
        // The window's record holds a running proxy while real time is on. The copy becomes the
        // pattern for a project with real time off, so it must not carry one.
        before.proxy = nullptr;
        QVERIFY(!bv::testing::has_launcher(before.name));
        QVERIFY(bv::testing::has_job(before.name));

        modal_recorder seam;
        seam.answer_dialog(accept_with(false, true, false));
        open_properties();
        QVERIFY(seam.script_done());
        QCOMPARE(seam.calls.size(), std::size_t(1));
        QCOMPARE(seam.calls[0].title, QStringLiteral("Project Properties"));
        QCOMPARE(seam.calls[0].parent, window.get());

        // Built from the earlier record with three flags changed and compared as a whole, so a
        // change to any other field fails the test.
        project_record expected = before;
        expected.realtime = false;
        expected.shortcut = true;
        expected.schedule = false;
        QVERIFY(std::filesystem::is_regular_file(bv::testing::project_file("Docs")));
        QVERIFY(bv::testing::stored_project("Docs") == expected);
        QVERIFY(entry() == expected);
        // Image 34 goes with real time off and 33 with real time on.
        QCOMPARE(bv::testing::row_of(list(), "Docs")->icon(0).cacheKey(),
                 bv::gui::image_cache.icon(34).cacheKey());
        QCOMPARE(bv::testing::monitors(), std::size_t(0));
        QVERIFY(bv::testing::has_launcher(expected.name));
        QVERIFY(!bv::testing::has_job(expected.name));

        // And back on: a new proxy replicates.
        seam.answer_dialog(accept_with(true, true, false));
        open_properties();
        // The count was 0 before this second OK, so these two monitors are new ones.
        QCOMPARE(bv::testing::monitors(), std::size_t(2));
        QCOMPARE(bv::testing::row_of(list(), "Docs")->icon(0).cacheKey(),
                 bv::gui::image_cache.icon(33).cacheKey());
        bv::testing::folder_pair::write(folders->left(), "note.txt", "made on the left");
        QTRY_VERIFY_WITH_TIMEOUT(bv::testing::read_file(folders->right() / "note.txt") == "made on the left",
                                 30'000);
    }

    void cancel_and_escape_change_nothing() {
        open_window_on_docs();
        // The whole text is kept, so any change to the file is noticed, whichever field it is in.
        const std::string file = bv::testing::read_file(bv::testing::project_file("Docs"));
        // Each way out first clicks a box that was on, so there is a change which closing the
        // dialog must drop.
        const std::function<int(QDialog&)> closers[] = {
            [](QDialog& box) {
                QTest::mouseClick(bv::testing::child<QCheckBox>(box, "realtime"), Qt::LeftButton);
                bv::testing::child<QPushButton>(box, "cancelButton")->click();
                return box.result();
            },
            [](QDialog& box) {
                QTest::mouseClick(bv::testing::child<QCheckBox>(box, "schedule"), Qt::LeftButton);
                // Shown first, so that Escape goes to a visible window.
                box.show();
                QTest::keyClick(&box, Qt::Key_Escape);
                return box.result();
            },
        };
        for (const auto& close : closers) {
            // A new recorder for each way out, so that the count of calls starts again at zero.
            modal_recorder seam;
            seam.answer_dialog(close);
            open_properties();
            QVERIFY(seam.script_done());
            QCOMPARE(seam.calls.size(), std::size_t(1));
            QCOMPARE(bv::testing::read_file(bv::testing::project_file("Docs")), file);
            QVERIFY(entry().realtime && entry().schedule && !entry().shortcut);
            QCOMPARE(bv::testing::monitors(), std::size_t(2));
            QVERIFY(bv::testing::has_job(entry().name));
            QVERIFY(!bv::testing::has_launcher(entry().name));
        }
    }

    void a_save_that_fails_shows_its_box_and_the_registrations_follow_the_flags() {
        open_window_on_docs();
        std::filesystem::remove(bv::testing::project_file("Docs"));
        // A folder that is not empty takes the place of the file. It can neither be opened for
        // writing nor be replaced by renaming a file onto it, so the save fails even for root,
        // whom file permissions would not stop.
        std::filesystem::create_directories(bv::testing::project_file("Docs") / "inside");

        modal_recorder seam;
        QDialog* shown = nullptr;
        seam.answer_dialog([&](QDialog& box) {
            // Kept to compare with the parent of the error box. Afterwards it is used as an
            // address alone and never followed, as the dialog may be gone.
            shown = &box;
            return accept_with(false, true, true)(box);
        });
        // Scripted second because the box comes up while OK is being handled, after the dialog
        // itself was opened.
        seam.answer_box(0);
        open_properties();
        QVERIFY(seam.script_done());
        QCOMPARE(seam.calls.size(), std::size_t(2));
        QCOMPARE(seam.calls[1].title, QStringLiteral("Error"));
        QCOMPARE(seam.calls[1].text,
                 QStringLiteral("There was an error saving the project! Please make sure you have sufficient "
                                "disk space."));
        QCOMPARE(seam.calls[1].icon, bv::gui::modal::icon::critical);
        QVERIFY(seam.calls[1].buttons.isEmpty());
        QCOMPARE(seam.calls[1].parent, shown);
        // The failed save does not undo the choice: the window's record takes the new flags, and
        // the monitors, launcher and job follow them.
        QVERIFY(!entry().realtime && entry().shortcut && entry().schedule);
        QCOMPARE(bv::testing::monitors(), std::size_t(0));
        QVERIFY(bv::testing::has_launcher(entry().name));
        QVERIFY(bv::testing::has_job(entry().name));
    }

    // A timer or a launcher ran the project while the window was open: OK keeps the time it stored,
    // an earlier one too (its clock may have been set back).
    void ok_keeps_what_a_run_by_another_process_stored() {
        constexpr std::int64_t loaded = 1'766'700'000;
        constexpr std::int64_t later = 1'766'900'000;
        const struct {
            const char* what;
            std::function<void(project_record&)> stored;  // what the other process left in the file
            // If true, the file is cut to its first half after it was stored, so that it no longer
            // reads whole.
            bool cut;
            // The time and index that the file and the window must both hold after OK.
            std::int64_t last_sync;
            int rotation_index;
        } cases[] = {
            {"a later run",
             [](project_record& p) {
                 p.last_sync = later;
                 p.rotation_index = 1;
             },
             false, later, 1},
            {"a later run over other folders",
             [](project_record& p) {
                 p.last_sync = later;
                 p.rotation_index = 1;
                 // The run used another list of folders than the window holds. Its time is still
                 // kept, but its rotation_index is not, so 0 is expected; the added folder is not
                 // taken over either.
                 p.right_folders.push_back("/media/usb");
             },
             false, later, 0},
            {"an earlier time",
             [](project_record& p) {
                 // One second before the loaded time, so simply keeping the larger of the two
                 // would fail this case.
                 p.last_sync = loaded - 1;
                 p.rotation_index = 1;
             },
             false, loaded - 1, 1},
            {"nothing stored since", [](project_record&) {}, false, loaded, 0},
            {"a file cut short",
             [](project_record& p) {
                 // Nothing may be taken from a file that does not read whole, so the loaded time
                 // and an index of 0 are expected although the run had changed both.
                 p.last_sync = later;
                 p.rotation_index = 1;
             },
             true, loaded, 0},
        };
        for (const auto& c : cases) {
            open_window_on_docs();
            project_record behind = docs(*folders);
            c.stored(behind);
            // Stored after the window has loaded Docs, so the window is behind the file when OK is
            // pressed.
            bv::testing::store_project(behind);
            if (c.cut) {
                const std::string whole = bv::testing::read_file(bv::testing::project_file("Docs"));
                bv::testing::write_file(bv::testing::project_file("Docs"), whole.substr(0, whole.size() / 2));
            }
            modal_recorder seam;
            seam.answer_dialog(accept_with(false, true, true));
            open_properties();
            // A single call also means that the file cut short brought up no error box: the window
            // had read the project whole earlier and can write it again.
            QVERIFY2(seam.script_done() && seam.calls.size() == 1, c.what);

            project_record expected = docs(*folders);
            expected.realtime = false;
            expected.shortcut = true;
            expected.last_sync = c.last_sync;
            // After the save the record notes the same time as the one its file holds.
            expected.file_last_sync = c.last_sync;
            expected.rotation_index = c.rotation_index;
            QVERIFY2(bv::testing::stored_project("Docs") == expected, c.what);
            QVERIFY2(entry() == expected, c.what);
            const QString shown =
                QLocale::system().toString(QDateTime::fromSecsSinceEpoch(c.last_sync), QLocale::ShortFormat);
            QCOMPARE(bv::testing::row_of(list(), "Docs")->text(1), shown);
            // The info panel writes the time in the program's own format, while the list uses the
            // system's short one, so the two are checked separately.
            QVERIFY2(window->projectInfo->toPlainText().contains(QString::fromStdString(
                         "- Last sync             : " + bv::core::time_text(c.last_sync))),
                     c.what);
            // The framework runs these around a whole test, not around a case. Ending on init
            // leaves new folders for the framework's own cleanup to remove.
            cleanup();
            init();
        }
    }

    // Stored, it would read whole and run by the defaults that stand in for what its file lost; and
    // registered, it could only fail.
    void a_project_whose_file_broke_off_is_neither_stored_nor_registered() {
        project_record project = docs(*folders);
        bv::testing::store_project(project);
        // Registered from the whole record, so that there is a job which the refused change must
        // leave alone.
        QVERIFY(bv::sync::project::tasks(project).create_schedule());
        const std::string whole = bv::testing::read_file(bv::testing::project_file("Docs"));
        const std::string cut = whole.substr(0, whole.size() / 2);
        // Cut before the window is made, unlike in the test above, so the window never sees the
        // project whole.
        bv::testing::write_file(bv::testing::project_file("Docs"), cut);
        window = std::make_unique<main_dialog>();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Copied after the window has opened, so that calls made while loading do not count. An
        // equal list at the end means that OK asked nothing of the service manager.
        const auto calls = environment->manager.calls;

        modal_recorder seam;
        seam.answer_dialog(accept_with(false, true, false));
        seam.answer_box(0);
        open_properties();
        QVERIFY(seam.script_done());
        QCOMPARE(seam.calls.size(), std::size_t(2));
        QCOMPARE(seam.calls[1].title, QStringLiteral("Error"));
        QCOMPARE(seam.calls[1].icon, bv::gui::modal::icon::critical);
        // The parent is the main window, where the box for a failed save belongs to the dialog.
        QCOMPARE(seam.calls[1].parent, window.get());
        QCOMPARE(seam.calls[1].text,
                 QStringLiteral("The project 'Docs' did not read whole from its file (stream error). Its "
                                "settings past the damage are not known, so it is neither edited, copied nor "
                                "changed. Delete it and create it again."));
        QCOMPARE(bv::testing::read_file(bv::testing::project_file("Docs")), cut);
        QCOMPARE(environment->manager.calls, calls);
        QVERIFY(bv::testing::has_job("Docs"));
        QVERIFY(!bv::testing::has_launcher("Docs"));
        // The project had real time on when stored, but it is not started for a project that did
        // not read whole.
        QCOMPARE(bv::testing::monitors(), std::size_t(0));
    }

    void a_schedule_that_cannot_be_set_up_is_reported_once_and_the_rest_renewed() {
        open_window_on_docs();
        // Set after Docs was registered, because that step needs the manager to succeed.
        environment->manager.enable_status = 1;
        modal_recorder seam;
        // The schedule was on already and is not clicked: OK sets it up again even when its box is
        // unchanged, and that is where the failure appears.
        seam.answer_dialog(accept_with(true, true, true));
        seam.answer_box(0);
        open_properties();
        QVERIFY(seam.script_done());
        QCOMPARE(seam.calls.size(), std::size_t(2));
        QCOMPARE(seam.calls[1].title, QStringLiteral("Schedule"));
        QCOMPARE(seam.calls[1].icon, bv::gui::modal::icon::warning);
        QCOMPARE(
            seam.calls[1].text,
            QStringLiteral("The schedule of this project could not be set up, so it will not run by itself.\n"
                           "Scheduled runs need the systemd user service manager (systemctl --user); start "
                           "Zarn with --debug to see the step that failed."));
        QCOMPARE(seam.calls[1].parent, window.get());
        // The failed schedule does not stop the others: the launcher is made, and real time runs
        // with its usual two monitors.
        QVERIFY(bv::testing::has_launcher(entry().name));
        QVERIFY(entry().proxy != nullptr);
        QCOMPARE(bv::testing::monitors(), std::size_t(2));
    }

    void advanced_opens_the_wizard_on_the_same_project() {
        open_window_on_docs();
        const std::string file = bv::testing::read_file(bv::testing::project_file("Docs"));
        modal_recorder seam;
        bool hidden = false;
        seam.answer_dialog([&](QDialog& box) {
            // Shown by hand, because a dialog that was never visible would pass the check for
            // being hidden without having done anything.
            box.show();
            bv::testing::child<QPushButton>(box, "advancedButton")->click();
            hidden = !box.isVisible();
            return box.result();
        });
        QString loaded;
        // The second answer is for the wizard, which opens after the properties dialog. It reads
        // the loaded name and rejects, so the file and the monitors must be as before.
        seam.answer_dialog([&](QDialog& wizard) {
            loaded = bv::testing::child<QLineEdit>(wizard, "projectName")->text();
            return int(QDialog::Rejected);
        });
        open_properties();
        QVERIFY(seam.script_done());
        QCOMPARE(seam.calls.size(), std::size_t(2));
        QCOMPARE(seam.calls[1].text, QStringLiteral("basic_wizard_dialog"));
        // The wizard belongs to the main window and not to the properties dialog it was reached
        // from.
        QCOMPARE(seam.calls[1].parent, window.get());
        QVERIFY(hidden);
        QCOMPARE(loaded, QStringLiteral("Docs"));
        QCOMPARE(bv::testing::read_file(bv::testing::project_file("Docs")), file);
        QCOMPARE(bv::testing::monitors(), std::size_t(2));
    }
};

QTEST_MAIN(properties_dialog_test)
#include "properties_dialog_test.moc"
