// The activities log viewer and the properties dialog's Log tab: the one reader of a log file (line
// ends, a last line without its line feed, UTF-8, markup shown as text, a missing file), the profile's
// file, and the blocks that real-time replication appends, shown after "Refresh".
#include <QAction>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <filesystem>
#include <memory>
#include <string>

#include "gui/dialogs/log.hpp"
#include "gui/dialogs/properties.hpp"
#include "gui/main_dialog.hpp"
#include "tests/gui/commands_support.hpp"
#include "tests/gui/window_support.hpp"

namespace {

namespace fs = std::filesystem;
using bv::gui::log::dialog;
using preferences_record = bv::sync::preferences::object;

// The settings that point both viewers at a test's own folder. Everything not set here keeps the
// record's defaults.
preferences_record logging_to(const fs::path& folder) {
    preferences_record preferences;
    preferences.log_mode = bv::sync::preferences::single_file;
    preferences.log_folder = folder.string();
    return preferences;
}

// A recursive mirror with real-time replication on. Only the paths are copied out of the pair, so
// the record does not keep the folders alive: a caller that wants replication has to hold on to
// the pair itself.
bv::sync::project::object realtime_project(const std::string& name, const bv::testing::folder_pair& folders) {
    bv::sync::project::object project;
    project.name = name;
    project.left_folders = {folders.left().string()};
    project.right_folders = {folders.right().string()};
    project.sync_type = bv::sync::project::mirror;
    project.recursive = true;
    project.realtime = true;
    return project;
}

}  // namespace

// The logs folder is a member and so serves every test of the run. A test that needs a certain
// content writes the file before it builds a viewer, which replaces whatever an earlier test left
// there.
class log_dialog_test : public QObject {
    Q_OBJECT

    bv::testing::temp_folder logs;

    // The name carries the profile, here "default". A project's own file has the project's name
    // before it, as in "zarn.Docs.work.zidaded.log".
    fs::path profile_log() const { return logs.path() / "zarn.default.zidaded.log"; }

  private slots:
    // The tests close their only window again and again. By default Qt would take that as the end
    // of the application, while later tests still need its event loop.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    // The profile is global state. Restoring it here, and not at the end of the test that changes
    // it, also covers a check that fails and returns early.
    void cleanup() { bv::core::application::program_options.profile = "default"; }

    void the_form() {
        dialog viewer(nullptr, logging_to(logs.path()));
        QCOMPARE(viewer.objectName(), QStringLiteral("basic_log_dialog"));
        QCOMPARE(viewer.size(), QSize(708, 451));
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Zarn - Zidaded Activities Log"));
        QVERIFY(!viewer.windowIcon().isNull());
        QVERIFY(viewer.log->isReadOnly());
        QCOMPARE(viewer.log->lineWrapMode(), QTextEdit::NoWrap);
        QCOMPARE(viewer.logRefreshButton->text(), QStringLiteral("Refresh"));
        QCOMPARE(viewer.okButton->text(), QStringLiteral("Close"));
        QVERIFY(!viewer.testAttribute(Qt::WA_QuitOnClose));
        viewer.show();
        // The layout places the buttons when the window is shown, so the positions below mean
        // nothing before this. They are compared with each other and not with fixed pixels, which
        // vary with style and font.
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QVERIFY(viewer.logRefreshButton->x() < viewer.okButton->x());
        QVERIFY(viewer.okButton->geometry().right() > viewer.width() / 2);
        viewer.okButton->click();
        QCOMPARE(viewer.result(), int(QDialog::Accepted));
        QVERIFY(!viewer.isVisible());
    }

    void the_file_is_shown_line_by_line_as_plain_utf8() {
        const struct {
            const char* file;
            const char* shown;
        } cases[] = {
            {"", ""},
            {"one\ntwo\n", "one\ntwo\n"},
            {"one\ntwo", "one\ntwo\n"},
            {"one\r\ntwo\r\n", "one\ntwo\n"},
            {"Caf\xc3\xa9 \xc3\xa0 l'\xc3\xa9t\xc3\xa9\n", "Caf\xc3\xa9 \xc3\xa0 l'\xc3\xa9t\xc3\xa9\n"},
            {"<b>x</b>\n", "<b>x</b>\n"},
        };
        // A new viewer for each case, as the file is read during construction. A last line without
        // its line feed gains one, so "one\ntwo" is shown as "one\ntwo\n", while an empty file
        // stays empty and gains no line.
        for (const auto& each : cases) {
            bv::testing::write_file(profile_log(), each.file);
            dialog viewer(nullptr, logging_to(logs.path()));
            // The case with tags must come back with the tags in it. Taken as markup, its plain
            // text would be only "x".
            QCOMPARE(viewer.log->toPlainText(), QString::fromUtf8(each.shown));
            QVERIFY(!viewer.log->toHtml().contains("<b>x</b>"));
        }
    }

    void refresh_reads_the_file_again_and_a_missing_file_empties_the_view() {
        bv::testing::write_file(profile_log(), "first\n");
        dialog viewer(nullptr, logging_to(logs.path()));
        QCOMPARE(viewer.log->toPlainText(), QStringLiteral("first\n"));
        bv::testing::write_file(profile_log(), "first\nsecond\n");
        QTest::mouseClick(viewer.logRefreshButton, Qt::LeftButton);
        // Refresh replaces the text. Had it appended, the view would now hold "first" twice.
        QCOMPARE(viewer.log->toPlainText(), QStringLiteral("first\nsecond\n"));
        fs::remove(profile_log());
        QTest::mouseClick(viewer.logRefreshButton, Qt::LeftButton);
        QCOMPARE(viewer.log->toPlainText(), QString());
        // A folder in place of the file: the path exists, yet there is nothing to read as a log.
        // The view must end up empty, just as for a missing file.
        fs::create_directory(profile_log());
        QTest::mouseClick(viewer.logRefreshButton, Qt::LeftButton);
        QCOMPARE(viewer.log->toPlainText(), QString());
        // Frees the path again, since the next test writes a regular file there.
        fs::remove(profile_log());
    }

    void each_profile_reads_its_own_file() {
        bv::testing::write_file(profile_log(), "default's\n");
        bv::testing::write_file(logs.path() / "zarn.work.zidaded.log", "work's\n");
        // Set before the dialogs are built, because the viewer reads its file in the constructor.
        bv::core::application::program_options.profile = "work";
        dialog viewer(nullptr, logging_to(logs.path()));
        QCOMPARE(viewer.log->toPlainText(), QStringLiteral("work's\n"));
        bv::gui::properties::dialog properties(nullptr, realtime_project("Docs", {}),
                                               logging_to(logs.path()));
        // The project's file does not exist yet, so the tab starts empty. The two files already in
        // the folder must not show up here.
        QCOMPARE(properties.log->toPlainText(), QString());
        bv::testing::write_file(logs.path() / "zarn.Docs.work.zidaded.log", "Docs at work\n");
        QTest::mouseClick(properties.logRefreshButton, Qt::LeftButton);
        QCOMPARE(properties.log->toPlainText(), QStringLiteral("Docs at work\n"));
    }

    // The window's viewer and each project's Log tab, as real-time replication fills the files.
    void the_logs_of_real_time_replication() {
        bv::testing::temp_folder folder;
        bv::testing::folder_pair docs, cafe;
        // Preferences and projects are stored before the window is built, since it loads them at
        // its start. Locals are destroyed in reverse order, so the window goes before the
        // environment and the folders it works with.
        bv::testing::store_preferences(logging_to(folder.path()));
        bv::testing::store_project(realtime_project("Docs", docs));
        bv::testing::store_project(realtime_project("Caf\xc3\xa9", cafe));
        bv::testing::registration_environment environment;
        bv::gui::main_dialog window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        bv::testing::modal_recorder seam;
        QString before, after;
        // Runs in place of a user while the log viewer is open: note the text, cause replication
        // in both projects, wait for the file, then press "Refresh".
        seam.answer_dialog([&](QDialog& box) {
            auto* view = bv::testing::child<QTextEdit>(box, "log");
            before = view->toPlainText();
            bv::testing::folder_pair::write(docs.left(), "note.txt");
            bv::testing::folder_pair::write(cafe.left(), "menu.txt");
            const fs::path file = folder.path() / "zarn.default.zidaded.log";
            // Waits on the file and not on the view, which is read again only on "Refresh". Both
            // projects write to this one file, so both headers must be there. QVERIFY cannot be
            // used in a lambda that returns a value; on a timeout the early return leaves "after"
            // empty, and the checks below fail.
            if (!QTest::qWaitFor(
                    [&] {
                        const std::string text = bv::testing::read_file(file);
                        return text.find("---- Docs - [") != std::string::npos &&
                               text.find("---- Caf\xc3\xa9 - [") != std::string::npos;
                    },
                    30'000))
                return -1;
            QTest::mouseClick(bv::testing::child<QPushButton>(box, "logRefreshButton"), Qt::LeftButton);
            after = view->toPlainText();
            return int(QDialog::Accepted);
        });
        window.actionZidaded_Logs->trigger();
        QVERIFY(seam.script_done());
        QCOMPARE(seam.calls[0].title, QStringLiteral("Zarn - Zidaded Activities Log"));
        QCOMPARE(seam.calls[0].parent, &window);
        QCOMPARE(before, QString());
        // The leading line feed belongs to the block: each header is preceded by an empty line.
        QVERIFY(after.contains("\n---- Docs - ["));
        QVERIFY(after.contains(QString::fromUtf8("\n---- Caf\xc3\xa9 - [")));

        for (const char* name : {"Docs", "Caf\xc3\xa9"}) {
            QString shown;
            seam.answer_dialog([&](QDialog& box) {
                shown = bv::testing::child<QTextEdit>(box, "log")->toPlainText();
                return int(QDialog::Rejected);
            });
            bv::testing::double_click_row(
                *window.projectListview,
                bv::testing::row_of(*window.projectListview, QString::fromUtf8(name)));
            QVERIFY(seam.script_done());
            QVERIFY2(shown.startsWith(QString::fromUtf8("\n---- ") + QString::fromUtf8(name) + " - ["), name);
            // Exactly one block, although the window's log holds those of both projects: the tab
            // reads the project's own file.
            QCOMPARE(shown.count("\n---- "), 1);
        }
    }
};

QTEST_MAIN(log_dialog_test)
#include "log_dialog_test.moc"
