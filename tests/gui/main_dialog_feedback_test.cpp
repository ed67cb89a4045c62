// The main window's feedback of a synchronisation on real trees through the real event queue: the
// activity lines and statistics, the action and error rows, the progress bar, the completion box and
// the pause flag of real-time processing; and the effects of single events.
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "gui/events.hpp"
#include "gui/main_dialog.hpp"
#include "sync/filesystem/error_text.hpp"
#include "tests/gui/window_support.hpp"
#include "zidaded/queue.hpp"

namespace {

using bv::gui::main_dialog;
using bv::testing::feedback_access;
using bv::testing::folder_pair;
using bv::testing::mirror_project;
namespace events = bv::gui::events;
namespace fs = std::filesystem;

// In milliseconds, the form the QTRY macros take. It bounds the wait for a whole run, and a run
// that finishes sooner does not wait it out.
constexpr int run_timeout = 30'000;

// Also notes whether real-time processing was paused while each box showed.
class pause_recorder : public bv::testing::modal_recorder {
  public:
    std::vector<bool> paused;
    int show_box(const bv::gui::modal::box& request) override {
        paused.push_back(bv::instant::is_paused());
        return modal_recorder::show_box(request);
    }
};

// Texts of one column of the top-level rows, from top to bottom. Two columns read from the same
// tree share their indexes, so a position found in one finds the matching text in the other.
QStringList column(const QTreeWidget& tree, int index) {
    QStringList texts;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        texts << tree.topLevelItem(i)->text(index);
    return texts;
}

}  // namespace

// Qt Test runs the private slots that take no arguments, with init() before and cleanup() after
// each test or data row, so no window carries rows, progress or counts over to the next. A slot
// ending in _data fills the table for its namesake. The tests start runs or post events and then
// let the event loop turn until the recorder has seen the expected box, because the run has its
// own worker and reports to the window through events.
class main_dialog_feedback_test : public QObject {
    Q_OBJECT

    std::unique_ptr<main_dialog> window;

  private slots:
    void initTestCase() {
        // Windows come and go between tests. With Qt's default, closing the last one would ask the
        // application to quit.
        QApplication::setQuitOnLastWindowClosed(false);
        bv::testing::store_preferences({});
    }
    void init() {
        // The pause flag belongs to the process and not to the window, so a test that left it set
        // would otherwise change the start of the next.
        bv::instant::set_paused(false);
        bv::testing::store_preferences({});
        window = std::make_unique<main_dialog>();
    }
    void cleanup() { window.reset(); }

    // Runs one synchronisation and answers its completion box.
    void run_sync(const bv::sync::project::object& project, pause_recorder& boxes) {
        boxes.answer_box(0);
        // Counting from the present size lets one recorder serve several runs: the first waits for
        // one call, the second for two.
        const std::size_t before = boxes.calls.size();
        feedback_access::start_sync(*window, project);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.calls.size(), before + 1, run_timeout);
        // The box can be seen while the worker is still finishing, so the trees and the pause flag
        // are checked after it has ended.
        QVERIFY(feedback_access::sync_worker(*window).wait());
    }

    void a_synchronisation_shows_its_phases_rows_progress_and_end() {
        folder_pair trees;
        const fs::path second = trees.right().parent_path() / "second";
        fs::create_directories(second);
        // One left folder mirrored to two right folders gives two pairs in a single run, which is
        // what lets the test see statistics and progress start afresh for the second pair.
        const auto project = mirror_project(trees.left(), {trees.right(), second});
        folder_pair::write(trees.left(), "changed.txt", "old");
        folder_pair::write(trees.left(), "extra.txt");
        pause_recorder boxes;
        run_sync(project, boxes);
        QCOMPARE(fs::file_size(second / "changed.txt"), 3u);

        // The second run meets one case of each kind: new.txt to create, changed.txt to replace,
        // extra.txt to delete, and clash, a file on the left where the right holds a folder with
        // content.
        folder_pair::write(trees.left(), "new.txt", "new");
        folder_pair::write(trees.left(), "changed.txt", "changed text");
        // An hour ahead of the copy makes the left file clearly the newer one, however coarse the
        // time stamps of the file system are.
        fs::last_write_time(trees.left() / "changed.txt",
                            fs::last_write_time(trees.right() / "changed.txt") + std::chrono::hours(1));
        fs::remove(trees.left() / "extra.txt");
        folder_pair::write(trees.left(), "clash", "a file");
        folder_pair::write(trees.right(), "clash/inside.txt");
        std::vector<int> values;
        QProgressBar* bar = window->syncProgressBar;
        // Connected after the first run, so the values collected are those of the second run
        // alone.
        connect(bar, &QProgressBar::valueChanged, this, [&](int value) { values.push_back(value); });
        run_sync(project, boxes);

        // The first run went through; the second left "clash" unsynchronised on both pairs.
        QCOMPARE(boxes.calls.front().text, QString("Folder(s) synchronization was completed!"));
        QCOMPARE(boxes.calls.front().icon, bv::gui::modal::icon::information);
        const auto& box = boxes.calls.back();
        QCOMPARE(box.title, QString("Zarnwell"));
        QCOMPARE(box.icon, bv::gui::modal::icon::warning);
        QCOMPARE(box.text,
                 QString("The synchronization ended with 2 errors.\n\nThe Errors View of the sync page "
                         "lists what went wrong."));
        QCOMPARE(box.parent, window.get());
        // Processing is still paused while either completion box is open, and it is running again
        // once the run is over.
        QCOMPARE(boxes.paused, std::vector<bool>({true, true}));
        QVERIFY(!bv::instant::is_paused());

        const QString activities = window->syncActivityList->toPlainText();
        for (const char* line :
             {"] - Reading directory structures...", "] - Analyzing...", "] - Synchronization started...",
              "] - Synchronization complete...", "] - Writing history information...", "] - done."})
            QVERIFY2(activities.contains(line), line);
        // Two runs of two pairs give four blocks, as the list keeps the text of the earlier run.
        // The replaced and deleted counts below come to 2 because those actions happened in the
        // second run, once per pair.
        QCOMPARE(activities.count("----------------- Statistics -----------------"), 4);
        QCOMPARE(activities.count("----------------------------------------------\n"), 4);
        QCOMPARE(activities.count("Files Replaced:\t1 files.\n"), 2);
        QCOMPARE(activities.count("Files Deleted:\t1 files.\n"), 2);

        const QStringList actions = column(*window->syncActivityViewList, 1);
        for (const char* action : {"Created", "Replaced", "Removed"})
            QVERIFY2(actions.contains(action), action);
        const QTreeWidget& rows = *window->syncActivityViewList;
        // Column 0 holds the location and column 2 the path. A failed entry must not also stand
        // among the actions done, so clash may have no row for the right folder; a row for another
        // location is accepted.
        for (int i = 0; i < rows.topLevelItemCount(); ++i)
            QVERIFY(rows.topLevelItem(i)->text(2) != "clash" ||
                    rows.topLevelItem(i)->text(0) != QString::fromStdString(trees.right().string()));
        const QStringList failed = column(*window->syncErrorViewList, 0);
        QCOMPARE(failed.count("clash"), 1);
        const QString failure = column(*window->syncErrorViewList, 1)[int(failed.indexOf("clash"))];
        // Being longer than the longest expected prefix shows that a reason follows it and that
        // the message does not end at the colon.
        QVERIFY2(failure.startsWith("Failed to ") && failure.size() > QString("Failed to replace: ").size(),
                 qPrintable(failure));

        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(values.back(), 100);
        // The search skips the first value, which may itself be the 0 of the run's start. A later
        // 0 after a positive value, as in 0, 50, 100, 0, 50, 100, shows the bar starting again for
        // the second pair.
        const auto restart = std::find(values.begin() + 1, values.end(), 0);
        QVERIFY(restart != values.end() && *(restart - 1) > 0);
        QCOMPARE(window->syncFilenameProgress->text(), QString("..."));
        // "changed text" has 12 characters against the 3 of "old", so the size alone tells the new
        // content from the old.
        QCOMPARE(fs::file_size(second / "changed.txt"), 12u);
        QVERIFY(!fs::exists(second / "extra.txt"));
    }

    // Two copies below one long folder: each row must show enough of its folder to tell them apart.
    void the_counts_stand_in_one_column_and_each_location_shows_its_end() {
        folder_pair trees;
        const fs::path shared = trees.right().parent_path() / "a rather long shared folder for the backups";
        const fs::path one = shared / "copy one", two = shared / "copy two";
        fs::create_directories(one);
        fs::create_directories(two);
        folder_pair::write(trees.left(), "note.txt");
        // The size is fixed because the column width, and with it the elided text compared below,
        // depends on it.
        window->resize(801, 548);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->widgetStackMain->setCurrentWidget(window->syncPage);
        pause_recorder boxes;
        run_sync(mirror_project(trees.left(), {one, two}), boxes);

        QTextDocument& text = *window->syncActivityList->document();
        std::vector<qreal> counts_at;
        for (QTextBlock line = text.begin(); line.isValid(); line = line.next()) {
            const int tab = int(line.text().indexOf('\t'));
            if (tab < 0)
                continue;
            // The call is made for its effect: the document lays out its blocks lazily, and a
            // block not yet laid out has no line to ask for a position.
            text.documentLayout()->blockBoundingRect(line);
            // The position just after the tab is where the count begins. A label reaching past the
            // tab stop would push its count to the next stop, and the comparison below would fail.
            counts_at.push_back(line.layout()->lineForTextPosition(tab + 1).cursorToX(tab + 1));
        }
        QCOMPARE(counts_at.size(), 12u);  // six lines for each of the two pairs
        QVERIFY(std::all_of(counts_at.begin(), counts_at.end(), [&](qreal x) { return x == counts_at[0]; }));

        window->syncStat->setCurrentIndex(1);
        const QTreeWidget& rows = *window->syncActivityViewList;
        QCOMPARE(rows.textElideMode(), Qt::ElideMiddle);
        const int width = rows.columnWidth(0) - 12;  // less the cell's margins
        // Equal texts fall together in the set, so a size of 2 proves that the rows can be told
        // apart as drawn. Eliding at the right could leave both with the same shared beginning;
        // eliding in the middle keeps "copy one" and "copy two".
        QSet<QString> shown;
        for (int i = 0; i < rows.topLevelItemCount(); ++i) {
            const QTreeWidgetItem& row = *rows.topLevelItem(i);
            QCOMPARE(row.toolTip(0), row.text(0));
            shown << rows.fontMetrics().elidedText(row.text(0), Qt::ElideMiddle, width);
        }
        QCOMPARE(rows.topLevelItemCount(), 2);
        QCOMPARE(shown.size(), 2);
    }

    void faults_of_the_run_are_rows_of_the_errors_view_and_make_the_end_a_warning_data() {
        QTest::addColumn<bool>("clash");
        QTest::addColumn<QString>("text");
        const QString pointer = "\n\nThe Errors View of the sync page lists what went wrong.";
        // The + binds tighter than <<, so the sentence and the pointer are joined before they
        // enter the row as one text.
        QTest::newRow("faults only") << false
                                     << "The synchronization ended, but not all of it could be done." +
                                            pointer;
        QTest::newRow("faults and failed entries")
            << true << "The synchronization ended with 2 errors, and not all of it could be done." + pointer;
    }
    // A pre-sync command that fails and a log folder that is a file: the run goes on, and the person
    // is told at its end.
    void faults_of_the_run_are_rows_of_the_errors_view_and_make_the_end_a_warning() {
        QFETCH(bool, clash);
        QFETCH(QString, text);
        folder_pair trees;
        folder_pair::write(trees.left(), "a.txt");
        if (clash) {
            folder_pair::write(trees.left(), "clash", "a file");
            folder_pair::write(trees.right(), "clash/inside.txt");
        }
        bv::sync::preferences::object preferences;
        preferences.log_mode = 1;
        // The folder named here is the file a.txt, so a log path below it cannot be opened, while
        // a.txt itself can still be synchronised.
        preferences.log_folder = (trees.left() / "a.txt").string();
        preferences.pre_sync = true;
        // The shell ends with status 3, and a status other than zero counts as a failed command.
        preferences.pre_sync_commands = {"exit 3"};
        bv::testing::store_preferences(preferences);
        bv::testing::store_project(mirror_project(trees.left(), {trees.right()}));
        // The window made by init() predates these preferences and this project, so a new one is
        // needed to start with them. The old window is destroyed after the new one has been built.
        window = std::make_unique<main_dialog>();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        pause_recorder boxes;
        // Two boxes come up on this way through the button, one before the completion box, and
        // each needs its answer in advance. Starting the run directly, as run_sync does, brings up
        // the completion box alone.
        boxes.answer_box(0).answer_box(0);
        bv::testing::click_row(*window->projectListview,
                               bv::testing::row_of(*window->projectListview, "Run"));
        QTest::mouseClick(window->projectSynchronizeButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.calls.size(), std::size_t(2), run_timeout);
        QVERIFY(feedback_access::sync_worker(*window).wait());

        const auto& box = boxes.calls.back();
        QCOMPARE(box.title, QString("Zarnwell"));
        QCOMPARE(box.icon, bv::gui::modal::icon::warning);
        QCOMPARE(box.text, text);
        const QString log_file = QString::fromStdString(preferences.log_folder + "/zarn." +
                                                        bv::core::application::profile() + ".log");
        const QStringList objects = column(*window->syncErrorViewList, 0);
        const QStringList errors = column(*window->syncErrorViewList, 1);
        // In the order they happened: the command before the entries, the log file after them.
        QCOMPARE(objects.size(), clash ? 4 : 2);
        QCOMPARE(objects.front(), QString("exit 3"));
        QCOMPARE(errors.front(), QString("The pre-sync command failed or could not be started: exit 3"));
        QCOMPARE(objects.back(), log_file);
        QCOMPARE(errors.back(), "The log file " + log_file + " could not be written: Not a directory");
        QVERIFY(fs::exists(trees.right() / "a.txt"));
        bv::sync::project::object stored;
        bv::core::application::project_store(bv::core::application::profile()).load("Run", stored);
        // The time of the run is stored with the project although the run had faults.
        QVERIFY(stored.last_sync > 0);
        QVERIFY(!bv::instant::is_paused());
    }

    // The rows cross the user's choice with the outcome of the second pair, since a run that
    // breaks off must restore the flag just as a complete one does.
    void the_pause_flag_ends_as_the_user_chose_data() {
        QTest::addColumn<bool>("user_paused");
        QTest::addColumn<bool>("second_fails");
        QTest::newRow("running") << false << false;
        QTest::newRow("paused") << true << false;
        QTest::newRow("running, second pair fails") << false << true;
        QTest::newRow("paused, second pair fails") << true << true;
    }
    void the_pause_flag_ends_as_the_user_chose() {
        QFETCH(bool, user_paused);
        QFETCH(bool, second_fails);
        folder_pair trees;
        folder_pair::write(trees.left(), "a.txt");
        // A plain file in the place of the second folder makes that pair fail after the first has
        // been done.
        const fs::path second = trees.right().parent_path() / (second_fails ? "plain_file" : "second");
        if (second_fails)
            folder_pair::write(trees.right().parent_path(), "plain_file");
        else
            fs::create_directories(second);
        // Both actions and the flag are set to agree, as they stand after a choice by the user:
        // when paused, Pause is disabled, Resume enabled and the flag true.
        window->actionPause->setEnabled(!user_paused);
        window->actionResume->setEnabled(user_paused);
        bv::instant::set_paused(user_paused);

        pause_recorder boxes;
        boxes.answer_box(0);
        feedback_access::start_sync(*window, mirror_project(trees.left(), {trees.right(), second}));
        QTRY_COMPARE_WITH_TIMEOUT(boxes.calls.size(), std::size_t(1), run_timeout);
        QVERIFY(feedback_access::sync_worker(*window).wait());
        QCOMPARE(boxes.calls.front().title, QString(second_fails ? "Error" : "Zarnwell"));
        QCOMPARE(boxes.paused, std::vector<bool>{true});
        // The run pauses processing for itself, so the end must bring back the user's state and
        // not simply resume.
        QCOMPARE(bv::instant::is_paused(), user_paused);
        // The first pair's copy stays in place even when the second pair fails.
        QVERIFY(fs::exists(trees.right() / "a.txt"));
    }

    void a_network_path_with_slashes_is_an_error_others_a_question_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("asked");
        QTest::newRow("//srv/share") << "//srv/share" << false;
        QTest::newRow("/mnt/x") << "/mnt/x" << true;
        // Written out this is \\srv\share. Two leading backslashes do not count as a network path
        // here, so the question is asked as for a local folder.
        QTest::newRow("\\\\srv\\share") << "\\\\srv\\share" << true;
    }
    void a_network_path_with_slashes_is_an_error_others_a_question() {
        QFETCH(QString, path);
        QFETCH(bool, asked);
        bv::testing::modal_recorder boxes;
        boxes.answer_box(asked ? 0 : 0);
        // Starting from the opposite of the expected result makes the check fail if no answer is
        // ever assigned.
        bool answer = !asked;
        // The call waits for the answer to a box, and the box needs the event loop of this thread.
        // Asking from a second thread leaves this one free to turn the loop in QTRY_COMPARE.
        std::thread worker([&] { answer = window->on_question(path.toStdString()); });
        QTRY_COMPARE(boxes.calls.size(), std::size_t(1));
        // Joining first makes it certain that the answer has been written before it is read.
        worker.join();
        QCOMPARE(answer, asked);
        const auto& box = boxes.calls.front();
        if (asked) {
            QCOMPARE(box.title, QString("Question"));
            QCOMPARE(box.text,
                     "The specified folder does not exist:\n" + path + "\n\nWould you like me to create it?");
        } else {
            QCOMPARE(box.title, QString("Error"));
            QCOMPARE(box.icon, bv::gui::modal::icon::critical);
            QCOMPARE(box.text, QString("The network path specified does not exist!"));
        }
    }

    void a_phase_line_is_written_for_the_phases_1_to_15() {
        // The range goes one past both ends: 0 and 16 must write nothing. Phase n then stands at
        // index n - 1, so lines[4] is phase 5 and lines[14] phase 15.
        for (int phase = 0; phase <= 16; ++phase)
            window->append_activity(phase);
        const QStringList lines = window->syncActivityList->toPlainText().split('\n');
        QCOMPARE(lines.size(), 15);
        QVERIFY(lines[4].startsWith('['));
        QVERIFY(lines[4].endsWith("] - Performing backup..."));
        QVERIFY(lines[0].endsWith("] - done."));
        QVERIFY(lines[14].endsWith("] - Writing history information..."));
    }

    void an_element_report_shows_its_path_elided_and_one_row() {
        std::string path(84, 'x');
        // Running through the alphabet gives neighbouring positions different letters, so a cut in
        // the wrong place would show in the comparison.
        for (int i = 0; i < 84; ++i)
            path[i] = char('a' + i % 26);
        bv::sync::module::progress_info info;
        info.path = path;
        info.location = "/right";
        info.action = info.created;
        // Executed directly and not posted, so the effects can be checked at once without turning
        // the event loop.
        events::on_sync_progress_event(window.get(), info).execute();
        // Of the 84 characters the four at 16 to 19, "qrst", give way to three dots, which leaves
        // 16 + 3 + 64 = 83.
        QCOMPARE(window->syncFilenameProgress->text().toStdString(),
                 path.substr(0, 16) + "..." + path.substr(20));
        // A report without an action adds no row to either view, and the failed removal after it
        // adds one to the errors alone.
        info.action = info.none;
        events::on_sync_progress_event(window.get(), info).execute();
        info.action = info.removed;
        info.error = 2;
        events::on_sync_progress_event(window.get(), info).execute();
        QCOMPARE(column(*window->syncActivityViewList, 1), QStringList{"Created"});
        QCOMPARE(column(*window->syncActivityViewList, 0), QStringList{"/right"});
        QCOMPARE(
            column(*window->syncErrorViewList, 1),
            QStringList{"Failed to remove: " + QString::fromStdString(bv::sync::filesystem::error_text(2))});
        // All three reports move the bar by one step, including the one without an action and the
        // one that failed.
        QCOMPARE(window->syncProgressBar->value(), window->syncProgressBar->minimum() + 3);
    }

    void an_event_of_another_kind_changes_nothing_and_rows_keep_their_copies() {
        window->widgetStackMain->setCurrentWidget(window->syncPage);
        // 1000 is QEvent::User, the first number free for applications, so the window has to
        // recognise its own events by more than being in the user range.
        QEvent other(QEvent::Type(1000));
        QCoreApplication::sendEvent(window.get(), &other);
        QCOMPARE(window->widgetStackMain->currentWidget(), window->syncPage);

        std::vector<bv::sync::element> list(1);
        list[0].relative_path = "kept.txt";
        list[0].name = "kept.txt";
        list[0].state = bv::sync::element::equal;
        auto* queued = new events::on_insert_item_compare_event(window->compareListview, list[0]);
        // The queue takes ownership of the event and deletes it after delivery, so the pointer
        // must not be used from here on.
        QCoreApplication::postEvent(window.get(), queued);
        // The element is destroyed while the event still waits in the queue. The row can show the
        // right name only if the event took its own copy.
        list.clear();
        QTRY_COMPARE(window->compareListview->topLevelItemCount(), 1);
        QCOMPARE(window->compareListview->topLevelItem(0)->text(0), QString("kept.txt"));
    }
};

// Supplies main() with a QApplication, which widgets need. The moc output is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(main_dialog_feedback_test)
#include "main_dialog_feedback_test.moc"
