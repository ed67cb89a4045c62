// The main window's new and edit commands through the wizard as a person fills it: the row, the file,
// the launcher, the job and the real-time replication of a new project, a rename that moves them all,
// real time switched off, and a cancelled wizard changing nothing.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/xdg.hpp"
#include "gui/image_cache.hpp"
#include "gui/main_dialog.hpp"
#include "gui/trayicon.hpp"
#include "gui/wizard/dialog.hpp"
#include "tests/gui/commands_support.hpp"
#include "tests/gui/window_support.hpp"
#include "tests/support/files_under.hpp"

namespace {

namespace fs = std::filesystem;
using bv::gui::main_dialog;
using bv::testing::main_dialog_access;
using bv::testing::modal_recorder;
using project_record = bv::sync::project::object;
using wizard = bv::gui::wizard::dialog;

// Gives a record with a name and one folder on each side, so "Archive" gets /data/Archive/left and
// /data/Archive/right. The other fields keep their defaults, and the tests count on such a project
// adding no monitors.
project_record stored_elsewhere(const std::string& name) {
    project_record project;
    project.name = name;
    project.left_folders = {"/data/" + name + "/left"};
    project.right_folders = {"/data/" + name + "/right"};
    return project;
}

// Finishes the wizard after `change`; answers its result.
std::function<int(QDialog&)> finish_after(std::function<void(wizard&)> change) {
    // Holds `change` by copy, because the returned function runs later, when the window opens the
    // wizard. What `change` itself captured by reference must still be alive then. The cast is to
    // a reference, so a dialog of another class throws std::bad_cast instead of being filled in
    // wrongly.
    return [change](QDialog& box) {
        auto& filled = dynamic_cast<wizard&>(box);
        change(filled);
        bv::testing::press_finish(filled);
        // Read after Finish: the number returned here is what the window's command gets as the
        // dialog's result.
        return filled.result();
    };
}

// Copies of one QIcon share a cacheKey, so equality means that the row carries the cache's own
// icon and not one that merely looks the same. A row that was not found answers false.
bool shows_image(QTreeWidgetItem* row, int image) {
    return row && row->icon(0).cacheKey() == bv::gui::image_cache.icon(image).cacheKey();
}

}  // namespace

// The registration environment lasts for the whole run, while the folders, the stored projects and
// the window are made anew for each test. The modal recorder is local to the test or helper that
// scripts it, and is set up before the command, since the wizard opens and closes inside the click
// or trigger.
class main_dialog_wizard_commands_test : public QObject {
    Q_OBJECT

    std::unique_ptr<bv::testing::registration_environment> environment;
    std::unique_ptr<bv::testing::folder_pair> folders;
    std::unique_ptr<main_dialog> window;

    QTreeWidget& list() { return *window->projectListview; }
    // Looks the row up again at each use, so that no test holds an item pointer across a command
    // that may change the list.
    QTreeWidgetItem* row(const char* name) { return bv::testing::row_of(list(), name); }

    // Docs as a person makes it: two folders, Mirror, real time, a launcher and a daily schedule.
    void create_docs() {
        modal_recorder seam;
        seam.answer_dialog(finish_after([this](wizard& made) {
            made.projectName->setText("Docs");
            // Typing emits textEdited as well as textChanged, where setText would emit just
            // textChanged. It also adds to what the field holds, so the path comes out right
            // because the field of a new project starts empty.
            QTest::keyClicks(made.leftDirectory, QString::fromStdString(folders->left().string()));
            QTest::keyClicks(made.rightDirectory, QString::fromStdString(folders->right().string()));
            made.templateMirror->click();
            made.realtime->setChecked(true);
            made.shortcut->setChecked(true);
            made.enableSchedule->setChecked(true);
            made.scheduleFrequency->setCurrentIndex(0);
            made.scheduleUserInfo->setChecked(false);
        }));
        window->projectCreateButton->click();
        // A check that fails in this helper returns from the helper alone: the test is marked as
        // failed, but its next statement still runs.
        QVERIFY(seam.script_done());
        // One call means that the wizard came up and no error or schedule warning followed it.
        QCOMPARE(seam.calls.size(), std::size_t(1));
        QCOMPARE(seam.calls[0].text, QStringLiteral("basic_wizard_dialog"));
        QCOMPARE(seam.calls[0].parent, window.get());
    }

    void replicates() {
        // The counter runs on through the process, giving "note 1.txt", then "note 2.txt", so a
        // file copied for an earlier call cannot satisfy a later one.
        static int made = 0;
        const std::string name = "note " + std::to_string(++made) + ".txt";
        bv::testing::folder_pair::write(folders->left(), name, "made on the left");
        // Replication happens in the background, so this polls while the event loop keeps running.
        // It compares the content, which means that a file seen half written is simply looked at
        // again until the 30 seconds are over.
        QTRY_VERIFY_WITH_TIMEOUT(bv::testing::read_file(folders->right() / name) == "made on the left",
                                 30'000);
    }

  private slots:
    void initTestCase() {
        // The tests close their main windows, and closing the last one would by default ask the
        // application to quit in the middle of the run.
        QApplication::setQuitOnLastWindowClosed(false);
        environment = std::make_unique<bv::testing::registration_environment>();
    }
    void cleanupTestCase() { environment.reset(); }
    void init() {
        // The order matters: the window lists the projects it finds when it is made, so
        // preferences, Archive and Photos have to be stored before it.
        folders = std::make_unique<bv::testing::folder_pair>();
        bv::testing::store_preferences({});
        bv::testing::store_project(stored_elsewhere("Archive"));
        bv::testing::store_project(stored_elsewhere("Photos"));
        window = std::make_unique<main_dialog>();
        // Nothing here calls show(), so this also requires that the window shows itself when made.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() {
        // The window goes first, so that it no longer watches the folders or holds the projects
        // when these are removed.
        window.reset();
        bv::testing::clear_projects_and_registrations();
        folders.reset();
    }

    void a_new_project_is_listed_stored_registered_and_replicates() {
        create_docs();
        // The rows stand in name order, with Docs in the middle, while the window's own vector has
        // the new record at its end, which is why back() is used below.
        QCOMPARE(bv::testing::row_names(list()), QStringList({"Archive", "Docs", "Photos"}));
        QCOMPARE(row("Docs")->text(1), QStringLiteral("Never"));
        // Image 33 is expected while real time is on; the rename test expects 34 once it is
        // switched off.
        QVERIFY(shows_image(row("Docs"), 33));
        QCOMPARE(main_dialog_access::projects(*window).back().name, std::string("Docs"));
        QVERIFY(fs::is_regular_file(bv::testing::project_file("Docs")));
        QVERIFY(fs::is_regular_file(fs::path(bv::core::xdg::desktop()) / "Zarn - Docs.desktop"));
        QVERIFY(bv::testing::has_job("Docs"));
        // Real time on Docs accounts for both monitors, as Archive and Photos have none.
        QCOMPARE(bv::testing::monitors(), std::size_t(2));
        replicates();

        bv::testing::click_row(list(), row("Docs"));
        QVERIFY(window->projectInfo->toPlainText().startsWith("- Project name          : Docs\n"));
    }

    void a_cancelled_wizard_changes_nothing() {
        // Taken after init has stored its two projects, so a file added or removed by the
        // cancelled wizard shows up in the comparison below.
        const auto before = bv::testing::files_under(bv::testing::data_folder());
        modal_recorder seam;
        seam.answer_dialog([](QDialog& box) {
            auto& cancelled = dynamic_cast<wizard&>(box);
            // A name is filled in first, so that there is something for the cancel to throw away.
            cancelled.projectName->setText("Docs");
            cancelled.closeButton->click();
            return cancelled.result();
        });
        // Goes through the menu action, where create_docs uses the button, so both ways to the
        // wizard are exercised.
        window->actionNew_Project->trigger();
        QVERIFY(seam.script_done());
        QCOMPARE(bv::testing::row_names(list()), QStringList({"Archive", "Photos"}));
        QCOMPARE(main_dialog_access::projects(*window).size(), std::size_t(2));
        QCOMPARE(bv::testing::files_under(bv::testing::data_folder()), before);
        QVERIFY(bv::testing::files_under(bv::core::xdg::desktop()).empty());
        QCOMPARE(bv::testing::monitors(), std::size_t(0));
    }

    void the_trays_new_project_opens_the_wizard() {
        bv::sync::preferences::object with_tray;
        with_tray.tray_icon = true;
        bv::testing::store_preferences(with_tray);
        // The window from init was made before these settings, so the preference and the tray's
        // availability are set first and the window is then made again.
        bv::gui::trayicon::set_available_for_testing(true);
        // Without this, make_unique would construct the second main window while the first still
        // existed.
        window.reset();
        window = std::make_unique<main_dialog>();
        QAction* new_project = nullptr;
        for (QAction* entry : window->findChild<bv::gui::trayicon*>()->menu()->actions())
            if (entry->text() == QStringLiteral("New Project"))
                new_project = entry;
        QVERIFY(new_project);
        modal_recorder seam;
        seam.answer_dialog([](QDialog& box) {
            dynamic_cast<wizard&>(box).closeButton->click();
            return box.result();
        });
        new_project->trigger();
        // Done before the checks, because a failed check returns at once and would leave the
        // override in place for the tests that follow.
        bv::gui::trayicon::set_available_for_testing(std::nullopt);
        QVERIFY(seam.script_done());
        QCOMPARE(seam.calls[0].text, QStringLiteral("basic_wizard_dialog"));
        QCOMPARE(seam.calls[0].parent, window.get());
        QCOMPARE(bv::testing::row_names(list()), QStringList({"Archive", "Photos"}));
    }

    // A timer ran Docs while the window was open; its time stays through an edit that renames it, and
    // so does an earlier time that a timer whose clock was set back stored next. With nothing stored
    // since the window's own save, an edit writes what the window holds.
    void an_edit_keeps_the_time_a_run_by_another_process_stored() {
        create_docs();
        const struct {
            // Names the case in a failure message and is also typed in as the project's comment,
            // so that each pass makes an edit that has to reach the file.
            const char* what;
            std::int64_t stored;  // by another process; 0: nothing stored
            int rotation_index;   // what the file holds after the edit
        } edits[] = {
            {"a later time, and a rename", 1'766'900'000, 1},
            {"an earlier time", 1'766'800'000, 0},
            {"nothing stored since", 0, 0},
        };
        const char* name = "Docs";
        // Carried from pass to pass: 1,766,900,000 after the first, 1,766,800,000 after the
        // second, and still that in the third, which stores nothing.
        std::int64_t expected = 0;
        for (const auto& edit : edits) {
            if (edit.stored != 0) {
                // Starts from what the file holds now and changes two fields, as a run in another
                // process would; the window is not told and still holds its older values.
                project_record behind = bv::testing::stored_project(name);
                behind.last_sync = expected = edit.stored;
                behind.rotation_index = edit.rotation_index;
                bv::testing::store_project(behind);
            }
            // The Modify button works on the selected project, so the row is selected first.
            bv::testing::click_row(list(), row(name));
            modal_recorder seam;
            seam.answer_dialog(finish_after([&](wizard& edited) {
                edited.projectName->setText("Papers");
                edited.projectComment->setText(edit.what);
            }));
            window->projectModifyButton->click();
            QVERIFY2(seam.script_done(), edit.what);
            // The first pass renames Docs to Papers; the later ones find the project under that
            // name and keep it.
            name = "Papers";

            const project_record stored = bv::testing::stored_project(name);
            QCOMPARE(stored.comment, std::string(edit.what));
            QCOMPARE(stored.last_sync, expected);
            QCOMPARE(stored.rotation_index, edit.rotation_index);
            QCOMPARE(main_dialog_access::projects(*window).back().last_sync, expected);
            QCOMPARE(row(name)->text(1), QLocale::system().toString(QDateTime::fromSecsSinceEpoch(expected),
                                                                    QLocale::ShortFormat));
        }
        QVERIFY(!fs::exists(bv::testing::project_file("Docs")));
    }

    void a_rename_moves_the_file_launcher_job_and_replication() {
        create_docs();
        bv::testing::click_row(list(), row("Docs"));
        const QString last_sync = row("Docs")->text(1);
        QString loaded;
        modal_recorder seam;
        seam.answer_dialog(finish_after([&](wizard& edited) {
            loaded = edited.projectName->text();
            edited.projectName->setText("Papers");
        }));
        window->projectModifyButton->click();
        QVERIFY(seam.script_done());
        QCOMPARE(loaded, QStringLiteral("Docs"));

        QCOMPARE(bv::testing::row_names(list()), QStringList({"Archive", "Papers", "Photos"}));
        QCOMPARE(row("Papers")->text(1), last_sync);
        QVERIFY(shows_image(row("Papers"), 33));
        QVERIFY(!fs::exists(bv::testing::project_file("Docs")));
        QVERIFY(fs::is_regular_file(bv::testing::project_file("Papers")));
        // Both halves are needed: if the old launcher or job stayed, it would go on starting a
        // project that no longer exists under that name.
        QVERIFY(!bv::testing::has_launcher("Docs") && bv::testing::has_launcher("Papers"));
        QVERIFY(!bv::testing::has_job("Docs") && bv::testing::has_job("Papers"));
        // Two and not four: the monitors of the old name must be gone once the new ones run.
        QCOMPARE(bv::testing::monitors(), std::size_t(2));
        QVERIFY(window->projectInfo->toPlainText().startsWith("- Project name          : Papers\n"));
        replicates();

        // The recorder has used up its first answer, so this one is for the next dialog.
        seam.answer_dialog(finish_after([](wizard& edited) { edited.realtime->setChecked(false); }));
        bv::testing::click_row(list(), row("Papers"));
        window->actionEdit_Project->trigger();
        QVERIFY(seam.script_done());
        QVERIFY(shows_image(row("Papers"), 34));
        QCOMPARE(bv::testing::monitors(), std::size_t(0));
        QVERIFY(!bv::testing::stored_project("Papers").realtime);
        // The proxy does the real-time replication. The other two projects never had one, so after
        // the switch no entry may hold any.
        for (const project_record& entry : main_dialog_access::projects(*window))
            QVERIFY(entry.proxy == nullptr);
    }
};

QTEST_MAIN(main_dialog_wizard_commands_test)
#include "main_dialog_wizard_commands_test.moc"
