// The real-time queue's duplicate rule, the worker's order, pause and failing jobs, and dropping the jobs
// of one proxy while the worker runs, with a fake job processor.
#include "zidaded/queue.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/log_channel.hpp"
#include "tests/support/captured_fd.hpp"

namespace bv::instant {
namespace {

using namespace std::chrono_literals;
using bv::testing::captured_fd;

// Stand-ins for the modules of two proxies; the fake processor never reaches through them.
alignas(8) char module_storage[2];
// The two pointers serve as identities: the tests hand them to the queue and compare them, so
// distinct addresses are enough and nothing here may dereference them.
sync::module* const project_a = reinterpret_cast<sync::module*>(&module_storage[0]);
sync::module* const project_b = reinterpret_cast<sync::module*>(&module_storage[1]);

// Takes a snapshot under the queue's own lock, since the worker may change the list meanwhile. A
// rename appears as "old>new"; the project is left out, so two equal entries can belong to
// different projects.
std::vector<std::string> waiting_paths() {
    const std::lock_guard<std::mutex> hold(queue.lock);
    std::vector<std::string> paths;
    for (const auto& job : queue.jobs)
        paths.push_back(job.kind == event::change ? job.path : job.names.first + ">" + job.names.second);
    return paths;
}

// Records the jobs it is given; a job for "hold" blocks until released, one for "fail" throws.
class fake_processor {
  public:
    // Runs on the worker's thread. The job is recorded before it blocks or throws, so a count
    // reached in wait_for() means that many jobs have started, not that they have finished.
    void operator()(const event& job) {
        std::unique_lock<std::mutex> hold(lock_);
        done_.push_back((job.module == project_a ? "A:" : "B:") +
                        (job.kind == event::change ? job.path : job.names.first + ">" + job.names.second));
        changed_.notify_all();
        // A change fails through its path, a rename through its old name, so {"fail", "x"} throws
        // as well.
        if (job.path == "fail" || job.names.first == "fail")
            throw std::runtime_error("engine failed");
        // Waiting gives up lock_, so the test thread can still call wait_for(), done() and
        // release() while the job hangs here. Once released_ is set, later "hold" jobs pass
        // straight through.
        if (job.path == "hold")
            changed_.wait(hold, [&] { return released_; });
    }
    // Answers false after ten seconds instead of hanging the test run; more jobs than asked for
    // also satisfy it.
    bool wait_for(std::size_t count) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, 10s, [&] { return done_.size() >= count; });
    }
    void release() {
        const std::lock_guard<std::mutex> hold(lock_);
        released_ = true;
        changed_.notify_all();
    }
    // Returns a copy, so the caller can compare it while the worker goes on recording.
    std::vector<std::string> done() {
        const std::lock_guard<std::mutex> hold(lock_);
        return done_;
    }

  private:
    // Guards done_ and released_. The one condition variable serves both directions: a recorded
    // job wakes the test, a release wakes the worker.
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> done_;
    bool released_ = false;
};

class queue_test : public ::testing::Test {
  protected:
    // The pause flag and the queue are shared by all tests of the process, so each test starts
    // unpaused and the destructor puts both back.
    queue_test() { set_paused(false); }
    ~queue_test() override {
        // The release must come before the stop: a worker still blocked in a "hold" job could not
        // end. The stop in turn must come before the members go, because the worker calls into
        // processor.
        processor.release();
        thread::stop();
        set_paused(false);
        const std::lock_guard<std::mutex> hold(queue.lock);
        queue.jobs.clear();
    }
    void start_worker() {
        // The lambda reaches the processor through the fixture, as its mutex makes it impossible
        // to copy.
        thread::start([this](const event& job) { processor(job); });
    }
    fake_processor processor;
};

// Another project's job of the same relative name is about other folders: dropping the report would
// leave that project's copy behind for good.
TEST_F(queue_test, a_change_is_dropped_while_a_job_of_the_same_project_and_path_waits) {
    queue_change(project_a, "a.txt");
    queue_change(project_a, "a.txt");
    queue_change(project_a, "a.txt");
    queue_change(project_b, "a.txt");
    queue_change(project_b, "a.txt");
    queue_change(project_b, "sub/a.txt");
    queue_change(project_a, "A.txt");
    // Renames are not merged, even when they are identical: both stay in the list.
    queue_rename(project_a, {"x", "y"});
    queue_rename(project_a, {"x", "y"});
    queue_change(project_a, "x");
    // No worker runs, so the list is what the duplicate rule left of ten calls: one "a.txt" for
    // each project, the path in "sub", the name in other case, both renames, and the change of
    // "x", which a waiting rename of "x" does not absorb.
    EXPECT_EQ(waiting_paths(),
              (std::vector<std::string>{"a.txt", "a.txt", "sub/a.txt", "A.txt", "x>y", "x>y", "x"}));
}

TEST_F(queue_test, the_worker_takes_the_jobs_oldest_first_and_announces_itself) {
    // The worker's thread appends to this vector without a lock, so it is read only after the
    // worker has stopped and the connection is cut.
    std::vector<std::string> lines;
    auto connection = core::out.connect([&](const std::string& text) { lines.push_back(text); });
    queue_change(project_a, "one");
    queue_change(project_b, "two");
    queue_change(project_a, "three");
    start_worker();
    ASSERT_TRUE(processor.wait_for(3));
    // The line about the end is written as the worker finishes, so the stop has to precede the
    // comparison.
    thread::stop();
    connection.disconnect();
    EXPECT_EQ(processor.done(), (std::vector<std::string>{"A:one", "B:two", "A:three"}));
    EXPECT_TRUE(waiting_paths().empty());
    EXPECT_EQ(lines, (std::vector<std::string>{"zidaded: Thread has started...\n",
                                               "zidaded: Thread has ended...\n"}));
}

TEST_F(queue_test, a_change_during_the_processing_of_its_path_is_queued_once_more) {
    start_worker();
    queue_change(project_a, "hold");
    // Without this wait the next change could arrive while the first still waits, and would be
    // merged into it.
    ASSERT_TRUE(processor.wait_for(1));
    queue_change(project_a, "hold");
    queue_change(project_a, "hold");
    queue_change(project_b, "hold");
    // The running job stays in the list until it is finished. The three entries are therefore the
    // running one, one new job for project_a, into which its second change was merged, and one for
    // project_b.
    EXPECT_EQ(waiting_paths(), (std::vector<std::string>{"hold", "hold", "hold"}));
    processor.release();
    ASSERT_TRUE(processor.wait_for(3));
    EXPECT_EQ(processor.done(), (std::vector<std::string>{"A:hold", "A:hold", "B:hold"}));
}

TEST_F(queue_test, while_paused_jobs_queue_and_none_is_processed) {
    // Paused before the worker starts, so it cannot take a job in between.
    set_paused(true);
    start_worker();
    queue_change(project_a, "a.txt");
    queue_change(project_a, "b.txt");
    std::this_thread::sleep_for(2500ms);  // more than one idle turn of the worker
    EXPECT_TRUE(processor.done().empty());
    EXPECT_EQ(waiting_paths(), (std::vector<std::string>{"a.txt", "b.txt"}));
    set_paused(false);
    ASSERT_TRUE(processor.wait_for(2));
    EXPECT_EQ(processor.done(), (std::vector<std::string>{"A:a.txt", "A:b.txt"}));
}

TEST_F(queue_test, dropping_a_proxys_jobs_waits_for_its_running_job_and_keeps_the_others_in_order) {
    queue_change(project_a, "hold");
    queue_change(project_a, "a1");
    queue_change(project_b, "b1");
    queue_rename(project_a, {"a2", "a3"});
    queue_change(project_b, "b2");
    start_worker();
    ASSERT_TRUE(processor.wait_for(1));

    // Written by the deleting thread while the test reads it, hence atomic.
    std::atomic<bool> dropped{false};
    // drop_jobs() blocks until the running "hold" job is over, and the release comes further down,
    // so a call on the test's own thread would wait for itself.
    std::thread deleting([&] {
        drop_jobs(project_a);
        dropped = true;
    });
    // Gives the other thread time to enter drop_jobs(). If it is slower than that, the check below
    // still passes, so a busy machine does not fail the test.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(dropped) << "the running job of the proxy is waited for";
    processor.release();
    deleting.join();
    ASSERT_TRUE(processor.wait_for(3));
    // The running job completes, "a1" and the rename to "a3" are gone without having run, and
    // project_b's jobs keep their order.
    EXPECT_EQ(processor.done(), (std::vector<std::string>{"A:hold", "B:b1", "B:b2"}));
}

TEST_F(queue_test, a_failing_job_writes_one_line_and_the_worker_goes_on_with_the_next) {
    // Redirected before the worker starts, so that the lines for both failures land in the
    // capture.
    captured_fd errors(STDERR_FILENO);
    queue_change(project_a, "fail");
    queue_rename(project_b, {"fail", "x"});
    queue_change(project_a, "after");
    start_worker();
    ASSERT_TRUE(processor.wait_for(3));
    drop_jobs(project_a);  // returns: the failed job is no longer being processed
    thread::stop();
    // The line names the path of a change, or both names of a rename, followed by the text of the
    // exception.
    EXPECT_EQ(errors.text(),
              "zidaded: Job failed -> fail: engine failed\n"
              "zidaded: Job failed -> fail -> x: engine failed\n");
    EXPECT_EQ(processor.done(), (std::vector<std::string>{"A:fail", "B:fail>x", "A:after"}));
    EXPECT_TRUE(waiting_paths().empty());
}

// A change of a name that a waiting rename moves away (or a folder above it) must come after that
// rename; merged into an earlier change it would run before.
TEST_F(queue_test, a_change_is_not_merged_into_one_that_a_waiting_rename_of_its_name_follows) {
    queue_change(project_a, "a.txt");
    queue_rename(project_a, {"a.txt", "b.txt"});
    // The waiting rename lies between this change and the first one, so it gets its own entry; the
    // next change is merged into that entry, not into the first.
    queue_change(project_a, "a.txt");
    queue_change(project_a, "a.txt");
    queue_change(project_a, "d/x");
    // The new name of a rename counts too: "d" is the folder above "d/x", so the change after it
    // is kept apart.
    queue_rename(project_a, {"c", "d"});
    queue_change(project_a, "d/x");
    queue_change(project_a, "dx");
    // Neither rename separates the two changes of "dx": "d" is no folder of "dx", and this one
    // belongs to the other project. The last change is merged, which leaves eight entries from ten
    // calls.
    queue_rename(project_b, {"dx", "e"});
    queue_change(project_a, "dx");
    EXPECT_EQ(waiting_paths(),
              (std::vector<std::string>{"a.txt", "a.txt>b.txt", "a.txt", "d/x", "c>d", "d/x", "dx", "dx>e"}));
}

}  // namespace
}  // namespace bv::instant
