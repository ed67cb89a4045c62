// The workers on real trees, with every value handed between the threads through a lock of the
// test's own: a compare on a real main window whose posting goes into a test queue, a stopped
// compare, a synchronisation reported to a recording callback object, failures in either worker,
// and a window destroyed while its worker asks or runs. Not run under ThreadSanitizer: the toolkit's own
// pooled threads, which the sanitizer cannot see through, race there with none of our code involved.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "core/exception.hpp"
#include "gui/events.hpp"
#include "gui/image_cache.hpp"
#include "gui/main_dialog.hpp"
#include "gui/question.hpp"
#include "gui/sync_thread.hpp"
#include "sync/templates.hpp"
#include "tests/gui/event_queue.hpp"
#include "tests/gui/window_support.hpp"

namespace {

using bv::gui::main_dialog;
using bv::testing::event_queue;
using bv::testing::feedback_access;
using bv::testing::folder_pair;
using bv::testing::main_dialog_access;
using bv::testing::mirror_project;
namespace events = bv::gui::events;
namespace fs = std::filesystem;

// Every signal of the engine but abort_query, which keeps the engine's own slot.
std::size_t worker_slots(bv::sync::module& engine) {
    // The 1 taken off is the engine's own abort slot, so an engine with nothing else connected
    // gives 0. The sum is unsigned: if that slot were gone and one other slot were left over, it
    // would also come to 0, which is why the compare test checks abort_query by itself as well.
    return engine.abort_query.num_slots() - 1 + engine.missing_folder_query.num_slots() +
           engine.directory_search.num_slots() + engine.left_file_found.num_slots() +
           engine.left_folder_found.num_slots() + engine.right_file_found.num_slots() +
           engine.right_folder_found.num_slots() + engine.generate_list.num_slots() +
           engine.begin_compare.num_slots() + engine.element_compared.num_slots() +
           engine.end_analyze.num_slots() + engine.begin_sync.num_slots() + engine.sync_progress.num_slots() +
           engine.sync_stats.num_slots() + engine.end_sync.num_slots();
}

// The engine's own message for a run over these folders.
std::string engine_message(const bv::sync::project::object& project, bool sync) {
    // A fresh engine with no slots of ours runs in the calling thread, so the text is what the
    // engine itself throws. Callers can then expect that text from a worker without spelling it
    // out.
    bv::sync::module engine;
    engine.set_project(project);
    engine.set_template(bv::sync::template_::mirror());
    try {
        sync ? engine.sync() : engine.analyze();
    } catch (const bv::core::exception& error) {
        return error.message();
    }
    // Stands for a run that ended normally. The caller checks against it, so that a layout which
    // does not fail cannot pass for an expected message.
    return "no failure";
}

// Counts each operation under a mutex; answers every question Yes, or throws from the search.
class recording_callbacks : public bv::gui::sync_dialog {
  public:
    // Read in the worker's thread without the lock, so it has to be set before the worker starts.
    bool throw_at_search = false;

    // Looks the name up with find, because operator[] would insert a zero entry and kinds() would
    // then count an operation that was not called. A name not seen so far gives 0.
    int count(const std::string& name) const {
        std::lock_guard<std::mutex> held(lock_);
        const auto found = counts_.find(name);
        return found == counts_.end() ? 0 : found->second;
    }
    // Returns a copy made under the lock, so the caller holds no reference to a string the worker
    // may still assign.
    std::string error() const {
        std::lock_guard<std::mutex> held(lock_);
        return error_;
    }
    // The number of different operations called so far; repeated calls of one operation add
    // nothing.
    std::size_t kinds() const {
        std::lock_guard<std::mutex> held(lock_);
        return counts_.size();
    }

    bool on_abort_query() const override {
        note("on_abort_query");
        return false;
    }
    bool on_question(const std::string&) override {
        note("on_question");
        return true;
    }
    // The call is noted before the throw, so the failing call is counted too. The exception is a
    // std::runtime_error, a type the engine does not use for its own messages.
    void on_directory_search() override {
        note("on_directory_search");
        if (throw_at_search)
            throw std::runtime_error("from the callback");
    }
    void on_left_file_found() override { note("on_left_file_found"); }
    void on_right_file_found() override { note("on_right_file_found"); }
    void on_left_folder_found() override { note("on_left_folder_found"); }
    void on_right_folder_found() override { note("on_right_folder_found"); }
    void on_generate_list() override { note("on_generate_list"); }
    void on_begin_compare(const unsigned&) override { note("on_begin_compare"); }
    void on_end_analyze_compare() override { note("on_end_analyze_compare"); }
    void on_insert_item_compare(const bv::sync::element&) override { note("on_insert_item_compare"); }
    void on_begin_sync(const unsigned&) override { note("on_begin_sync"); }
    void on_stats_sync(const bv::sync::stats::object&) override { note("on_stats_sync"); }
    void on_end_sync() override { note("on_end_sync"); }
    void on_end_analyze_sync() override { note("on_end_analyze_sync"); }
    void on_sync_progress(const bv::sync::module::progress_info&) override { note("on_sync_progress"); }
    // note() takes and releases the lock before it is taken here. The mutex is not recursive, so
    // noting while holding it would hang. Between the two steps the count is already up and the
    // text still old, so tests read them after the worker has ended.
    void on_error(std::string message) override {
        note("on_error");
        std::lock_guard<std::mutex> held(lock_);
        error_ = message;
    }

  private:
    // Const because on_abort_query is const, hence the mutable lock and map. operator[] starts a
    // new name at 0, so its first call leaves 1.
    void note(const std::string& name) const {
        std::lock_guard<std::mutex> held(lock_);
        ++counts_[name];
    }
    mutable std::mutex lock_;
    mutable std::map<std::string, int> counts_;
    std::string error_;
};

// 31 before a step's first icon, 30 current, 32 done.
int step_state(const QLabel* step) {
    // Copies of a pixmap share its cache key, so this compares which cached icon the label was
    // given and not the pixels.
    const qint64 key = step->pixmap().cacheKey();
    if (key == bv::gui::image_cache.pixmap(30).cacheKey())
        return 30;
    if (key == bv::gui::image_cache.pixmap(32).cacheKey())
        return 32;
    // Whatever is neither of the two icons counts as not begun, a label without a pixmap included.
    return 31;
}

// The error message of a queued error event, shown through a recorder.
QString error_shown(std::unique_ptr<QEvent> event) {
    // A null event also gives a null cast, so a caller whose queue held no event gets the text
    // below and a failed comparison instead of a crash.
    auto* error = dynamic_cast<events::on_error_event*>(event.get());
    if (!error)
        return "no error event";
    // The recorder and its answer must be in place before execute, which opens the box; otherwise
    // the test would wait for a user.
    bv::testing::modal_recorder boxes;
    boxes.answer_box(0);
    error->execute();
    return boxes.calls.front().title + ": " + boxes.calls.front().text;
}

}  // namespace

// Gives each test, and each data row, its own queue and its own real window whose worker events go
// into that queue. An event thus takes effect only when the test executes it, which lets a test
// stop at a chosen event, keep it, or drop it.
class feedback_concurrency_test : public QObject {
    Q_OBJECT

    std::unique_ptr<main_dialog> window;
    // The window posts into this queue, so it must outlive the window. Members are destroyed in
    // reverse order, which would take the queue first, so cleanup resets both by hand.
    std::unique_ptr<event_queue> queue;

    // Runs the queue's events until the page shows.
    bool run_compare(QWidget* page) {
        // Starts nothing itself: the compare must already be running, and the page is the sign
        // that its last needed event was executed.
        return queue->run_until([&] { return window->widgetStackMain->currentWidget() == page; });
    }

  private slots:
    // Windows come and go between the tests, and closing the last one would otherwise ask the
    // application to quit. The preferences are stored before the first window is made.
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        bv::testing::store_preferences({});
    }
    // The queue comes first because its poster is handed to the window, and the poster is replaced
    // before a test can start a worker, so no event takes the normal way.
    void init() {
        queue = std::make_unique<event_queue>();
        window = std::make_unique<main_dialog>();
        feedback_access::replace_post(*window, queue->poster());
        window->widgetStackMain->setCurrentWidget(window->analyzePage);
    }
    // The window goes first: a worker it still has may post into the queue until the window is
    // gone.
    void cleanup() {
        window.reset();
        queue.reset();
    }

    // Runs the same compare twice in one window, to show that the first run leaves nothing
    // connected or counted that changes the second. The names on the two sides differ, so 450 left
    // and 550 right files give 1000 rows.
    void a_compare_shows_its_steps_counts_progress_and_rows() {
        folder_pair trees;
        // 450 passes 200 and 400 and ends between two updates of the label, so the checks at the
        // end can tell a label updated in steps of 200 from one updated for each file.
        for (int i = 0; i < 450; ++i)
            folder_pair::write(trees.left(), "l" + std::to_string(i));
        for (int i = 0; i < 550; ++i)
            folder_pair::write(trees.right(), "r" + std::to_string(i));
        const auto project = mirror_project(trees.left(), {trees.right()});
        QLabel* steps[] = {window->analyzeStep_Reading, window->analyzeStep_Generating,
                           window->analyzeStep_Comparing, window->analyzeStep_Displaying};
        std::vector<std::vector<int>> seen;
        QStringList left_counts;
        std::vector<int> values;
        connect(window->analyzerProgressBar, &QProgressBar::valueChanged, this,
                [&](int value) { values.push_back(value); });
        // With 1000 elements the bar is expected to move in steps of 10: 10, 20, and so on to
        // 1000, a hundred values.
        std::vector<int> expected_values;
        for (int value = 10; value <= 1000; value += 10)
            expected_values.push_back(value);

        for (int run = 0; run < 2; ++run) {
            // The second run must start from the same state. With the compare page still current,
            // the wait below could be over at once, and rows left from the first run would spoil
            // the count of 1000.
            values.clear();
            window->compareListview->clear();
            window->widgetStackMain->setCurrentWidget(window->analyzePage);
            feedback_access::start_compare(*window, project);
            // The condition doubles as a sampler: whenever it is evaluated it notes the four icons
            // and the left count, if they differ from the last ones noted. States that last for
            // several events are therefore stored once.
            QVERIFY(queue->run_until([&] {
                std::vector<int> now;
                for (QLabel* step : steps)
                    now.push_back(step_state(step));
                if (seen.empty() || seen.back() != now)
                    seen.push_back(now);
                const QString text = window->LabelLeftFilesNo->text();
                if (left_counts.isEmpty() || left_counts.back() != text)
                    left_counts << text;
                return window->widgetStackMain->currentWidget() == window->comparePage;
            }));
            // The page can show before the thread has fully ended. Waiting for it means that the
            // engine's slots are read below with no worker touching them.
            QVERIFY(feedback_access::compare_worker(*window).wait());
            QCOMPARE(window->compareListview->topLevelItemCount(), 1000);
            // Setting the bar back to its start reports 0, for example when the second run comes
            // down from 1000. Those are no progress, so they are dropped before comparing.
            values.erase(std::remove(values.begin(), values.end(), 0), values.end());
            QCOMPARE(values, expected_values);
            QCOMPARE(worker_slots(main_dialog_access::engine(*window)), std::size_t(0));
            QCOMPARE(main_dialog_access::engine(*window).abort_query.num_slots(), std::size_t(1));
        }
        // One row for each stage, in the order reading, generating, comparing, displaying. In {32,
        // 30, 31, 31} reading is done and generating is current. The five rows belong to the first
        // run; what follows them in the record is left unchecked.
        const std::vector<std::vector<int>> order = {
            {31, 31, 31, 31}, {30, 31, 31, 31}, {32, 30, 31, 31}, {32, 32, 30, 31}, {32, 32, 32, 30}};
        QCOMPARE(std::vector<std::vector<int>>(seen.begin(), seen.begin() + 5), order);
        QVERIFY(left_counts.contains("200") && left_counts.contains("400"));
        QVERIFY(!left_counts.contains("199") && !left_counts.contains("450"));
        QVERIFY(left_counts.indexOf("200") < left_counts.indexOf("400"));
    }

    // Uses the question about a missing folder as a fixed point: while it is unanswered the worker
    // waits, so the stop request lands at a known place in the run.
    void a_stopped_compare_returns_to_the_main_page_after_its_worker() {
        folder_pair trees;
        for (int i = 0; i < 450; ++i)
            folder_pair::write(trees.left(), "l" + std::to_string(i));
        const fs::path missing = trees.right().parent_path() / "missing";
        bv::testing::modal_recorder boxes;
        boxes.answer_box(0);
        feedback_access::start_compare(*window, mirror_project(trees.left(), {missing}));
        // Events are taken one by one instead of through run_until, because the test has to
        // recognise the question before it is executed.
        for (bool asked = false; !asked;) {
            std::unique_ptr<QEvent> event = queue->take();
            QVERIFY(event);
            asked = dynamic_cast<events::on_question_event*>(event.get()) != nullptr;
            // The click comes before the question is executed. Once answered, the worker runs on,
            // and a later click might find the compare already finished.
            if (asked)
                window->analyzeStopButton->click();
            static_cast<events::custom_event*>(event.get())->execute();
            queue->done();
        }
        QVERIFY(run_compare(window->mainPage));
        // Checked without a wait: when the main page shows, the worker must already have ended.
        QVERIFY(feedback_access::compare_worker(*window).isFinished());
        // The folder exists, so the question was answered Yes and the run went on past it; the row
        // count below 450 shows that it was then cut short.
        QVERIFY(fs::is_directory(missing));
        QCOMPARE_LT(window->compareListview->topLevelItemCount(), 450);
        QCOMPARE(worker_slots(main_dialog_access::engine(*window)), std::size_t(0));
    }

    // Uses no window, just the worker with an engine and the recorder. The trees are chosen so
    // that each side has a folder and a file of its own, and one right folder is missing, which
    // brings up the question.
    void a_synchronisation_reports_every_connected_operation() {
        folder_pair trees;
        folder_pair::write(trees.left(), "sub/f.txt");
        folder_pair::write(trees.right(), "rsub/g.txt");
        const fs::path second = trees.right().parent_path() / "second";
        bv::sync::module engine;
        engine.set_project(mirror_project(trees.left(), {trees.right(), second}));
        engine.set_template(bv::sync::template_::mirror());
        recording_callbacks calls;
        // Declared after the engine and the recorder, so it is destroyed before them; it is given
        // plain pointers to both. They are set before start, since the thread uses them from then
        // on.
        bv::gui::sync_thread worker;
        worker.engine = &engine;
        worker.callbacks = &calls;
        worker.start(QThread::InheritPriority);
        QVERIFY(worker.wait(60'000));
        for (const char* name : {"on_abort_query", "on_question", "on_directory_search", "on_left_file_found",
                                 "on_left_folder_found", "on_right_file_found", "on_right_folder_found",
                                 "on_begin_compare", "on_generate_list", "on_end_analyze_sync",
                                 "on_begin_sync", "on_sync_progress", "on_stats_sync", "on_end_sync"})
            QVERIFY2(calls.count(name) > 0, name);
        // The loop above found 14 names and there are 14 kinds, so nothing else was called: no
        // error, no inserted row and no end of a compare.
        QCOMPARE(calls.kinds(), std::size_t(14));
        // One report for each of the two right folders, but a single end for the whole run.
        QCOMPARE(calls.count("on_stats_sync"), 2);
        QCOMPARE(calls.count("on_end_sync"), 1);
        QCOMPARE(worker_slots(engine), std::size_t(0));
        QVERIFY(fs::exists(trees.right() / "sub/f.txt"));
        QVERIFY(fs::exists(second / "sub/f.txt"));
    }

    // The rows cross the kind of worker with the kind of failure: one thrown by the engine, whose
    // message is expected word for word, and one from our own callback, which is expected as a
    // general text.
    void a_failed_run_reports_only_its_error_data() {
        QTest::addColumn<bool>("compare");
        QTest::addColumn<bool>("callback_throws");
        QTest::newRow("compare, right base a file") << true << false;
        QTest::newRow("compare, callback throws") << true << true;
        QTest::newRow("sync, right base a file") << false << false;
        QTest::newRow("sync, callback throws") << false << true;
    }
    void a_failed_run_reports_only_its_error() {
        QFETCH(bool, compare);
        QFETCH(bool, callback_throws);
        folder_pair trees;
        folder_pair::write(trees.left(), "a.txt");
        // For the engine's failure the right base is a plain file named "plain" where a folder is
        // needed; for the callback's failure the trees are in order.
        const fs::path right = callback_throws ? trees.right() : trees.right().parent_path() / "plain";
        if (!callback_throws)
            folder_pair::write(right.parent_path(), "plain");
        const auto project = mirror_project(trees.left(), {right});
        const std::string expected = callback_throws ? "Critical error!" : engine_message(project, !compare);
        // Makes sure the layout really fails, before the worker's message is compared with it.
        QVERIFY(expected != "no failure");

        if (compare) {
            // Posting happens in the worker, so a poster that throws stands for a callback that
            // throws. It does so once: the error event has to pass through the same poster
            // afterwards.
            bool thrown = false;
            auto post = queue->poster();
            feedback_access::replace_post(*window, [&, post](QObject* receiver, QEvent* event) {
                if (callback_throws && !thrown) {
                    thrown = true;
                    // A posted event belongs to the poster. This one is not handed on, so it is
                    // deleted here before the throw.
                    delete event;
                    throw std::runtime_error("from the callback");
                }
                post(receiver, event);
            });
            feedback_access::start_compare(*window, project);
            QVERIFY(feedback_access::compare_worker(*window).wait(60'000));
            // The events are looked at but not executed, and the last one is kept. The error must
            // come last, with no normal or aborted end before it.
            std::unique_ptr<QEvent> last;
            while (!queue->empty()) {
                last = queue->take();
                queue->done();
                QVERIFY(!dynamic_cast<events::on_end_analyze_compare_event*>(last.get()));
                QVERIFY(!dynamic_cast<events::on_abort_compare_event*>(last.get()));
            }
            QCOMPARE(error_shown(std::move(last)), "Error: " + QString::fromStdString(expected));
            QCOMPARE(worker_slots(main_dialog_access::engine(*window)), std::size_t(0));
        } else {
            bv::sync::module engine;
            engine.set_project(project);
            engine.set_template(bv::sync::template_::mirror());
            recording_callbacks calls;
            calls.throw_at_search = callback_throws;
            bv::gui::sync_thread worker;
            worker.engine = &engine;
            worker.callbacks = &calls;
            worker.start(QThread::InheritPriority);
            QVERIFY(worker.wait(60'000));
            QCOMPARE(calls.error(), expected);
            // Exactly one error and neither of the two ends: a failed run must not also be
            // reported as finished.
            QCOMPARE(calls.count("on_error"), 1);
            QCOMPARE(calls.count("on_end_sync"), 0);
            QCOMPARE(calls.count("on_end_analyze_sync"), 0);
            QCOMPARE(worker_slots(engine), std::size_t(0));
        }
    }

    // Keeps the question unexecuted, so the worker is still waiting for its answer when the window
    // goes. The destructor must release that wait, or reset() would not return.
    void a_window_destroyed_while_its_question_waits_returns() {
        folder_pair trees;
        folder_pair::write(trees.left(), "a.txt");
        const fs::path missing = trees.right().parent_path() / "missing";
        feedback_access::start_sync(*window, mirror_project(trees.left(), {missing}));
        std::unique_ptr<QEvent> question;
        // Events before the question are dropped without being executed; the question itself moves
        // out of the loop and outlives the window.
        while (!question) {
            std::unique_ptr<QEvent> event = queue->take();
            QVERIFY(event);
            if (dynamic_cast<events::on_question_event*>(event.get()))
                question = std::move(event);
            queue->done();
        }
        window.reset();
        // A question that got no answer must not count as Yes, so the folder is not created.
        QVERIFY(!fs::exists(missing));
    }

    // A command run before the synchronisation holds the worker until the flag file appears. It
    // makes "started" first, which tells the test that the run is under way. Its loop ends by
    // itself after 600 rounds of 0.05 seconds, about 30 seconds.
    void a_window_destroyed_during_a_synchronisation_waits_for_its_end() {
        folder_pair trees;
        folder_pair::write(trees.left(), "a.txt");
        folder_pair::write(trees.right(), "old.txt");
        const fs::path started = trees.right().parent_path() / "started";
        const fs::path flag = trees.right().parent_path() / "flag";
        bv::sync::preferences::object preferences;
        preferences.pre_sync = true;
        // Bounded, so that a test that dies leaves no command behind.
        preferences.pre_sync_commands = {"touch '" + started.string() + "'; for i in $(seq 600); do [ -e '" +
                                         flag.string() + "' ] && break; sleep 0.05; done"};
        feedback_access::set_preferences(*window, preferences);
        feedback_access::start_sync(*window, mirror_project(trees.left(), {trees.right()}));
        QTRY_VERIFY_WITH_TIMEOUT(fs::exists(started), 30'000);
        // The flag is written just before the window goes, so the command ends at its next look
        // and most of the work is still ahead when the destructor begins.
        bv::testing::write_file(flag, "");
        window.reset();
        // Checked right after reset(): the copy is there only if the destructor waited for the
        // worker to finish.
        QVERIFY(fs::exists(trees.right() / "a.txt"));
    }
};

QTEST_MAIN(feedback_concurrency_test)
#include "workers_test.moc"
