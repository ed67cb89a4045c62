// The wizard's Finish as a person meets it: the first page's checks with their messages, and the
// project's file, scheduled job and desktop launcher on disk after a finish that renames, turns the
// schedule off, cannot save, cannot erase or cannot remove the old launcher; and the help buttons.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/scheduled_task.hpp"
#include "core/shortcut.hpp"
#include "gui/text.hpp"
#include "gui/wizard/dialog.hpp"
#include "platform/fake_service_manager.hpp"
#include "tests/gui/window_support.hpp"
#include "tests/gui/wizard_support.hpp"
#include "zidaded/tasks.hpp"

using bv::gui::wizard::dialog;
using bv::sync::project::object;
using bv::testing::has_job;
using bv::testing::has_launcher;
using bv::testing::project_file;

namespace {

// Expected letter for letter, both when the new file cannot be written and when the old one cannot
// be erased, since both tests go through rename_failing_to_save.
const QString save_message =
    "There was an error saving the project! Please make sure you have sufficient disk space.";

// The name is set in one go, while the folders are typed key by key, so their fields see real
// edits. Typing adds to what a field already holds, so this is meant for a wizard with empty
// folder fields.
void fill(dialog& wizard, const QString& name, const QString& left, const QString& right) {
    wizard.projectName->setText(name);
    QTest::keyClicks(wizard.leftDirectory, left);
    QTest::keyClicks(wizard.rightDirectory, right);
}

// The two folders are siblings, for "A" /data/A/left and /data/A/right, so neither lies inside the
// other and the path check has nothing to object to. They are not created on disk.
object plain_project(const std::string& name) {
    object p;
    p.name = name;
    p.left_folders = {"/data/" + name + "/left"};
    p.right_folders = {"/data/" + name + "/right"};
    return p;
}

// A daily job and a launcher on the desktop, both made as a finish would make them.
object registered_project(const std::string& name) {
    object p = plain_project(name);
    p.schedule = true;
    p.daily_interval = 1;
    p.shortcut = true;
    bv::testing::store_project(p);
    const bv::sync::project::tasks registration(p);
    // QVERIFY cannot be used here, as it returns without a value. qFail only marks the test as
    // failed, so the function still goes on to the launcher and returns the record.
    if (!registration.create_schedule())
        QTest::qFail("the job was not made", __FILE__, __LINE__);
    registration.create_shortcut();
    return p;
}

// The files of every job: each begins with its job's name.
std::vector<std::string> job_files() {
    std::vector<std::string> names;
    std::error_code ignored;
    // With an error code, a folder that does not exist gives an empty range instead of an
    // exception, so "no job was ever made" reads as an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(bv::core::task_unit_folder(), ignored))
        names.push_back(entry.path().filename().string());
    return names;
}

// Compares by prefix, so files of one job with different endings all count as its own. A single
// file with another beginning makes the answer false.
bool only_jobs_of(const std::string& project) {
    const std::string base = bv::core::task_file_base(bv::testing::registration_name(project));
    for (const std::string& file : job_files())
        if (!file.starts_with(base))
            return false;
    // An empty folder answers false. Otherwise a job that got lost would pass as "only jobs of
    // this project".
    return !job_files().empty();
}

bool is_file(const std::filesystem::path& path) {
    return std::filesystem::is_regular_file(path);
}

// A failing comparison returns from this helper only, not from the calling test, which goes on
// with its next line although it is already marked as failed.
void check_error_box(const bv::testing::modal_call& call, const dialog& wizard, const QString& text,
                     Qt::TextFormat format = Qt::PlainText) {
    QCOMPARE(call.kind, bv::testing::modal_call::box);
    QCOMPARE(call.parent, &wizard);
    QCOMPARE(call.icon, bv::gui::modal::icon::critical);
    QCOMPARE(call.title, QStringLiteral("Error"));
    QCOMPARE(call.text, text);
    QCOMPARE(call.format, format);
    // The box asks for no buttons of its own. The recorder counts such a box as having one button,
    // which is why the callers script the answer 0.
    QVERIFY(call.buttons.isEmpty());
}

// Renames the loaded project and finishes, which shows the save message and ends rejected.
void rename_failing_to_save(const object& project, const QString& name) {
    // The caller blocks the disk first: a folder in the place of B's file stops the save, and a
    // filled folder in the place of A's file stops the erase.
    dialog wizard;
    wizard.load_project(project);
    wizard.projectName->setText(name);
    // Installed after loading and renaming, so the scripted answer can only be used up by a box
    // that Finish shows.
    bv::testing::modal_recorder seam;
    seam.answer_box(0);
    bv::testing::press_finish(wizard);
    QVERIFY(seam.script_done());
    check_error_box(seam.calls.front(), wizard, save_message);
    QVERIFY(!wizard.accepted);
    QCOMPARE(wizard.result(), int(QDialog::Rejected));
}

// One check of the first page: how the person fills the wizard, and the message (none: it passes).
struct check_case {
    // Also the key into folder_fault and of the two special checks at the end of the loop, so a
    // renamed case must be renamed there too.
    const char* name;
    // Runs on a wizard that is already shown and before the recorder exists, so it must not bring
    // up a box.
    std::function<void(dialog&)> fill;
    QString message;
    Qt::TextFormat format = Qt::PlainText;
};

}  // namespace

// Each test puts projects, jobs and launchers on disk, drives a wizard through its widgets, then
// reads the disk back. A modal_recorder answers the boxes and keeps them for checking. The tests
// share the running profile, the job and launcher folders and the fake service manager, so each
// depends on cleanup having run after the one before it.
class wizard_finish_test : public QObject {
    Q_OBJECT

    bv::platform::fake_service_manager manager;
    // Declared after the manager it refers to: members are destroyed in reverse order, so the
    // installation ends while the manager still exists.
    bv::platform::fake_service_manager::installed using_fake{manager};

  private slots:
    // Qt Test calls this slot by its name after each test function, also after one that failed.
    void cleanup() {
        bv::testing::clear_projects_and_registrations();
        // One test sets this to 1 to make schedules fail, and left so it would spoil the tests
        // after it. The manager's call list is not cleared here; the test that reads it clears it
        // itself.
        manager.enable_status = 0;
    }

    // Runs a table of cases, each on a new wizard. Cases that pass store their project, and these
    // files stay until cleanup, so a new case must not reuse a name that an earlier one has saved.
    void the_first_page_is_checked_in_order() {
        const QString exists = "The project name you entered already exists, please select another one!";
        // The break is markup, so the cases expecting this text also expect a rich text box,
        // unlike the others.
        const QString invalid_name =
            "Invalid Task Name, please choose a different name.<br>Note that the name can only have "
            "alphanumric charecters, white space, -,+, dots, and underscores!";
        const QString dependent =
            "Your paths seem to depend on one another, please select independent paths!";
        // Supplies two independent folders, so that only the name can be what the check rejects.
        const auto named = [](const char* name) {
            return [name](dialog& w) { fill(w, QString::fromUtf8(name), "/data/l", "/data/r"); };
        };
        // Captures the record by value, so each case has its own copy. The optional second step
        // edits the wizard after loading; an empty function is skipped.
        const auto loaded = [](const object& record, std::function<void(dialog&)> then = {}) {
            return [record, then](dialog& w) {
                w.load_project(record);
                if (then)
                    then(w);
            };
        };
        object data = plain_project("Data");
        object photos = plain_project("Photos");
        object empty_right = plain_project("Gaps");
        // The first row is empty and the second is filled, so a check that skipped empty rows
        // would let this project pass.
        empty_right.right_folders = {"", "/data/r2"};
        empty_right.folder_mode = bv::sync::project::first_with_each;
        object three_left = plain_project("Three");
        // /b contains /b/inside, while /a is independent of it. Once /a is removed, the conflict
        // lies in the rows that are left.
        three_left.left_folders = {"/a", "/b", "/c"};
        three_left.right_folders = {"/b/inside"};
        three_left.folder_mode = bv::sync::project::each_with_first;
        // Stored directly, while the project_exists handler below answers false for it, so only a
        // look into the store can find it.
        bv::testing::store_project(plain_project("Hidden"));

        // An empty message means that Finish must succeed without a box. The path cases come in
        // pairs: /data and /data/sub depend on one another, while /data and /database merely begin
        // with the same letters and must pass.
        const std::vector<check_case> cases = {
            {"an empty name", named(""), "Please enter a name for your sync task!"},
            {"a name of blanks", named("  \t "), "Please enter a name for your sync task!"},
            {"a name the opener knows", named("Photos"), exists},
            {"a rename onto another project",
             loaded(data, [](dialog& w) { w.projectName->setText("Photos"); }), exists},
            {"an unlisted file in the store", named("Hidden"), exists},
            {"a kept name", loaded(photos), {}},
            {"a/b", named("a/b"), invalid_name, Qt::RichText},
            {"a*b", named("a*b"), invalid_name, Qt::RichText},
            {".", named("."), invalid_name, Qt::RichText},
            {"..", named(".."), invalid_name, Qt::RichText},
            {"My Project 2", named("My Project 2"), {}},
            {"a folder inside the other", [](dialog& w) { fill(w, "Nested", "/data", "/data/sub"); },
             dependent},
            {"a folder beside a longer name", [](dialog& w) { fill(w, "Beside", "/data", "/database"); }, {}},
            {"an empty first right row with rows after it", loaded(empty_right),
             "You should enter a valid pair of paths!"},
            {"the first left folder removed",
             loaded(three_left,
                    [](dialog& w) {
                        w.leftDirectoryList->setCurrentRow(0);
                        QTest::mouseClick(w.leftDirectoryRemove, Qt::LeftButton);
                        // The edit field still shows the removed /a. A check that read the field
                        // would find /a and /b/inside independent, so the expected message shows
                        // that the rows count.
                        QCOMPARE(w.leftDirectory->text(), QStringLiteral("/a"));
                    }),
             dependent},
        };
        // The field that has the focus after the message: the name's, or the folder field at fault
        // on the folder page shown.
        const std::map<std::string, QString> folder_fault = {
            {"a folder inside the other", "leftDirectory"},
            {"an empty first right row with rows after it", "rightDirectoryList"},
            {"the first left folder removed", "leftDirectoryList"},
        };
        for (const check_case& each : cases) {
            dialog wizard;
            std::vector<std::string> asked;
            // Plays the opener's list of projects, which knows Photos and Data, and notes each
            // name it is asked about.
            wizard.project_exists.connect([&asked](const std::string& name) {
                asked.push_back(name);
                return name == "Photos" || name == "Data";
            });
            // Visibility and keyboard focus are checked below, and both need a window that is on
            // screen.
            wizard.show();
            each.fill(wizard);
            // Leaves the first page, so that finding it in front after a rejected Finish proves
            // that the wizard went back to it.
            QTest::mouseClick(wizard.filtersButton, Qt::LeftButton);
            bv::testing::modal_recorder seam;
            // A case that should pass gets no scripted answer, so the recorder fails the test on
            // any box it shows.
            if (!each.message.isEmpty())
                seam.answer_box(0);
            QTest::mouseClick(wizard.finishButton, Qt::LeftButton);
            const QString failure = QString::fromUtf8(each.name);
            // Comes before the call list is read: a used-up script means that a box was recorded,
            // so front() below has an element.
            QVERIFY2(seam.script_done(), qPrintable(failure));
            if (each.message.isEmpty()) {
                QVERIFY2(seam.calls.empty(), qPrintable(failure));
                QVERIFY2(wizard.accepted, qPrintable(failure));
            } else {
                QVERIFY2(seam.calls.size() == 1, qPrintable(failure));
                check_error_box(seam.calls.front(), wizard, each.message, each.format);
                QVERIFY2(!wizard.accepted && wizard.isVisible(), qPrintable(failure));
                // The page number, the page on show and the checked button are separate states
                // that must agree after the jump back.
                QCOMPARE(wizard.current_page, 0);
                QCOMPARE(wizard.pageStack->currentWidget(), wizard.basicPage);
                QVERIFY(wizard.basicButton->isChecked());
                const auto fault = folder_fault.find(each.name);
                // Focus comes with the window's activation, which the event loop delivers later,
                // so this retries until some widget has it.
                QTRY_VERIFY(QApplication::focusWidget());
                QCOMPARE(QApplication::focusWidget()->objectName(),
                         fault == folder_fault.end() ? QStringLiteral("projectName") : fault->second);
            }
            // A project that keeps its name must not be held up by its own entry, although the
            // handler would answer true for Photos.
            if (std::string(each.name) == "a kept name")
                QVERIFY(asked.empty());
            // The opener was asked once and said no, so the rejection came from the file in the
            // store.
            if (std::string(each.name) == "an unlisted file in the store")
                QCOMPARE(asked, std::vector<std::string>{"Hidden"});
        }
        QVERIFY(bv::testing::stored_project("Hidden") == plain_project("Hidden"));
    }

    void a_renamed_project_keeps_nothing_of_its_old_name() {
        const object a = registered_project("A");
        // Confirms the starting point, so that the old job and launcher missing later means they
        // were removed, not that they were never made.
        QVERIFY(has_job("A") && has_launcher("A"));
        dialog wizard;
        wizard.load_project(a);
        wizard.projectName->setText("B");
        bv::testing::press_finish(wizard);
        QVERIFY(wizard.accepted);
        QVERIFY(is_file(project_file("B")) && !std::filesystem::exists(project_file("A")));
        QVERIFY(has_job("B") && has_launcher("B"));
        QVERIFY(!has_launcher("A"));
        // Covers the removal of A's job as well: a leftover file of it would not begin with B's
        // base name.
        QVERIFY(only_jobs_of("B"));
    }

    void a_schedule_turned_off_is_removed_and_a_kept_name_erases_nothing() {
        // A bystander that neither finish touches; its file must still be there at the end.
        bv::testing::store_project(plain_project("Other"));
        const object a = registered_project("A");
        dialog wizard;
        wizard.load_project(a);
        wizard.enableSchedule->setChecked(false);
        bv::testing::press_finish(wizard);
        QVERIFY(wizard.accepted);
        QVERIFY(!has_job("A") && job_files().empty());
        // Only the schedule was turned off, so the launcher has to outlive the removal of the job.
        QVERIFY(has_launcher("A"));
        QVERIFY(!bv::testing::stored_project("A").schedule);

        dialog fresh;
        fill(fresh, "New", "/new/l", "/new/r");
        // A new wizard starts with its schedule on, as the Nightly test below relies on, so it is
        // turned off here to leave the project's file alone in play.
        fresh.enableSchedule->setChecked(false);
        bv::testing::press_finish(fresh);
        QVERIFY(fresh.accepted);
        for (const char* name : {"A", "Other", "New"})
            QVERIFY2(is_file(project_file(name)), name);
    }

    void a_save_that_fails_keeps_the_project_and_its_registration_as_loaded() {
        const object a = registered_project("A");
        const std::string before = bv::testing::read_file(project_file("A"));
        // A folder in the place of the file blocks writing. It does not count as an existing
        // project either: the expected message is the one for saving, not the one for a taken
        // name.
        std::filesystem::create_directory(project_file("B"));
        rename_failing_to_save(a, "B");
        // Compares the whole content, so even a rewrite of the old project with changed fields
        // would show.
        QCOMPARE(bv::testing::read_file(project_file("A")), before);
        QVERIFY(has_job("A") && has_launcher("A") && only_jobs_of("A"));
        QVERIFY(!has_launcher("B"));
    }

    void an_erase_that_fails_ends_rejected_with_the_old_registration() {
        const object a = registered_project("A");
        std::filesystem::remove(project_file("A"));
        std::filesystem::create_directory(project_file("A"));
        // An empty folder could be removed like a file. The file inside makes the removal fail.
        bv::testing::write_file(project_file("A") / "kept");
        rename_failing_to_save(a, "B");
        // The new file is written before the old one is erased, so after the failed erase B is in
        // the store while the job and launcher are still A's.
        QCOMPARE(bv::testing::stored_project("B").name, std::string("B"));
        QVERIFY(has_job("A") && has_launcher("A") && only_jobs_of("A"));
        QVERIFY(!has_launcher("B"));
    }

    void a_launcher_that_cannot_be_removed_is_reported_and_the_finish_goes_on() {
        // Built by hand instead of by registered_project, because the launcher's path must be free
        // for the folder that takes its place. Without a schedule, the launcher's box is the only
        // one expected.
        object a = plain_project("A");
        a.shortcut = true;
        bv::testing::store_project(a);
        const std::filesystem::path launcher =
            bv::core::shortcut_path(bv::testing::registration_name("A"), {});
        std::filesystem::create_directories(launcher);
        bv::testing::write_file(launcher / "kept");
        dialog wizard;
        wizard.load_project(a);
        // A visible change to the record, read back at the end to prove that the save took place
        // despite the box.
        wizard.projectComment->setText("changed");
        bv::testing::modal_recorder seam;
        seam.answer_box(0);
        bv::testing::press_finish(wizard);
        QVERIFY(seam.script_done());
        const bv::testing::modal_call& box = seam.calls.front();
        QCOMPARE(box.title, QStringLiteral("Error"));
        QCOMPARE(box.format, Qt::PlainText);
        // Only the path is required, which leaves the rest of the wording free.
        QVERIFY2(box.text.contains(QString::fromStdString(launcher.string())), qPrintable(box.text));
        QVERIFY(wizard.accepted);
        QCOMPARE(bv::testing::stored_project("A").comment, std::string("changed"));
    }

    void a_schedule_that_does_not_take_is_reported_and_the_finish_goes_on() {
        // Makes the fake manager report a failure when the job is enabled; cleanup sets it back.
        manager.enable_status = 1;
        dialog wizard;
        // Nothing turns the schedule on here, because a new wizard already has it on.
        fill(wizard, "Nightly", "/n/l", "/n/r");
        bv::testing::modal_recorder seam;
        seam.answer_box(0);
        bv::testing::press_finish(wizard);
        QVERIFY(seam.script_done());
        const bv::testing::modal_call& box = seam.calls.front();
        QCOMPARE(box.parent, &wizard);
        // A warning, not the critical icon of the rejecting boxes: the project is stored and the
        // wizard accepted, and only the schedule is missing.
        QCOMPARE(box.icon, bv::gui::modal::icon::warning);
        QCOMPARE(box.title, QStringLiteral("Schedule"));
        QCOMPARE(
            box.text,
            QStringLiteral("The schedule of this project could not be set up, so it will not run by itself.\n"
                           "Scheduled runs need the systemd user service manager (systemctl --user); start "
                           "Zarn with --debug to see the step that failed."));
        QVERIFY(wizard.accepted);
        QVERIFY(is_file(project_file("Nightly")));
    }

    // Each schedule that does not take is stored as chosen, not enabled, and the box says why.
    void a_schedule_that_cannot_take_says_why() {
        const QString not_set_up =
            "The schedule of this project could not be set up, so it will not run by itself.\n";
        // Each case makes one choice that rules the schedule out before the service manager is
        // involved, and has its own explanation.
        const struct {
            const char* name;
            std::function<void(dialog&)> set;
            QString text;
        } cases[] = {
            {"Weekly",
             [](dialog& w) {
                 w.scheduleFrequency->setCurrentIndex(1);
                 // Finds the day boxes by the start of their object names and clears them all,
                 // whichever were ticked at first.
                 for (QCheckBox* day : w.findChildren<QCheckBox*>(QRegularExpression("^scheduleWeekly")))
                     day->setChecked(false);
             },
             not_set_up + "A weekly schedule runs on the days of the week that are ticked, and none is."},
            {"Other", [](dialog& w) { QTest::keyClicks(w.scheduleUsername, "someone-else"); },
             not_set_up +
                 "Scheduled runs start as the user who set them up, so they cannot run as another account. "
                 "Untick the account to run as, or set up the schedule while logged on as that user."},
            {"Once",
             [](dialog& w) {
                 w.scheduleFrequency->setCurrentIndex(3);
                 // A date long gone, so the case does not depend on the day the test runs.
                 w.scheduleOnceDate->setDate(QDate(2000, 1, 1));
             },
             "The one-time schedule of this project was not set up, so it will not run by itself: its date "
             "and time have passed."},
        };
        for (const auto& each : cases) {
            dialog wizard;
            fill(wizard, each.name, "/n/l", "/n/r");
            QTest::mouseClick(wizard.scheduleButton, Qt::LeftButton);
            each.set(wizard);
            // The fake manager is shared by all cases and tests, so its list is emptied to hold
            // only what this Finish causes.
            manager.calls.clear();
            bv::testing::modal_recorder seam;
            seam.answer_box(0);
            bv::testing::press_finish(wizard);
            QVERIFY2(seam.script_done() && seam.calls.size() == 1, each.name);
            QCOMPARE(seam.calls.front().title, QStringLiteral("Schedule"));
            QCOMPARE(seam.calls.front().text, each.text);
            QVERIFY(wizard.accepted);
            // The choice is stored as made, with the schedule still on, although no job exists for
            // it.
            QVERIFY(bv::testing::stored_project(each.name).schedule);
            QVERIFY2(!has_job(each.name), each.name);
            // The refusal comes from the wizard's own check: the service manager is not even
            // called.
            QVERIFY2(manager.calls.empty(), each.name);
        }
    }

    // A project whose own template has gone shows none chosen and is not stored until one is.
    void a_missing_template_is_never_replaced_unasked() {
        // Two other templates exist, so there would be something to fall back on, and the test can
        // tell that none was taken unasked.
        bv::testing::store_template("First");
        bv::testing::store_template("Second");
        object project = plain_project("Custom");
        project.sync_type = bv::sync::project::custom;
        project.template_name = "Gone";
        bv::testing::store_project(project);
        const std::string before = bv::testing::read_file(project_file("Custom"));
        dialog wizard;
        wizard.load_project(project);
        wizard.show();
        // The later focus check needs an active window.
        QVERIFY(QTest::qWaitForWindowActive(&wizard));
        QTest::mouseClick(wizard.settingsButton, Qt::LeftButton);
        QCOMPARE(wizard.templateName->currentIndex(), -1);
        QVERIFY(wizard.missingTemplate->isVisible());
        QVERIFY(wizard.missingTemplate->text().contains("\"Gone\""));

        // Moves to another tab and then another page, so that Finish has to bring back both: page
        // 1 and tab 0.
        wizard.settingsTabs->setCurrentIndex(1);
        QTest::mouseClick(wizard.basicButton, Qt::LeftButton);
        bv::testing::modal_recorder seam;
        seam.answer_box(0);
        QTest::mouseClick(wizard.finishButton, Qt::LeftButton);
        QVERIFY(seam.script_done());
        check_error_box(seam.calls.front(), wizard,
                        "Please choose the custom template of your sync task, or another actions template!");
        QVERIFY(!wizard.accepted && wizard.isVisible());
        QCOMPARE(wizard.current_page, 1);
        QCOMPARE(wizard.settingsTabs->currentIndex(), 0);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(wizard.templateName));
        // The rejected Finish must not have written anything, so the file still names the lost
        // template.
        QCOMPARE(bv::testing::read_file(project_file("Custom")), before);

        // The person picks a template with the keyboard: the line goes and Finish stores that one.
        QTest::keyClick(wizard.templateName, Qt::Key_Down);
        // Read from the box instead of assumed, so the test does not depend on the order in which
        // the templates are listed.
        const std::string chosen = bv::gui::from_qstring(wizard.templateName->currentText());
        QVERIFY(!chosen.empty());
        QVERIFY(!wizard.missingTemplate->isVisible());
        // The recorder is still installed and its script is used up, so another box here would
        // fail the test.
        QTest::mouseClick(wizard.finishButton, Qt::LeftButton);
        QVERIFY(wizard.accepted);
        const object stored = bv::testing::stored_project("Custom");
        QCOMPARE(stored.sync_type, int(bv::sync::project::custom));
        QCOMPARE(stored.template_name, chosen);
    }

    void the_help_buttons_open_their_pages() {
        dialog wizard;
        wizard.show();
        bv::testing::modal_recorder seam;
        seam.answer_open(true).answer_open(true);
        QTest::mouseClick(wizard.helpButton, Qt::LeftButton);
        // Opens the settings page first, so that the templates help button is on show when it is
        // clicked.
        QTest::mouseClick(wizard.settingsButton, Qt::LeftButton);
        QTest::mouseClick(wizard.helpTemplatesButton, Qt::LeftButton);
        QVERIFY(seam.script_done());
        // Compares the file name only, so the folder the help pages lie in does not matter. The
        // calls are kept in the order of the clicks.
        QCOMPARE(seam.calls[0].address.fileName(), QStringLiteral("page_wizard.htm"));
        QCOMPARE(seam.calls[1].address.fileName(), QStringLiteral("page_templates.htm"));
        QVERIFY(wizard.isVisible());
    }
};

// Supplies main() with the application object and runs the slots. The include after it is needed
// because a class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(wizard_finish_test)
#include "wizard_finish_test.moc"
