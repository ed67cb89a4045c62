// Compare and synchronise from the main window, driven as a person would on real trees under the
// test's home: the folder pair, the rows, the confirmation, the write-back into the project's file,
// two runs kept apart, a missing folder, the sync-type labels, a failed write-back and a damaged
// project. The boxes are answered through the modal seam.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/application.hpp"
#include "core/system.hpp"
#include "core/time.hpp"
#include "gui/events.hpp"
#include "gui/image_cache.hpp"
#include "gui/main_dialog.hpp"
#include "sync/data_store.hpp"
#include "tests/gui/window_support.hpp"

namespace {

using bv::gui::main_dialog;
using bv::testing::event_watch;
using bv::testing::feedback_access;
using bv::testing::folder_pair;
using bv::testing::modal_call;
using project = bv::sync::project::object;
namespace events = bv::gui::events;
namespace fs = std::filesystem;

// Milliseconds. The QTRY macros return as soon as their condition holds, so this bounds a stuck
// run and does not slow a good one.
constexpr int run_timeout = 30'000;

// Runs `before` at the start of every box it is asked to show, then answers from the script.
class box_recorder : public bv::testing::modal_recorder {
  public:
    // Left empty, it is skipped. A test that sets it captures its own locals by reference, so the
    // hook must not be called after those locals are gone.
    std::function<void(const bv::gui::modal::box&)> before;
    int show_box(const bv::gui::modal::box& request) override {
        // Calling an empty std::function throws std::bad_function_call, hence the test first.
        if (before)
            before(request);
        return modal_recorder::show_box(request);
    }
    // Counts recorded boxes by exact title. The tests poll it to learn that a run has come to its
    // end, since the last box of a run is "Zarnwell" or "Error".
    int count(const QString& title) const {
        int found = 0;
        for (const modal_call& call : calls)
            found += call.title == title ? 1 : 0;
        return found;
    }
};

// What a tree holds: each entry below it with its text, "/" for a folder.
std::map<std::string, std::string> tree_of(const fs::path& root) {
    // The keys are paths relative to the root, so the maps of two different roots can be compared
    // directly: equal maps mean the same names and the same contents. File times are not part of
    // it. A root that does not exist makes the iterator throw.
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries[fs::relative(entry.path(), root).string()] =
            entry.is_directory() ? "/" : bv::testing::read_file(entry.path());
    return entries;
}

// Without the sides a row could not be told from another with the same name, as the name alone
// does not say which column it came from.
struct row_seen {
    bool left = false;
    bool right = false;
    qint64 image = 0;
};

// The compare list's rows by name, each with its sides and the cache key of its state image.
std::map<QString, row_seen> rows_of(const QTreeWidget& list) {
    std::map<QString, row_seen> rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list.topLevelItem(i);
        // Column 0 has the name on the left and column 4 the name on the right; a row found on one
        // side alone has the other one empty. Two rows with the same name would fall together
        // here, so the size of the map counts distinct names.
        const QString name = row->text(0).isEmpty() ? row->text(4) : row->text(0);
        rows[name] = {!row->text(0).isEmpty(), !row->text(4).isEmpty(), row->icon(3).cacheKey()};
    }
    return rows;
}

// Copies of a QIcon share their cache key, so a row that was given the cached icon compares equal
// to it without looking at pixels.
qint64 image(int id) {
    return bv::gui::image_cache.icon(id).cacheKey();
}

// The file behind a stored project, for tests that compare its bytes before and after a run, or
// that cut it short or replace it.
std::string stored_file(const std::string& name) {
    return bv::core::application::project_store(bv::core::application::profile()).path(name);
}

// Loads the record from the store anew, so a check on it sees what a run wrote to disk and not
// what the window keeps in memory.
project stored(const std::string& name) {
    project record;
    bv::core::application::project_store(bv::core::application::profile()).load(name, record);
    return record;
}

}  // namespace

// Qt Test calls init before and cleanup after each test function, and again for each row of a
// function that has a _data partner. A test therefore starts with new trees and the two stored
// projects but no window: it opens the window itself, after any change to the disk or the
// preferences that the window should find there.
class main_dialog_compare_test : public QObject {
    Q_OBJECT

    fs::path trees;  // a fresh folder under the home for each test
    // Set anew by init. "Photos" uses A and B on the left and C on the right; "Other" uses D on
    // the left and E on the right.
    fs::path a, b, c, d, e;
    // Null until open_window, and again after cleanup. The helpers below dereference it unchecked,
    // so they need an open window.
    std::unique_ptr<main_dialog> window;
    // Counts up over the whole program, as one object serves all the tests: the first test works
    // in "trees 1", the next in "trees 2". Trees of an earlier test are left alone and cannot mix
    // with the current ones.
    int test_number = 0;

    QTreeWidget& projects() { return *window->projectListview; }
    // Compared by pointer with the window's page members to tell which page is showing.
    QWidget* page() { return window->widgetStackMain->currentWidget(); }

    // "Photos": Mirror, each left folder with the first right one, rotated, next the first; "Other":
    // Mirror of D and E.
    project photos() const {
        project record;
        record.name = "Photos";
        record.left_folders = {a.string(), b.string()};
        record.right_folders = {c.string()};
        // With two left folders and one right folder this gives the pairs A with C and B with C.
        // Rotation takes one of them per run, and index 0 means A with C comes first.
        record.folder_mode = bv::sync::project::each_with_first;
        record.rotation = true;
        record.rotation_index = 0;
        record.sync_type = bv::sync::project::mirror;
        record.recursive = true;
        return record;
    }
    // One pair and no rotation. Besides being run itself, it is the bystander whose file must keep
    // its bytes while "Photos" is synchronised.
    project other() const {
        project record;
        record.name = "Other";
        record.left_folders = {d.string()};
        record.right_folders = {e.string()};
        record.sync_type = bv::sync::project::mirror;
        record.recursive = true;
        return record;
    }

    // A against C: new on the left (16), new on the right (20), newer on the left (10), equal (8), a
    // folder on both sides (7). B holds one file of its own.
    void make_trees() {
        // One fixed moment a day ago, used for both copies of a file. Taking the clock anew for
        // each write could give "equal.txt" two different times and change its state.
        const auto then = fs::file_time_type::clock::now() - std::chrono::hours(24);
        folder_pair::write(a, "new left.txt", "from A");
        folder_pair::write(c, "new right.txt", "from C");
        folder_pair::write(a, "newer.txt", "the newer text");
        folder_pair::write(c, "newer.txt", "older");
        fs::last_write_time(c / "newer.txt", then);
        // A's copy is one hour later than C's: 23 hours old against 24. The times are set after
        // the writes because writing a file moves its time to now.
        fs::last_write_time(a / "newer.txt", then + std::chrono::hours(1));
        for (const fs::path& side : {a, c}) {
            folder_pair::write(side, "equal.txt", "same");
            fs::last_write_time(side / "equal.txt", then);
            fs::create_directories(side / "folder");
        }
        // B has neither "folder" nor any of the names in C, so comparing B with C gives five
        // one-sided rows.
        folder_pair::write(b, "only in B.txt", "from B");
        fs::create_directories(d);
        fs::create_directories(e);
        folder_pair::write(d, "other.txt", "other");
    }

    void open_window() {
        // Waiting for the exposed window matters for the tests that read column widths, which need
        // a window that is really shown.
        window = std::make_unique<main_dialog>();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void select(const QString& name) {
        // A missing row fails here with its name, and the return inside QFAIL keeps a null row
        // from being clicked.
        QTreeWidgetItem* found = row(name);
        if (!found)
            QFAIL(qPrintable("no row " + name));
        bv::testing::click_row(projects(), found);
    }

    QTreeWidgetItem* row(const QString& name) { return bv::testing::row_of(projects(), name); }

    // Until both workers have ended; their queued ends are then taken too.
    void wait_for_runs() {
        // Both workers are checked in one condition, as a test may have used either or both.
        QTRY_VERIFY_WITH_TIMEOUT(!feedback_access::sync_worker(*window).isRunning() &&
                                     !feedback_access::compare_worker(*window).isRunning(),
                                 run_timeout);
        // A worker may have posted its last events just before it stopped running, and they can
        // still be in the queue. Sending them here makes the window handle them before the caller
        // reads its state or destroys it.
        QCoreApplication::sendPostedEvents();
    }

    // Compares the selected project's chosen pair to its end.
    void compare_selected() {
        // The click itself brings up the analyze page, so that page can be checked without
        // waiting. The compare page comes later, when the worker is done and the event loop has
        // run.
        window->projectCompareButton->click();
        QCOMPARE(page(), window->analyzePage);
        QTRY_COMPARE_WITH_TIMEOUT(page(), window->comparePage, run_timeout);
    }

    // Starts a synchronisation with `start`, answers its confirmation Yes and its completion box,
    // and waits for the box.
    void synchronise(box_recorder& boxes, QPushButton* start) {
        // The answers must be in the script before the click, because the confirmation is shown
        // from inside click().
        boxes.answer_box(0).answer_box(0);
        // Taken before the click because a test may synchronise more than once: on the second call
        // the count is already 1, and the wait is for 2.
        const int completed = boxes.count("Zarnwell");
        start->click();
        QCOMPARE(page(), window->syncPage);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.count("Zarnwell"), completed + 1, run_timeout);
        // Both answers must be used up; one left over would mean a box that did not come, and it
        // would answer the wrong box later.
        QVERIFY(boxes.script_done());
    }

    // Where the test of the failed write-back puts the data folder during its run. Command and
    // cleanup both take the path from here, so they cannot drift apart.
    static std::string moved_data() { return bv::core::data_folder() + ".moved"; }

  private slots:
    // Each cleanup closes the only window. With Qt's default setting that could ask the
    // application to quit between two tests.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init() {
        // The paths come first, since make_trees and the two project records are built from them.
        trees = fs::path(QDir::homePath().toStdString()) / ("trees " + std::to_string(++test_number));
        a = trees / "A";
        b = trees / "B";
        c = trees / "C";
        d = trees / "D";
        e = trees / "E";
        make_trees();
        // Removes the projects of the test before, such as "Typed" or a damaged "Photos", which
        // the next window would otherwise list.
        fs::remove_all(bv::core::application::project_store(bv::core::application::profile()).folder());
        bv::testing::store_project(photos());
        bv::testing::store_project(other());
        // Default preferences, so that commands set by an earlier test do not run before or after
        // this one's synchronisation.
        bv::testing::store_preferences({});
    }
    void cleanup() {
        // Also reached when a test failed early: the window may be missing, or a worker may still
        // be busy with it. The workers must end before the window is destroyed.
        if (window)
            wait_for_runs();
        window.reset();
        // True only after the run that moved the data folder away. A plain file then stands at the
        // folder's path and has to go first, since a directory cannot be renamed onto a file.
        if (fs::exists(moved_data())) {
            fs::remove(bv::core::data_folder());
            fs::rename(moved_data(), bv::core::data_folder());
        }
    }

    void compare_shows_the_first_pair_and_refresh_the_chosen_one() {
        box_recorder boxes;
        open_window();
        select("Photos");
        compare_selected();
        QCOMPARE(window->compareLeftFolderList->count(), 2);
        QCOMPARE(window->compareLeftFolderList->itemText(0), QString::fromStdString(a.string()));
        QCOMPARE(window->compareLeftFolderList->itemText(1), QString::fromStdString(b.string()));
        QCOMPARE(window->compareRightFolderList->count(), 1);
        QCOMPARE(window->compareRightFolderList->itemText(0), QString::fromStdString(c.string()));
        QCOMPARE(window->analyzerLeftFolder->text(), QString::fromStdString(a.string()));
        QCOMPARE(window->analyzerRightFolder->text(), QString::fromStdString(c.string()));
        const std::map<QString, row_seen> a_with_c = rows_of(*window->compareListview);
        // For each name: on the left, on the right, and the number of its state image.
        const std::map<QString, std::tuple<bool, bool, int>> expected{
            {"new left.txt", {true, false, 16}}, {"new right.txt", {false, true, 20}},
            {"newer.txt", {true, true, 10}},     {"equal.txt", {true, true, 8}},
            {"folder", {true, true, 7}},
        };
        // The size is checked as well as the names, so a row too many fails too; the loop alone
        // would miss it.
        QCOMPARE(a_with_c.size(), expected.size());
        for (const auto& [name, sides] : expected) {
            const auto found = a_with_c.find(name);
            // Ends the test before the iterator is dereferenced when a name is missing.
            QVERIFY2(found != a_with_c.end(), qPrintable(name));
            QCOMPARE(found->second.left, std::get<0>(sides));
            QCOMPARE(found->second.right, std::get<1>(sides));
            QCOMPARE(found->second.image, image(std::get<2>(sides)));
        }

        // Choosing a folder compares nothing until Refresh.
        window->compareLeftFolderList->setCurrentIndex(1);
        QCOMPARE(page(), window->comparePage);
        // The rows still belong to A with C: five of them, as before the choice.
        QCOMPARE(rows_of(*window->compareListview).size(), expected.size());
        window->compareRefreshButton->click();
        QCOMPARE(page(), window->analyzePage);
        QCOMPARE(window->analyzerLeftFolder->text(), QString::fromStdString(b.string()));
        QCOMPARE(window->analyzerRightFolder->text(), QString::fromStdString(c.string()));
        QTRY_COMPARE_WITH_TIMEOUT(page(), window->comparePage, run_timeout);
        const std::map<QString, row_seen> b_with_c = rows_of(*window->compareListview);
        // "only in B.txt" on the left, and "new right.txt", "newer.txt", "equal.txt" and "folder"
        // on the right. No row of A may remain from the compare before.
        QCOMPARE(b_with_c.size(), 5u);
        QCOMPARE(b_with_c.at("only in B.txt").image, image(16));
        // In the first compare two of these names had both sides. With B on the left they are
        // found in C alone, so their image changes to the one for new on the right.
        for (const char* name : {"new right.txt", "newer.txt", "equal.txt"}) {
            QVERIFY2(!b_with_c.at(name).left && b_with_c.at(name).right, name);
            QCOMPARE(b_with_c.at(name).image, image(20));
        }
        QCOMPARE(b_with_c.at("folder").image, image(6));
        QVERIFY(boxes.calls.empty());
    }

    // Each compare fills the list while its page is hidden: no resize comes to lay the columns out.
    void every_compare_and_refresh_lays_out_the_columns() {
        // Sets the length without writing the bytes, for a size text far longer than those of A.
        // This test compares and does not synchronise, so nothing has to copy the 123 GB.
        fs::resize_file(fs::path(b) / "only in B.txt", 123'456'789'012);
        open_window();
        QTreeWidget& list = *window->compareListview;
        int first_size_width = 0;
        // Called after each compare. It measures the widths the list has at that moment, so it
        // needs no fixed pixel values for fonts or window size.
        const auto check_layout = [&] {
            // Lets layout work that is still queued take effect before anything is measured.
            QCoreApplication::processEvents();
            // No date or size is cut off.
            for (int column : {1, 2, 5, 6})
                for (int i = 0; i < list.topLevelItemCount(); ++i)
                    QVERIFY(list.fontMetrics().horizontalAdvance(list.topLevelItem(i)->text(column)) + 6 <=
                            list.columnWidth(column));
            const QScrollBar* bar = list.verticalScrollBar();
            // The two name columns share what the date, size and state columns and a visible
            // scroll bar leave. The expected width is worked out from the widths just measured,
            // with 0 for a hidden scroll bar.
            const int rule = bv::gui::compare_name_width(
                list.width(),
                {list.columnWidth(1), list.columnWidth(2), list.columnWidth(5), list.columnWidth(6)},
                bar->isVisible() ? bar->width() : 0);
            QCOMPARE(list.columnWidth(0), rule);
            QCOMPARE(list.columnWidth(4), rule);
            QCOMPARE(list.columnWidth(3), 86);
            // A horizontal bar would show that the columns together are wider than the view.
            QVERIFY(!list.horizontalScrollBar()->isVisible());
        };
        select("Photos");
        compare_selected();
        check_layout();
        // The longest left file in A has 14 bytes, so this width stands for short sizes. It is
        // kept because the second compare changes the column.
        first_size_width = list.columnWidth(2);
        window->compareLeftFolderList->setCurrentIndex(1);
        window->compareRefreshButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(page(), window->comparePage, run_timeout);
        check_layout();
        QVERIFY(list.columnWidth(2) > first_size_width);  // B's big file has the longer size
    }

    // Entries under one folder longer than the name columns: each name still shows its own end, and
    // the whole path is its cell's tip, also for a name that looks like markup.
    void names_under_a_long_folder_show_their_ends_and_the_whole_path_as_tip() {
        // Long enough to overflow a name column, yet below the usual limit of 255 bytes for one
        // file name.
        const std::string folder(150, 'f');
        for (const char* name : {"one.txt", "two.txt", "three.txt", "four.txt", "five.txt"})
            folder_pair::write(a, folder + "/" + name);
        // The one entry on the right, so that column 4 is tested as well, with a tag in its name
        // that a rich-text tip would swallow if it were not escaped.
        folder_pair::write(c, folder + "/six <b>.txt");
        open_window();
        select("Photos");
        compare_selected();
        QTreeWidget& list = *window->compareListview;
        // Eliding in the middle keeps the start and the end. Eliding at the right would show the
        // same run of "f" for all these names.
        QCOMPARE(list.textElideMode(), Qt::ElideMiddle);
        QCoreApplication::processEvents();
        const int width = list.columnWidth(0) - 12;  // less the cell's margins
        QCOMPARE(list.columnWidth(4) - 12, width);
        QSet<QString> shown;
        int under_folder = 0;
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            const QTreeWidgetItem& row = *list.topLevelItem(i);
            // Both cells are checked, also the empty one of a one-sided row, whose tip has to be
            // as empty as its text.
            for (int column : {0, 4})
                QCOMPARE(bv::testing::tip_as_shown(row.toolTip(column)), row.text(column));
            const QString name = row.text(0).isEmpty() ? row.text(4) : row.text(0);
            if (!name.startsWith(QString::fromStdString(folder)))
                continue;
            ++under_folder;
            // Works out the text as the view would draw it, with the list's own font and elide
            // mode, since the drawn text cannot be read back.
            const QString elided = list.fontMetrics().elidedText(name, list.textElideMode(), width);
            // Shows that the name really is too long for the column. If it fitted, the names would
            // differ without any eliding and the check below would prove nothing.
            QVERIFY2(elided != name, qPrintable(elided));
            shown << elided;
        }
        // One row for the folder, which is on both sides, five for the files in A and one for the
        // file in C.
        QCOMPARE(under_folder, 7);  // the folder itself and its six files
        // The set drops duplicates, so it is as large as the count only if no two names look
        // alike.
        QCOMPARE(shown.size(), under_folder);
    }

    // The bar of the run before stays full until a pair begins, behind the question that comes first.
    void a_new_run_starts_with_an_empty_bar_also_behind_the_missing_folder_question() {
        box_recorder boxes;
        open_window();
        select("Photos");
        // A first run to its end, which leaves the bar full at 100 and moves the rotation on to B
        // with C.
        synchronise(boxes, window->projectSynchronizeButton);
        QCOMPARE(window->syncProgressBar->value(), 100);
        wait_for_runs();
        window->mainPageButton->click();
        // C is the right folder of the next pair too, so the second run has to ask about it.
        fs::remove_all(c);
        // Neither 0 nor 100, so the final check also fails if the question never came.
        int value_at_question = -1;
        boxes.before = [&](const bv::gui::modal::box& request) {
            if (request.title == "Question")
                value_at_question = window->syncProgressBar->value();
        };
        // Yes to the confirmation, No to making the folder, and one answer to close the error box
        // that ends the run.
        boxes.answer_box(0).answer_box(1).answer_box(0);
        select("Photos");
        window->projectSynchronizeButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.count("Error"), 1, run_timeout);
        QVERIFY(boxes.script_done());
        QCOMPARE(value_at_question, 0);
        boxes.before = nullptr;
    }

    void synchronise_writes_back_into_the_project_and_rotates() {
        box_recorder boxes;
        const std::string other_bytes = bv::testing::read_file(stored_file("Other"));
        // B is the other left folder of the project. It must stay as it is while the rotation
        // takes A.
        const auto b_before = tree_of(b);
        open_window();
        select("Photos");
        compare_selected();
        // The write-back takes its time somewhere inside the call, so the stored time is checked
        // against the clock before and after it.
        const bv::core::time_value before = bv::core::current_time();
        synchronise(boxes, window->compareSyncButton);
        const bv::core::time_value after = bv::core::current_time();

        // Comparing shows no box, so the first one recorded is the confirmation.
        const modal_call& question = boxes.calls.front();
        QCOMPARE(question.parent, window.get());
        QCOMPARE(question.icon, bv::gui::modal::icon::question);
        QCOMPARE(question.title, QString("Synchronization"));
        QCOMPARE(question.text,
                 QString("Your files are about to be changed, are you sure you want to continue?"));
        QCOMPARE(question.buttons, QStringList({"&Yes", "&No"}));
        // Enter means Yes and Escape means No; the indexes refer to the buttons in the order
        // checked above.
        QCOMPARE(question.default_button, 0);
        QCOMPARE(question.escape_button, 1);
        QCOMPARE(window->syncProjectNameLabel->text(), QString("Project Name:\tPhotos"));
        QCOMPARE(window->syncLeftDirLabel->text(), QString::fromStdString("Left Folder:\t" + a.string()));
        QCOMPARE(window->syncRightDirLabel->text(), QString::fromStdString("Right Folder:\t" + c.string()));
        QCOMPARE(window->TextLabelSyncType->text(), QString("Template:\tMirror."));
        QCOMPARE(boxes.calls.back().text, QString("Folder(s) synchronization was completed!"));

        // On this first run nothing is removed: "new right.txt" goes from C to A, "new left.txt"
        // from A to C, and the newer text replaces "older". Both sides end up the same.
        const std::map<std::string, std::string> mirrored{{"new left.txt", "from A"},
                                                          {"new right.txt", "from C"},
                                                          {"newer.txt", "the newer text"},
                                                          {"equal.txt", "same"},
                                                          {"folder", "/"}};
        QCOMPARE(tree_of(a), mirrored);
        QCOMPARE(tree_of(c), mirrored);
        QCOMPARE(tree_of(b), b_before);
        const project written = stored("Photos");
        QVERIFY(written.last_sync >= before && written.last_sync <= after);
        // The index moved from 0 to 1, so the next run is for B.
        QCOMPARE(written.rotation_index, 1);
        QCOMPARE(row("Photos")->text(1), QString::fromStdString(bv::core::time_text(written.last_sync)));
        QCOMPARE(bv::testing::read_file(stored_file("Other")), other_bytes);

        // From the main page the rotation takes B with C, and comes round to A.
        window->mainPageButton->click();
        select("Photos");
        synchronise(boxes, window->projectSynchronizeButton);
        // The text from A reached C in the first run and comes from there to B in the second. A
        // takes no part in this one.
        QCOMPARE(tree_of(b).at("new left.txt"), std::string("from A"));
        QCOMPARE(tree_of(c).at("only in B.txt"), std::string("from B"));
        // There are two left folders, so after index 1 the rotation is back at 0.
        QCOMPARE(stored("Photos").rotation_index, 0);
        QCOMPARE(bv::testing::read_file(stored_file("Other")), other_bytes);
    }

    void declining_changes_nothing_data() {
        QTest::addColumn<bool>("from_compare_page");
        QTest::addColumn<int>("answer");
        // The answer is a button index, so 1 is "&No"; -1 stands for a box closed without a
        // button.
        QTest::newRow("No on the main page") << false << 1;
        QTest::newRow("closed on the main page") << false << -1;
        QTest::newRow("No on the compare page") << true << 1;
        QTest::newRow("closed on the compare page") << true << -1;
    }
    void declining_changes_nothing() {
        QFETCH(bool, from_compare_page);
        QFETCH(int, answer);
        box_recorder boxes;
        open_window();
        select("Photos");
        if (from_compare_page) {
            compare_selected();
            // Moves the choice away from the first entry, so the check below can tell whether
            // declining put it back.
            window->compareLeftFolderList->setCurrentIndex(1);
        }
        // The compare worker may still be ending when its page is already showing. Waiting first
        // keeps its last events from changing the state between the snapshot and the checks.
        wait_for_runs();
        QWidget* shown = page();
        const bool stopped = window->is_stopped();
        const int left_index = window->compareLeftFolderList->currentIndex();
        const auto a_before = tree_of(a), c_before = tree_of(c);
        boxes.answer_box(answer);
        (from_compare_page ? window->compareSyncButton : window->projectSynchronizeButton)->click();
        QCOMPARE(boxes.calls.size(), 1u);
        QCOMPARE(page(), shown);
        QCOMPARE(window->is_stopped(), stopped);
        QCOMPARE(window->compareLeftFolderList->currentIndex(), left_index);
        // The first compare fills the lists: two left folders on the compare page, none when the
        // test went straight to Synchronize.
        QCOMPARE(window->compareLeftFolderList->count(), from_compare_page ? 2 : 0);
        QVERIFY(!feedback_access::sync_worker(*window).isRunning());
        QCOMPARE(tree_of(a), a_before);
        QCOMPARE(tree_of(c), c_before);
    }

    void a_run_in_progress_keeps_every_command_idle() {
        // Two files used as signals between the test and the running command: the command makes
        // "started" when the run has reached it, and waits until the test makes "flag".
        const fs::path started = trees / "started", flag = trees / "flag";
        bv::sync::preferences::object preferences;
        // The command holds the run for at most 600 times 0.05 seconds, about 30 seconds. Its
        // paths are quoted because the tree folder has a space in its name.
        preferences.pre_sync = true;
        // Bounded, so that a test that dies leaves no command behind.
        preferences.pre_sync_commands = {"touch '" + started.string() + "'; for i in $(seq 600); do [ -e '" +
                                         flag.string() + "' ] && break; sleep 0.05; done"};
        bv::testing::store_preferences(preferences);
        const std::string other_bytes = bv::testing::read_file(stored_file("Other"));
        box_recorder boxes;
        open_window();
        select("Photos");
        // Just the confirmation is answered here. The answer for the completion box is added
        // shortly before the run is let go on.
        boxes.answer_box(0);
        window->projectSynchronizeButton->click();
        // From here on the run is surely inside its command, so the clicks below meet a run in
        // progress and not one about to start.
        QTRY_VERIFY_WITH_TIMEOUT(fs::exists(started), run_timeout);

        // Every command is idle: no box, no page change, the stop flag as "&Main Page" set it.
        const auto idle_commands = [&] {
            // click() also works on a button whose page is hidden, so the commands of both pages
            // can be tried from wherever the window stands.
            QWidget* shown = page();
            const std::size_t calls = boxes.calls.size();
            window->projectCompareButton->click();
            window->projectSynchronizeButton->click();
            window->compareRefreshButton->click();
            window->compareSyncButton->click();
            QCOMPARE(page(), shown);
            QCOMPARE(boxes.calls.size(), calls);
            QVERIFY(window->is_stopped());
        };
        window->mainPageButton->click();
        QCOMPARE(page(), window->mainPage);
        idle_commands();
        // The selection moves to "Other" while "Photos" is running. A write-back that went by the
        // selected row would then land in the wrong project, which the checks at the end would
        // show.
        select("Other");
        QVERIFY(window->projectInfo->toPlainText().contains("Other"));
        idle_commands();

        // From the pair's end, which brings the main page back, to the completion box: still idle.
        int idle_checks = 0;
        event_watch watch([&](QEvent* event) {
            // An event filter sees an event before the window handles it, so the commands are
            // tried at the very start of these steps.
            if (dynamic_cast<events::on_begin_sync_event*>(event) ||
                dynamic_cast<events::on_end_sync_event*>(event)) {
                idle_commands();
                ++idle_checks;
            }
        });
        // Installed while the command still holds the run, so neither event can pass unseen.
        window->installEventFilter(&watch);
        bool compared_after_box = false;
        boxes.before = [&](const bv::gui::modal::box& request) {
            // Other boxes may be shown through the same seam; the check belongs to the completion
            // box.
            if (request.title != "Zarnwell")
                return;
            idle_commands();
            ++idle_checks;
            // Right after the box, while the sync worker still finishes: Compare runs, and
            // Synchronize does nothing while it does.
            QTimer::singleShot(0, this, [&] {
                // The zero timer fires from the event loop, after the box has been answered. The
                // wait below keeps the captured locals alive until this has run.
                window->projectCompareButton->click();
                QCOMPARE(page(), window->analyzePage);
                const std::size_t calls = boxes.calls.size();
                window->projectSynchronizeButton->click();
                window->compareSyncButton->click();
                QCOMPARE(boxes.calls.size(), calls);
                compared_after_box = true;
            });
        };
        const bv::core::time_value before = bv::core::current_time();
        // Must come before the flag is written, since the run can reach its completion box at any
        // time after that.
        boxes.answer_box(0);
        bv::testing::write_file(flag, "");
        QTRY_VERIFY_WITH_TIMEOUT(compared_after_box, run_timeout);
        const bv::core::time_value after = bv::core::current_time();
        window->removeEventFilter(&watch);
        // One for each of the two events and one for the box. A smaller number would mean that a
        // check was skipped without any failure.
        QCOMPARE(idle_checks, 3);  // the pair's execution, the end of the run and its box
        QTRY_COMPARE_WITH_TIMEOUT(page(), window->comparePage, run_timeout);
        // "other.txt" is in D, so the compare that began after the box took the selected "Other"
        // and not the project that had just run.
        QVERIFY(rows_of(*window->compareListview).count("other.txt"));

        const project written = stored("Photos");
        QVERIFY(written.last_sync >= before && written.last_sync <= after);
        QCOMPARE(bv::testing::read_file(stored_file("Other")), other_bytes);
        // The row of the selected project, which has not run, must not get the time of the run.
        QCOMPARE(row("Other")->text(1), QString("Never"));
        QVERIFY(window->projectInfo->toPlainText().startsWith("- Project name          : Other\n"));
        QVERIFY(boxes.script_done());
    }

    void a_missing_folder_is_made_on_yes_and_fails_the_run_on_no_data() {
        QTest::addColumn<bool>("create");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void a_missing_folder_is_made_on_yes_and_fails_the_run_on_no() {
        QFETCH(bool, create);
        fs::remove_all(c);
        const std::string photos_bytes = bv::testing::read_file(stored_file("Photos"));
        box_recorder boxes;
        open_window();
        select("Photos");
        // The confirmation, the question about the folder, and the box that ends the run, whose
        // title depends on the second answer.
        boxes.answer_box(0).answer_box(create ? 0 : 1).answer_box(0);
        window->projectSynchronizeButton->click();
        const QString end = create ? "Zarnwell" : "Error";
        QTRY_COMPARE_WITH_TIMEOUT(boxes.count(end), 1, run_timeout);
        QCOMPARE(boxes.calls.size(), 3u);
        QCOMPARE(boxes.calls[1].title, QString("Question"));
        QVERIFY(boxes.calls[1].text.contains(QString::fromStdString(c.string())));
        if (create) {
            // C was made empty, so all it holds came from A.
            QCOMPARE(tree_of(c), tree_of(a));
            QCOMPARE(stored("Photos").rotation_index, 1);
        } else {
            QCOMPARE(page(), window->mainPage);
            QVERIFY(!fs::exists(c));
            // The failed run wrote nothing back: the time and the rotation index are those from
            // before, and the next run takes the same pair.
            QCOMPARE(bv::testing::read_file(stored_file("Photos")), photos_bytes);
        }

        // Both commands work again: Synchronize asks, Compare runs.
        wait_for_runs();
        // No, so that Synchronize is shown to ask again without starting another run.
        boxes.answer_box(1);
        window->projectSynchronizeButton->click();
        QCOMPARE(boxes.calls.size(), 4u);
        QCOMPARE(boxes.calls.back().title, QString("Synchronization"));
        // After No the folder is still missing, and the compare needs both sides to reach its
        // page.
        if (!create)
            fs::create_directories(c);
        compare_selected();
        QVERIFY(boxes.script_done());
    }

    void a_left_made_again_on_yes_removes_nothing_on_the_right() {
        box_recorder boxes;
        open_window();
        select("Other");
        // The first run gives E its copy of "other.txt". With D empty later on, a plain mirror of
        // that state would delete it.
        synchronise(boxes, window->projectSynchronizeButton);
        QCOMPARE(tree_of(e), tree_of(d));
        // The left folder is gone (an unmounted disk) and made again, empty, on the question's Yes.
        fs::remove_all(d);
        // The first run recorded two boxes, so the next three have the indexes 2 (confirmation), 3
        // (question) and 4 (end).
        const std::size_t before = boxes.calls.size();
        boxes.answer_box(0).answer_box(0).answer_box(0);
        window->projectSynchronizeButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.calls.size(), before + 3, run_timeout);
        QCOMPARE(boxes.calls[before + 1].title, QString("Question"));
        QVERIFY(fs::is_directory(d) && fs::is_empty(d));
        // The file on the right survives, although the left side no longer has it.
        QCOMPARE(tree_of(e), (std::map<std::string, std::string>{{"other.txt", "other"}}));
        // The refused pair is a fault of the run: the end is a warning and the Errors View says why.
        QCOMPARE(boxes.calls.back().icon, bv::gui::modal::icon::warning);
        QCOMPARE(boxes.calls.back().title, QString("Zarnwell"));
        const QTreeWidget& errors = *window->syncErrorViewList;
        QCOMPARE(errors.topLevelItemCount(), 1);
        QVERIFY(
            errors.topLevelItem(0)->text(1).contains("was not synchronised: its left folder holds no file"));
        QVERIFY(errors.topLevelItem(0)->toolTip(1).contains("to let the next run go ahead as a first run."));
        QVERIFY(boxes.script_done());
    }

    void the_sync_page_names_the_template_and_the_folders_data() {
        QTest::addColumn<int>("sync_type");
        QTest::addColumn<bool>("has_right");
        QTest::addColumn<QString>("template_label");
        QTest::addColumn<QString>("end");
        QTest::newRow("Collect") << int(bv::sync::project::collect) << true << "Template:\tCollect."
                                 << "Zarnwell";
        QTest::newRow("custom") << int(bv::sync::project::custom) << true << "Template:\tCustom : T."
                                << "Zarnwell";
        // A number that matches no known type leaves the text after the tab empty, and the run
        // still comes to its usual end.
        QTest::newRow("type 9") << 9 << true << "Template:\t"
                                << "Zarnwell";
        // Without a right folder the label shows nothing after its tab, and the run ends with the
        // error box.
        QTest::newRow("no right folder") << int(bv::sync::project::mirror) << false << "Template:\tMirror."
                                         << "Error";
    }
    void the_sync_page_names_the_template_and_the_folders() {
        QFETCH(int, sync_type);
        QFETCH(bool, has_right);
        QFETCH(QString, template_label);
        QFETCH(QString, end);
        bv::sync::template_::object rules;
        rules.name = "T";
        // Saved for all the rows, as is the template name in the record. Only the custom type may
        // show the name in its label.
        bv::core::application::template_store(bv::core::application::profile()).save("T", rules);
        project record = other();
        record.name = "Typed";
        record.sync_type = sync_type;
        record.template_name = "T";
        if (!has_right)
            record.right_folders.clear();
        bv::testing::store_project(record);
        const auto d_before = tree_of(d);
        box_recorder boxes;
        open_window();
        select("Typed");
        boxes.answer_box(0).answer_box(0);
        window->projectSynchronizeButton->click();
        // Read straight after the click, before an event loop runs, so these are the texts the
        // click itself put on the page.
        QCOMPARE(window->TextLabelSyncType->text(), template_label);
        QCOMPARE(window->syncProjectNameLabel->text(), QString("Project Name:\tTyped"));
        QCOMPARE(window->syncLeftDirLabel->text(), QString::fromStdString("Left Folder:\t" + d.string()));
        QCOMPARE(
            window->syncRightDirLabel->text(),
            has_right ? QString::fromStdString("Right Folder:\t" + e.string()) : QString("Right Folder:\t"));
        QCOMPARE(window->syncFilenameProgress->text(), QString("..."));
        QTRY_COMPARE_WITH_TIMEOUT(boxes.count(end), 1, run_timeout);
        QVERIFY(boxes.script_done());
        QCOMPARE(tree_of(d), d_before);
    }

    void a_failed_write_back_is_reported_and_the_entry_keeps_the_time_data() {
        QTest::addColumn<bool>("store_throws");
        QTest::newRow("a folder in place of the file") << false;
        QTest::newRow("a data folder that cannot be made") << true;
    }
    void a_failed_write_back_is_reported_and_the_entry_keeps_the_time() {
        QFETCH(bool, store_throws);
        if (store_throws) {
            // After the run's last history, the data folder becomes a file: its levels cannot be made.
            const std::string data = bv::core::data_folder();
            // The command runs after the synchronisation. Waiting for it makes sure the folder is
            // gone before the write-back, which then meets a plain file where it needs a
            // directory: "Not a directory".
            bv::sync::preferences::object preferences;
            preferences.post_sync = true;
            preferences.post_sync_wait = true;
            preferences.post_sync_commands = {"mv '" + data + "' '" + moved_data() + "' && touch '" + data +
                                              "'"};
            bv::testing::store_preferences(preferences);
        }
        box_recorder boxes;
        open_window();
        if (!store_throws) {
            // Done with the window already open, so it has listed "Photos" from the whole file.
            // The entry "inside" keeps the folder from being empty, so a plain remove cannot clear
            // it away.
            fs::remove(stored_file("Photos"));
            fs::create_directories(fs::path(stored_file("Photos")) / "inside");
        }
        select("Photos");
        // The confirmation, the error about the save, and the completion box, in this order: a
        // failed save does not keep the run from being reported as complete.
        boxes.answer_box(0).answer_box(0).answer_box(0);
        const bv::core::time_value before = bv::core::current_time();
        window->projectSynchronizeButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.count("Zarnwell"), 1, run_timeout);
        const bv::core::time_value after = bv::core::current_time();
        QCOMPARE(boxes.calls.size(), 3u);
        const modal_call& failure = boxes.calls[1];
        QCOMPARE(failure.title, QString("Error"));
        QCOMPARE(failure.icon, bv::gui::modal::icon::critical);
        QCOMPARE(failure.parent, window.get());
        const QString unable = "Unable to save the project 'Photos'!";
        if (store_throws)
            QVERIFY2(failure.text.startsWith(unable + "\n") && failure.text.contains("Not a directory"),
                     qPrintable(failure.text));
        else
            QCOMPARE(failure.text, unable);
        QCOMPARE(boxes.calls[2].text, QString("Folder(s) synchronization was completed!"));

        bool shown = false;
        // The time could not be stored, so it cannot be read back. The row must show the text of
        // some value from `before` to `after`: for 100 to 102, three texts are tried.
        for (bv::core::time_value t = before; t <= after; ++t)
            shown = shown || row("Photos")->text(1) == QString::fromStdString(bv::core::time_text(t));
        QVERIFY(shown);
        QVERIFY(!window->projectInfo->toPlainText().contains("Never"));
        // The failed save has left alone what stood in the file's place.
        if (!store_throws)
            QVERIFY(fs::is_directory(fs::path(stored_file("Photos")) / "inside"));
    }

    void a_damaged_project_is_listed_but_never_run() {
        const std::string file = stored_file("Photos");
        const std::string whole = bv::testing::read_file(file);
        const std::string last_folder = c.string();
        // Keeps the file up to the end of C's path and drops the rest. If the last match began at
        // 400 and the path had 30 characters, 430 bytes would stay: the folders can be read, but
        // the record is not complete.
        const std::size_t cut = whole.rfind(last_folder) + last_folder.size();
        bv::testing::write_file(file, whole.substr(0, cut));
        const std::string damaged = bv::testing::read_file(file);
        const auto a_before = tree_of(a), c_before = tree_of(c);
        box_recorder boxes;
        open_window();
        QVERIFY(row("Photos"));
        select("Photos");
        // Marked in its row, and its information tells why instead of showing defaults as settings.
        QVERIFY(!row("Photos")->icon(1).isNull());
        // The mark belongs to the damaged project alone; a whole one beside it has none.
        QVERIFY(row("Other")->icon(1).isNull());
        QVERIFY2(row("Photos")->toolTip(1).contains("stream error"), qPrintable(row("Photos")->toolTip(1)));
        const QString information = window->projectInfo->toPlainText();
        QVERIFY2(information.startsWith("- Project name          : Photos\n") &&
                     information.contains("damaged") && information.contains("stream error") &&
                     !information.contains("- Left directory"),
                 qPrintable(information));
        // One answer for each of the two commands, whose refusal is a single box in place of the
        // confirmation.
        boxes.answer_box(0).answer_box(0);
        for (QPushButton* command : {window->projectCompareButton, window->projectSynchronizeButton}) {
            const std::size_t calls = boxes.calls.size();
            command->click();
            QCOMPARE(boxes.calls.size(), calls + 1);
            const modal_call& refusal = boxes.calls.back();
            QCOMPARE(refusal.title, QString("Error"));
            QCOMPARE(refusal.icon, bv::gui::modal::icon::critical);
            QVERIFY2(refusal.text.contains("'Photos'") && refusal.text.contains("stream error"),
                     qPrintable(refusal.text));
            QCOMPARE(page(), window->mainPage);
            // The refusal comes before the folder lists are filled, so no folder of the half-read
            // record gets that far.
            QCOMPARE(window->compareLeftFolderList->count(), 0);
        }
        QVERIFY(!feedback_access::compare_worker(*window).isRunning());
        // Not running and not finished together mean that the worker was not started at all; a
        // short run would have left it finished.
        QVERIFY(!feedback_access::compare_worker(*window).isFinished());
        QVERIFY(!feedback_access::sync_worker(*window).isFinished());
        QCOMPARE(tree_of(a), a_before);
        QCOMPARE(tree_of(c), c_before);
        // Listing, selecting and refusing leave the damaged file byte for byte as it was, so what
        // remains of it can still be recovered.
        QCOMPARE(bv::testing::read_file(file), damaged);
    }
};

// Makes the main function with the application object and runs the private slots. The moc output
// is included below it because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(main_dialog_compare_test)
#include "main_dialog_compare_test.moc"
