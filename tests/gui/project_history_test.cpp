// What becomes of a project's history files when the main window deletes it and when the wizard's
// Finish renames it, changes its folders or makes a new project: driven through the window and the
// wizard, with the pair then synchronised by the engine on the real folders.
#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "gui/main_dialog.hpp"
#include "gui/wizard/dialog.hpp"
#include "sync/data_store.hpp"
#include "sync/history.hpp"
#include "sync/module.hpp"
#include "sync/templates.hpp"
#include "tests/gui/commands_support.hpp"
#include "tests/gui/window_support.hpp"
#include "tests/gui/wizard_support.hpp"
#include "tests/support/files_under.hpp"

namespace {

namespace fs = std::filesystem;
using project_record = bv::sync::project::object;

project_record mirror_record(const std::string& name, const bv::testing::folder_pair& folders) {
    project_record project;
    project.name = name;
    project.left_folders = {folders.left().string()};
    project.right_folders = {folders.right().string()};
    project.sync_type = bv::sync::project::mirror;
    project.recursive = true;
    return project;
}

std::string history_name(const project_record& project, bool left_set) {
    const auto left = bv::sync::history_checksum(project.left_folders.front());
    const auto right = bv::sync::history_checksum(project.right_folders.front());
    return left_set ? bv::sync::history_record_name(project.name, left, right)
                    : bv::sync::history_record_name(project.name, right, left);
}

void store_history(const project_record& project, const bv::sync::history_set& names) {
    const bv::core::application::history_store store(bv::core::application::profile());
    for (const bool left_set : {true, false})
        store.save(history_name(project, left_set), names);
}

// The history files in the project folder.
std::set<std::string> history_files() {
    std::set<std::string> found;
    for (const std::string& file : bv::testing::files_under(bv::testing::project_folder()))
        if (file.ends_with(".zarn.history"))
            found.insert(file);
    return found;
}

std::set<std::string> files_of(const project_record& project) {
    return {history_name(project, true) + ".zarn.history", history_name(project, false) + ".zarn.history"};
}

void synchronise(const project_record& project) {
    bv::sync::module engine;
    engine.set_project(project);
    engine.set_template(bv::sync::template_::mirror());
    engine.sync();
}

}  // namespace

class project_history_test : public QObject {
    Q_OBJECT

    std::unique_ptr<bv::testing::registration_environment> environment;
    std::unique_ptr<bv::testing::folder_pair> folders;

  private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        environment = std::make_unique<bv::testing::registration_environment>();
    }
    void cleanupTestCase() { environment.reset(); }
    void init() {
        folders = std::make_unique<bv::testing::folder_pair>();
        bv::testing::store_preferences({});
    }
    void cleanup() {
        bv::testing::clear_projects_and_registrations();
        folders.reset();
    }

    // Deleted and made again, the project starts with no history: a file removed by hand from one
    // side meanwhile is new on the other, not deleted. Another project's files stay.
    void a_deleted_project_leaves_no_history_to_a_new_one_of_its_name() {
        const project_record docs = mirror_record("Docs", *folders);
        bv::testing::folder_pair::write(folders->left(), "a.txt", "kept");
        bv::testing::store_project(docs);
        synchronise(docs);
        QCOMPARE(history_files(), files_of(docs));
        project_record other = docs;
        other.name = "Docs.0000000001";
        store_history(other, {"a.txt"});

        auto window = std::make_unique<bv::gui::main_dialog>();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        bv::testing::modal_recorder seam;
        seam.answer_box(0);
        bv::testing::click_row(*window->projectListview,
                               bv::testing::row_of(*window->projectListview, QStringLiteral("Docs")));
        window->actionDelete_Project->trigger();
        QVERIFY(seam.script_done());
        QVERIFY(!fs::exists(bv::testing::project_file("Docs")));
        QCOMPARE(history_files(), files_of(other));
        window.reset();

        fs::remove(folders->right() / "a.txt");
        bv::testing::store_project(docs);
        synchronise(docs);
        QCOMPARE(bv::testing::read_file(folders->left() / "a.txt"), std::string("kept"));
        QCOMPARE(bv::testing::read_file(folders->right() / "a.txt"), std::string("kept"));
    }

    // The history follows the new name: a file deleted on one side before the rename is still taken
    // as deleted after it, not copied back.
    void a_renamed_project_keeps_its_history() {
        const project_record docs = mirror_record("Docs", *folders);
        bv::testing::folder_pair::write(folders->left(), "a.txt");  // deleted on the right
        // A file both sides still hold, so that the right is not empty: an empty side is refused.
        bv::testing::folder_pair::write(folders->left(), "kept.txt");
        bv::testing::folder_pair::write(folders->right(), "kept.txt");
        bv::testing::store_project(docs);
        store_history(docs, {"a.txt", "kept.txt"});
        project_record stale = docs;
        stale.name = "Papers";
        store_history(stale, {"other.txt"});

        bv::gui::wizard::dialog wizard;
        wizard.load_project(docs);
        wizard.projectName->setText("Papers");
        bv::testing::press_finish(wizard);
        QVERIFY(wizard.accepted);
        project_record papers = bv::testing::stored_project("Papers");
        QCOMPARE(history_files(), files_of(papers));
        bv::sync::history_set names;
        bv::core::application::history_store(bv::core::application::profile())
            .load(history_name(papers, true), names);
        QCOMPARE(names, (bv::sync::history_set{"a.txt", "kept.txt"}));

        synchronise(papers);
        QVERIFY(!fs::exists(folders->left() / "a.txt"));
        QVERIFY(!fs::exists(folders->right() / "a.txt"));
    }

    // A pair the project no longer has loses its files, on an edit as on a new project of a name
    // whose files a project of long ago left.
    void a_pair_the_project_no_longer_has_and_a_new_project_keep_no_history() {
        const project_record docs = mirror_record("Docs", *folders);
        bv::testing::store_project(docs);
        store_history(docs, {"a.txt"});
        bv::testing::folder_pair elsewhere;
        bv::gui::wizard::dialog wizard;
        wizard.load_project(docs);
        wizard.rightDirectory->selectAll();
        QTest::keyClicks(wizard.rightDirectory, QString::fromStdString(elsewhere.right().string()));
        bv::testing::press_finish(wizard);
        QVERIFY(wizard.accepted);
        QCOMPARE(bv::testing::stored_project("Docs").right_folders.front(), elsewhere.right().string());
        QCOMPARE(history_files(), std::set<std::string>());

        project_record old = mirror_record("New", *folders);
        store_history(old, {"a.txt"});
        bv::gui::wizard::dialog fresh;
        fresh.projectName->setText("New");
        QTest::keyClicks(fresh.leftDirectory, QString::fromStdString(folders->left().string()));
        QTest::keyClicks(fresh.rightDirectory, QString::fromStdString(folders->right().string()));
        bv::testing::press_finish(fresh);
        QVERIFY(fresh.accepted);
        QCOMPARE(history_files(), std::set<std::string>());
    }
};

QTEST_MAIN(project_history_test)
#include "project_history_test.moc"
