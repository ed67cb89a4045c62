// The main window on three stored projects: what it opens on, each project's row and summary, the
// pages and the commands it answers, and the layout of the compare list's columns.
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "core/time.hpp"
#include "gui/help.hpp"
#include "gui/image_cache.hpp"
#include "gui/main_dialog.hpp"
#include "tests/gui/window_support.hpp"

namespace {

using bv::gui::main_dialog;
using bv::testing::click_row;
using bv::testing::loop_result;
using bv::testing::main_dialog_access;
using bv::testing::row_of;

}  // namespace

// Runs the main window against stored sample projects and checks it through its own widgets: real
// clicks and keys go in, and row texts, summaries, pages, the stop flag and the loop's exit code
// come out. The projects are stored once, before the first window, because a window takes its rows
// from the store when it is built. Each test function then gets a window of its own, so a page,
// sort order or list row left by one test does not reach the next. The summary and column width
// rules are also called directly, with inputs that the sample projects do not offer.
class main_dialog_test : public QObject {
    Q_OBJECT

    bv::testing::folder_pair mail;
    // Built in init and released in cleanup; one test replaces it midway with a window that has
    // read one more project.
    std::unique_ptr<main_dialog> window;

    // Looks through the window pointer on every call, so it follows a replaced window. A reference
    // kept from before the replacement would dangle.
    QTreeWidget& projects() { return *window->projectListview; }
    QString summary() { return window->projectInfo->toPlainText(); }
    // Goes through a mouse click on the row rather than a call, so the selection handling that
    // fills the summary is part of what is tested.
    QString summary_of(const char* name) {
        click_row(projects(), row_of(projects(), name));
        return summary();
    }

  private slots:
    void initTestCase() {
        // As the main window run has it: only Exit ends the loop.
        QApplication::setQuitOnLastWindowClosed(false);
        // The Mail project gets real temporary folders, which live as long as this test object and
        // so outlast each window.
        bv::testing::store_sample_projects(mail.left().string(), mail.right().string());
    }
    void init() {
        // The wait for exposure comes first because the tests click at positions taken from the
        // laid out widgets, which need a shown window.
        window = std::make_unique<main_dialog>();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() { window.reset(); }

    void opens_on_the_main_page_with_each_project_in_its_row() {
        QVERIFY(window->isVisible());
        QCOMPARE(window->widgetStackMain->currentWidget(), window->mainPage);
        QCOMPARE(projects().columnCount(), 2);
        QCOMPARE(projects().headerItem()->text(0), QStringLiteral("Project name"));
        QCOMPARE(projects().headerItem()->text(1), QStringLiteral("Last sync"));
        QCOMPARE(window->compareListview->columnCount(), 7);
        QCOMPARE(projects().topLevelItemCount(), 3);
        // isHidden is true only for a widget that is itself hidden, while isVisible is also false
        // when merely a parent page is not showing.
        QVERIFY(window->groupBox11->isHidden());

        // Formatted with the system locale, as the row's text is expected to be, so the comparison
        // holds whatever locale the machine uses.
        const QString photos_date =
            QLocale::system().toString(QDateTime::fromSecsSinceEpoch(1'766'700'000), QLocale::ShortFormat);
        const struct {
            const char* name;
            QString last_sync;
            int image;
        } rows[] = {{"Data", "Never", 34}, {"Photos", photos_date, 34}, {"Mail", "Never", 33}};
        for (const auto& expected : rows) {
            QTreeWidgetItem* row = row_of(projects(), expected.name);
            QVERIFY2(row, expected.name);
            QCOMPARE(row->text(1), expected.last_sync);
            // Copies of one QIcon share a cache key, so this proves the row uses that very cached
            // icon without comparing pixels.
            QCOMPARE(row->icon(0).cacheKey(), bv::gui::image_cache.icon(expected.image).cacheKey());
        }

        // Shows each page in turn, so the box cannot pass just because its page was out of sight.
        // The main page comes last, which leaves the window as it opened.
        for (QWidget* page : {window->comparePage, window->analyzePage, window->syncPage, window->mainPage}) {
            window->widgetStackMain->setCurrentWidget(page);
            QVERIFY(!window->groupBox11->isVisible());
        }
        QVERIFY(window->groupBox11->isHidden());
    }

    void a_click_shows_the_rows_summary_and_empty_space_empties_it() {
        QCOMPARE(summary_of("Data"), QStringLiteral("- Project name          : Data\n"
                                                    "- Last sync             : Never.\n"
                                                    "- Left directory        : /home/anna/Documents\n"
                                                    "- Right directory       : /media/backup/Documents\n"
                                                    "- Sub-folders           : Disabled\n"
                                                    "- Real-time sync        : N/A\n"
                                                    "- Sync type             : Custom : T."));
        // The summary writes the time with time_text, not in the locale's short format used by the
        // row. The >> mark sits on the second right folder, the one whose turn it is in the
        // rotation.
        QCOMPARE(summary_of("Photos"),
                 QStringLiteral("- Project name          : Photos\n- Last sync             : ") +
                     QString::fromStdString(bv::core::time_text(1'766'700'000)) +
                     QStringLiteral("\n- Left directory        : /home/anna/Pictures\n"
                                    "- Right directory       : /media/backup/Pictures\n"
                                    "- Right directory     >>: /media/usb/Pictures\n"
                                    "- Sub-folders           : Enabled\n"
                                    "- Real-time sync        : N/A\n"
                                    "- Sync type             : Mirror."));
        QVERIFY(summary_of("Mail").contains(QStringLiteral("\n- Real-time sync        : Enabled\n")));

        // With three rows, index 2 is the lowest one in the current order, so a point 20 pixels
        // under its bottom edge falls on empty viewport.
        const QRect last = projects().visualItemRect(projects().topLevelItem(2));
        QTest::mouseClick(projects().viewport(), Qt::LeftButton, {},
                          QPoint(last.center().x(), last.bottom() + 20));
        QVERIFY(projects().selectedItems().isEmpty());
        QCOMPARE(summary(), QString());
    }

    // Guards the link between a row and its project: were it kept by position, a sort would make a
    // click show another project's summary.
    void each_row_shows_its_own_project_whatever_the_sort() {
        QHeaderView* header = projects().header();
        for (int column : {0, 1, 0, 1}) {
            // Ten pixels in from the section's left edge keeps the click on the section, clear of
            // the border where a press would start a resize.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
            for (int i = 0; i < projects().topLevelItemCount(); ++i) {
                QTreeWidgetItem* row = projects().topLevelItem(i);
                click_row(projects(), row);
                // The newline after the name makes the match whole: a longer name that merely
                // begins with the row's text would fail.
                QVERIFY(summary().startsWith("- Project name          : " + row->text(0) + "\n"));
            }
        }
    }

    void the_last_sync_column_sorts_by_time() {
        // Notes ran after Photos, but its short date text comes first.
        bv::sync::project::object notes;
        notes.name = "Notes";
        notes.last_sync = 1'767'355'200;
        notes.left_folders = {"/home/anna/Notes"};
        notes.right_folders = {"/media/backup/Notes"};
        bv::testing::store_project(notes);
        // The new window reads the store with Notes in it, then replaces the one from init. The
        // stored file is removed at once, before any check can return early, so later tests still
        // find three projects.
        window = std::make_unique<main_dialog>();
        std::filesystem::remove(
            bv::core::application::project_store(bv::core::application::profile()).path("Notes"));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Shows that the data can tell the two sorts apart. In a month-first format, a January
        // text starting 1/ comes before a December one starting 12, as the slash precedes the
        // digit 2, though its time is later.
        QVERIFY(row_of(projects(), "Notes")->text(1) < row_of(projects(), "Photos")->text(1));

        // The rows that read Never count as time 0. A name outside this table makes at() throw
        // instead of passing unnoticed.
        const std::map<QString, std::int64_t> times{
            {"Data", 0}, {"Mail", 0}, {"Photos", 1'766'700'000}, {"Notes", notes.last_sync}};
        QHeaderView* header = projects().header();
        // A second click on the same section flips the order, so both directions are checked
        // whichever comes first.
        for (int click = 0; click < 2; ++click) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
            QCOMPARE(header->sortIndicatorSection(), 1);
            std::vector<std::int64_t> shown;
            for (const QString& name : bv::testing::row_names(projects()))
                shown.push_back(times.at(name));
            // A descending list is turned round so one check serves both orders. Ascending gives
            // 0, 0, 1766700000, 1767355200; the tie of Data and Mail passes, since is_sorted
            // accepts equal neighbours.
            if (header->sortIndicatorOrder() == Qt::DescendingOrder)
                std::reverse(shown.begin(), shown.end());
            QVERIFY(std::is_sorted(shown.begin(), shown.end()));
        }
    }

    // Case and a trailing space both count, and the empty name is never reported as used.
    void the_name_test_is_exact() {
        QVERIFY(window->project_name_used("Data"));
        QVERIFY(window->project_name_used("Mail"));
        QVERIFY(!window->project_name_used("data"));
        QVERIFY(!window->project_name_used("Data "));
        QVERIFY(!window->project_name_used(""));
    }

    // The mark needs rotation and a folder mode that picks a side: mode 2 marks a left folder,
    // mode 1 a right one, and mode 0 none even with rotation on. The index then picks the folder
    // on that side.
    void the_summary_marks_the_rotated_folder_only() {
        const auto text = [](int folder_mode, bool rotation, int index) {
            main_dialog::project_record project;
            project.name = "P";
            project.left_folders = {"L0", "L1"};
            project.right_folders = {"R0", "R1"};
            project.folder_mode = folder_mode;
            project.rotation = rotation;
            project.rotation_index = index;
            // This type has no text of its own, which is why the expected summary ends right after
            // the last colon.
            project.sync_type = 9;
            std::ostringstream out;
            main_dialog::project_info_text(out, project);
            return QString::fromStdString(out.str());
        };
        const auto expected = [](const QString& folders) {
            return "- Project name          : P\n- Last sync             : Never.\n" + folders +
                   "- Sub-folders           : Disabled\n- Real-time sync        : N/A\n- Sync type           "
                   "  : ";
        };
        const QString left = "- Left directory        : L0\n- Left directory        : L1\n";
        const QString right = "- Right directory       : R0\n- Right directory       : R1\n";
        QCOMPARE(text(1, false, 1), expected(left + right));
        QCOMPARE(text(0, true, 1), expected(left + right));
        // The >> takes the place of two padding spaces, so the colons stay in one column.
        QCOMPARE(text(2, true, 0),
                 expected("- Left directory      >>: L0\n- Left directory        : L1\n" + right));
        QCOMPARE(text(1, true, 1),
                 expected(left + "- Right directory       : R0\n- Right directory     >>: R1\n"));
    }

    void closing_ends_the_loop_with_0() {
        // Quitting on the last closed window is switched off in initTestCase, so the loop's end
        // must come from the window's own handling of the close.
        QCOMPARE(loop_result([this] { window->close(); }), 0);
        QVERIFY(window->is_stopped());
    }

    void back_and_main_page_keys_leave_their_page() {
        // Qt delivers shortcuts to the active window only, so the key presses below would be lost
        // without this wait.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        const struct {
            QWidget* page;
            Qt::Key key;
        } leaving[] = {{window->comparePage, Qt::Key_B}, {window->syncPage, Qt::Key_M}};
        for (const auto& each : leaving) {
            window->widgetStackMain->setCurrentWidget(each.page);
            // A row to be cleared; the list owns it as its parent. Without it the count of 0 below
            // would prove nothing.
            new QTreeWidgetItem(window->compareListview, {"a.txt"});
            // A window starts with the flag set, so it is cleared here for the key to have
            // something to change.
            main_dialog_access::clear_stop_flag(*window);
            QTest::keyClick(window.get(), each.key, Qt::AltModifier);
            // A button's shortcut clicks it as an animated click, after its press has shown.
            QTRY_COMPARE(window->widgetStackMain->currentWidget(), window->mainPage);
            QCOMPARE(window->compareListview->topLevelItemCount(), 0);
            QVERIFY(window->is_stopped());
        }
    }

    void stop_back_main_page_and_exit_set_the_stop_flag() {
        QVERIFY(window->is_stopped());
        const std::function<void()> commands[] = {
            [this] { window->analyzeStopButton->click(); },
            [this] { window->compareBackButton->click(); },
            [this] { window->mainPageButton->click(); },
        };
        // Clearing before each command keeps one command's flag from passing for the next one's.
        for (const auto& command : commands) {
            main_dialog_access::clear_stop_flag(*window);
            QVERIFY(!window->is_stopped());
            command();
            QVERIFY(window->is_stopped());
        }
        main_dialog_access::clear_stop_flag(*window);
        new QTreeWidgetItem(window->compareListview, {"a.txt"});
        // The flag is checked again inside the loop, just before Exit, so it is Exit that sets it
        // and not the start of the loop.
        QCOMPARE(loop_result([this] {
                     QVERIFY(!window->is_stopped());
                     window->fileExitAction->trigger();
                 }),
                 0);
        QVERIFY(window->is_stopped());
        QCOMPARE(window->compareListview->topLevelItemCount(), 0);
    }

    void the_help_commands_open_their_pages() {
        bv::testing::modal_recorder seam;
        // Answers are used up in order, one for each page opened; script_done then confirms that
        // none is left over.
        seam.answer_open(true).answer_open(true);
        window->helpContentsAction->trigger();
        window->widgetStackMain->setCurrentWidget(window->comparePage);
        window->compareHelpButton->click();
        QVERIFY(seam.script_done());
        // Checked before the calls are indexed, as QCOMPARE leaves the function on a mismatch.
        QCOMPARE(seam.calls.size(), std::size_t(2));
        const QString help = QString::fromStdString(bv::gui::help::command());
        QCOMPARE(seam.calls[0].address, QUrl::fromLocalFile(help + "/page_overview.htm"));
        QCOMPARE(seam.calls[1].address, QUrl::fromLocalFile(help + "/page_compare.htm"));
    }

    void the_index_and_the_view_filter_change_nothing() {
        QVERIFY(!window->helpIndexAction->isEnabled());
        bv::testing::modal_recorder seam;  // with no script: any box or open fails the test
        window->widgetStackMain->setCurrentWidget(window->comparePage);
        new QTreeWidgetItem(window->compareListview, {"a.txt"});
        click_row(projects(), row_of(projects(), "Data"));
        // The baseline is taken after the page change and the click, so any later difference comes
        // from the commands under test.
        const QString shown = summary();
        window->helpIndexAction->trigger();
        for (const char* name : {"viewFilterAllButton", "viewFilterSingleButton", "viewFilterOrphanButton",
                                 "viewFilterEqualButton", "viewFilterNewerButton"}) {
            bv::testing::child<QPushButton>(*window, name)->click();
            QCOMPARE(window->widgetStackMain->currentWidget(), window->comparePage);
            QCOMPARE(window->compareListview->topLevelItemCount(), 1);
            QCOMPARE(summary(), shown);
            QVERIFY(!window->groupBox11->isVisible());
        }
        QVERIFY(seam.calls.empty());
    }

    void the_name_columns_share_what_the_others_leave_data() {
        QTest::addColumn<int>("list_width");
        QTest::addColumn<int>("scroll_bar");
        QTest::addColumn<int>("expected");
        // The four other columns add up to 400. Two names of 253 bring that to 906, so 94 of the
        // 1000 stay out of the share.
        QTest::newRow("1000 wide") << 1000 << 0 << 253;
        QTest::newRow("400 wide") << 400 << 0 << 39;
        // The bar's 17 come off before halving: 506 less 17 is 489, and half of that rounds down
        // to 244.
        QTest::newRow("1000 wide, scroll bar") << 1000 << 17 << 244;
        // At 400 the other columns already use the whole width. Here the bar raises the result,
        // from 39 to 47, where at 1000 it lowers it.
        QTest::newRow("400 wide, scroll bar") << 400 << 17 << 47;
    }
    void the_name_columns_share_what_the_others_leave() {
        QFETCH(int, list_width);
        QFETCH(int, scroll_bar);
        QFETCH(int, expected);
        QCOMPARE(bv::gui::compare_name_width(list_width, {70, 130, 80, 120}, scroll_bar), expected);
    }

    void a_resize_lays_out_the_compare_columns_by_the_rule() {
        QTreeWidget& list = *window->compareListview;
        window->widgetStackMain->setCurrentWidget(window->comparePage);
        // Resizes twice: the first brings the scroll bar to its expected state, the second lays
        // out the columns with that state settled. The widths depend on the bar, so measuring
        // after the first alone could catch a layout made before the bar changed.
        const auto check_after_resize = [&](QSize size, bool bar_expected) {
            window->resize(size);
            QTRY_COMPARE(list.verticalScrollBar()->isVisible(), bar_expected);
            window->resize(size + QSize(37, 11));
            QApplication::processEvents();
            const QScrollBar* bar = list.verticalScrollBar();
            QCOMPARE(bar->isVisible(), bar_expected);
            // The same four columns, in the order the rule takes them; 0 and 4 are the name
            // columns and 3 keeps a fixed width.
            const std::array<int, 4> measured{list.columnWidth(1), list.columnWidth(2), list.columnWidth(5),
                                              list.columnWidth(6)};
            // The list's full width includes the scroll bar, so the bar's width is passed
            // separately, and as 0 when it is not shown.
            const int rule =
                bv::gui::compare_name_width(list.width(), measured, bar_expected ? bar->width() : 0);
            QCOMPARE(list.columnWidth(3), 86);
            QCOMPARE(list.columnWidth(0), rule);
            QCOMPARE(list.columnWidth(4), rule);
        };
        check_after_resize(QSize(900, 600), false);
        // Enough rows to overflow the list's height, which brings the bar in for the second check.
        for (int i = 0; i < 200; ++i)
            new QTreeWidgetItem(&list, {"left name", "12/24/26 6:30 PM", "48 KB", "", "right name",
                                        "12/24/26 6:31 PM", "1.5 MB"});
        check_after_resize(QSize(1000, 650), true);
    }
};

QTEST_MAIN(main_dialog_test)
#include "main_dialog_test.moc"
