// Real-time proxies on real folders: their monitors' reports become queue jobs, deleting a proxy takes
// its jobs with it, and with the worker running a Mirror project replicates each change.
#include "zidaded/proxy.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/log_channel.hpp"
#include "sync/module.hpp"
#include "sync/templates.hpp"
#include "tests/support/captured_fd.hpp"
#include "tests/support/eventually.hpp"
#include "tests/support/temp_folder.hpp"
#include "zidaded/queue.hpp"

namespace bv::instant {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using bv::testing::captured_fd;
using bv::testing::eventually;
using bv::testing::read_file;
using bv::testing::write_file;

// Copies the queue into readable text under its lock, as other threads may be changing it. A
// change shows as its path, a rename as "old>new". The lock is not recursive, so a caller must not
// hold it already.
std::vector<std::string> waiting_jobs() {
    const std::lock_guard<std::mutex> hold(queue.lock);
    std::vector<std::string> jobs;
    for (const auto& job : queue.jobs)
        jobs.push_back(job.kind == event::change ? job.path : job.names.first + ">" + job.names.second);
    return jobs;
}

// Gives each test its own pair of folders and a running monitoring thread. The worker is not
// started here, so in tests that do not start it the queued jobs stay put and can be inspected.
class proxy_test : public ::testing::Test {
  protected:
    proxy_test() {
        fs::create_directories(left());
        fs::create_directories(right());
        core::filesystem::start_monitoring_thread();
    }
    // The queue and the paused flag outlive a test, so both are reset for the next one. The worker
    // and the monitoring thread stop before the jobs are cleared, so no late report can refill the
    // queue. The temporary folder is a member and goes only after this body has run.
    ~proxy_test() override {
        thread::stop();
        set_paused(false);
        core::filesystem::stop_monitoring_thread();
        const std::lock_guard<std::mutex> hold(queue.lock);
        queue.jobs.clear();
    }

    fs::path left() const { return folder.path() / "left"; }
    fs::path right() const { return folder.path() / "right"; }

    sync::project::object mirror_project(const std::string& name, bool realtime_rename = false) const {
        sync::project::object project;
        project.name = name;
        project.left_folders = {left().string()};
        project.right_folders = {right().string()};
        project.sync_type = sync::project::mirror;
        project.recursive = true;
        project.realtime = true;
        project.realtime_rename = realtime_rename;
        return project;
    }
    // Returns an owning pointer so that a test can delete the proxy midway with reset and watch
    // what happens to its jobs.
    std::unique_ptr<proxy> make_proxy(const sync::project::object& project) const {
        return std::make_unique<proxy>(project, sync::template_::mirror(), sync::preferences::object{});
    }

    bv::testing::temp_folder folder;
};

TEST_F(proxy_test, reports_of_both_sides_become_jobs_and_bursts_of_one_file_queue_one) {
    auto replica = make_proxy(mirror_project("p"));
    // Three writes to one file must leave a single waiting job, because a job names the path and
    // not the content.
    write_file(left() / "a.txt", "1");
    write_file(left() / "a.txt", "2");
    write_file(left() / "a.txt", "3");
    ASSERT_TRUE(eventually([] { return waiting_jobs() == std::vector<std::string>{"a.txt"}; }))
        << waiting_jobs().size();
    // Reports from the right side use paths relative to their base folder, just like those from
    // the left. Waiting for three jobs before the rename fixes the order that is compared below.
    fs::create_directory(right() / "sub");
    write_file(right() / "sub/b.txt");
    ASSERT_TRUE(eventually([] { return waiting_jobs().size() == 3; }));
    // The rename adds one job with both names and leaves the waiting change of a.txt in place.
    fs::rename(left() / "a.txt", left() / "c.txt");
    const std::vector<std::string> expected = {"a.txt", "sub", "sub/b.txt", "a.txt>c.txt"};
    EXPECT_TRUE(eventually([&] { return waiting_jobs() == expected; }));
}

TEST_F(proxy_test, deleting_a_proxy_drops_its_jobs_and_keeps_those_of_others_in_order) {
    const testing::temp_folder other, elsewhere;
    auto project_b = mirror_project("b");
    project_b.left_folders = {(other.path()).string()};
    project_b.right_folders = {(elsewhere.path() / "missing").string()};  // a missing folder reports nothing
    auto a = make_proxy(mirror_project("a"));
    auto b = make_proxy(project_b);
    // The writes alternate between the two projects, and each is waited for, so the queue is known
    // to hold a1, b1, a2, b2. Deleting a must then pick out its jobs from between those of b.
    write_file(left() / "a1");
    ASSERT_TRUE(eventually([] { return waiting_jobs().size() == 1; }));
    write_file(other.path() / "b1");
    ASSERT_TRUE(eventually([] { return waiting_jobs().size() == 2; }));
    write_file(right() / "a2");
    ASSERT_TRUE(eventually([] { return waiting_jobs().size() == 3; }));
    write_file(other.path() / "b2");
    ASSERT_TRUE(eventually([] { return waiting_jobs().size() == 4; }));
    a.reset();
    EXPECT_EQ(waiting_jobs(), (std::vector<std::string>{"b1", "b2"}));
    write_file(left() / "a3");
    // That nothing arrives cannot be waited for with a condition, so a fixed pause gives a stray
    // report time to show up.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(waiting_jobs(), (std::vector<std::string>{"b1", "b2"}));
}

// The pieces' jobs go through the real queue and worker, each queued after its piece and waited for,
// as the monitor would queue them; the clock moves on between the pieces, within the tolerance.
TEST_F(proxy_test, a_file_written_in_pieces_half_a_second_apart_ends_identical_on_the_other_side) {
    auto project = mirror_project("p");
    // The file grows from 12 to 25 to 36 bytes while its write times can lie within these 2
    // seconds of each other. Time alone may then not show that the left is newer, yet every piece
    // has to arrive.
    project.time_tolerance = 2;
    sync::module engine;
    engine.set_project(project);
    engine.set_template(sync::template_::mirror());
    engine.set_preferences(sync::preferences::object{});
    thread::start();
    // An empty queue is not enough: a job already taken by the worker is in processing and may
    // still be copying. Both are read under one lock so that a job moving between them is not
    // missed.
    const auto all_done = [] {
        const std::lock_guard<std::mutex> hold(queue.lock);
        return queue.jobs.empty() && queue.processing == nullptr;
    };
    const fs::path source = left() / "grown.txt";
    for (const std::string piece : {"first piece;", "second piece;", "third piece"}) {
        // The temporary stream closes at the end of the statement, so the piece is written out
        // before its job is queued.
        std::ofstream(source, std::ios::binary | std::ios::app) << piece;
        queue_change(&engine, "grown.txt");
        ASSERT_TRUE(eventually(all_done));
        std::this_thread::sleep_for(500ms);
    }
    thread::stop();
    EXPECT_EQ(read_file(right() / "grown.txt"), "first piece;second piece;third piece");
}

TEST_F(proxy_test, a_job_whose_base_folder_vanished_fails_alone_and_later_changes_still_replicate) {
    thread::start();
    auto replica = make_proxy(mirror_project("p"));
    captured_fd errors(STDERR_FILENO);
    const fs::path away = folder.path() / "away";
    fs::rename(right(), away);
    // Pausing holds the job in the queue until the test has seen it. Otherwise the worker could
    // take it first and the wait below would miss it.
    set_paused(true);
    write_file(left() / "a.txt", "lost for now");
    const auto queued = [] {
        const auto jobs = waiting_jobs();
        // Searches for a.txt instead of comparing the whole list, so other reports do not disturb
        // the test.
        return std::find(jobs.begin(), jobs.end(), "a.txt") != jobs.end();
    };
    ASSERT_TRUE(eventually(queued));
    set_paused(false);
    ASSERT_TRUE(eventually([] { return waiting_jobs().empty(); }));

    fs::rename(away, right());
    // Uses the same proxy and worker as the failed job, so its arrival shows that neither was
    // stopped by the failure.
    write_file(left() / "b.txt", "replicated");
    EXPECT_TRUE(eventually([&] { return read_file(right() / "b.txt") == "replicated"; }));
    // The proxy is deleted and the worker stopped before the captured text is read, so the worker
    // adds nothing more to it.
    replica.reset();
    thread::stop();
    EXPECT_NE(errors.text().find("zidaded: Job failed -> a.txt: Path does not exist!\n"), std::string::npos);
}

TEST_F(proxy_test, a_record_not_read_whole_or_with_nested_folders_gets_no_monitor) {
    auto damaged = mirror_project("damaged");
    damaged.read_whole = false;
    auto nested = mirror_project("nested");
    nested.left_folders = {right().string(), left().string()};  // the second pair nests
    nested.right_folders = {(left() / "inner").string()};
    // In this mode each left folder pairs with the first right folder. That gives right with
    // left/inner, which is fine, and left with left/inner, which nests; one bad pair refuses the
    // whole project.
    nested.folder_mode = sync::project::each_with_first;
    std::string errors;
    const boost::signals2::scoped_connection listening =
        core::err.connect([&errors](const std::string& text) { errors += text; });
    // Construction still returns a proxy for a refused project; the refusal shows as an error
    // message and as missing reports.
    const auto refused_damaged = make_proxy(damaged);
    const auto refused_nested = make_proxy(nested);
    EXPECT_EQ(errors,
              "Real-time replication of the project 'damaged' is not started: its project file did not read "
              "whole.\n"
              "Real-time replication of the project 'nested' is not started: The folder pair '" +
                  left().string() + "' - '" + (left() / "inner").string() +
                  "' cannot be synchronised: one folder lies inside the other\n");
    // A change in their folders queues nothing, while one of a project that registered does.
    const testing::temp_folder other;
    auto project_b = mirror_project("b");
    project_b.left_folders = {other.path().string()};
    auto b = make_proxy(project_b);
    // a1 is written first and b1 serves as the marker: once the queue is no longer empty it must
    // hold b1 alone.
    write_file(left() / "a1");
    write_file(other.path() / "b1");
    ASSERT_TRUE(eventually([] { return !waiting_jobs().empty(); }));
    EXPECT_EQ(waiting_jobs(), std::vector<std::string>{"b1"});
}

// Moves a file's write time forward, so the engine sees a newer version whatever the clock's grain.
void touch_later(const fs::path& path, int seconds) {
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
}

// Runs the same steps with realtime_rename off and on; both must end with the same files.
class replication_test : public proxy_test, public ::testing::WithParamInterface<bool> {};

TEST_P(replication_test, a_mirror_project_replicates_each_change_to_the_other_side) {
    const bool realtime_rename = GetParam();
    thread::start();
    captured_fd console(STDOUT_FILENO);
    auto replica = make_proxy(mirror_project("p", realtime_rename));

    write_file(left() / "a.txt", "one");
    EXPECT_TRUE(eventually([&] { return read_file(right() / "a.txt") == "one"; }));
    // Waiting for each result before the next change keeps the steps from merging into one job, so
    // every kind of change is replicated by itself.
    write_file(left() / "a.txt", "second version");
    touch_later(left() / "a.txt", 10);
    EXPECT_TRUE(eventually([&] { return read_file(right() / "a.txt") == "second version"; }));

    // The file sits in folders that are themselves new, so it arrives only if the missing parents
    // are created on the other side too.
    fs::create_directories(left() / "d1/d2");
    write_file(left() / "d1/d2/deep.txt", "deep");
    EXPECT_TRUE(eventually([&] { return read_file(right() / "d1/d2/deep.txt") == "deep"; }));

    // Applied as a rename or as two synchronisations, the outcome on disk is the same: c.txt
    // appears and a.txt goes. Only the console text checked below tells the two ways apart.
    fs::rename(left() / "a.txt", left() / "c.txt");
    EXPECT_TRUE(eventually([&] { return read_file(right() / "c.txt") == "second version"; }));
    EXPECT_TRUE(eventually([&] { return !fs::exists(right() / "a.txt"); }));

    fs::remove(left() / "d1/d2/deep.txt");
    EXPECT_TRUE(eventually([&] { return !fs::exists(right() / "d1/d2/deep.txt"); }));

    replica.reset();
    thread::stop();
    const std::string printed = console.text();
    EXPECT_NE(printed.find("zidaded: Processing event -> a.txt\n"), std::string::npos);
    EXPECT_NE(printed.find("zidaded: Processing event -> a.txt -> c.txt\n"), std::string::npos);
    // Compares two truth values, so the line must be present when the option is on and absent when
    // it is off.
    EXPECT_EQ(printed.find("Renaming : 'a.txt' To 'c.txt' ...\n") != std::string::npos, realtime_rename);
    EXPECT_EQ(printed.find("Processing event -> #"), std::string::npos) << "no job for a copy's unnamed file";
    // Standard output was captured, so a failed run repeats it on standard error, where it can be
    // read.
    if (HasFailure())
        std::cerr << printed;
}

// The generator turns the flag into a test name; gtest requires these to be unique and free of
// blanks.
INSTANTIATE_TEST_SUITE_P(rename, replication_test, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("applied_as_a_rename") : std::string("as_two_synchronisations");
});

}  // namespace
}  // namespace bv::instant
