// The monitoring thread: it serves every registered monitor, lets monitors come and go while it waits,
// and starts and stops on request.
#include "core/filesystem/monitor.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "core/log_channel.hpp"
#include "tests/core/monitor_recorder.hpp"
#include "tests/support/temp_folder.hpp"

namespace bv::core::filesystem {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using bv::testing::monitor_recorder;
using bv::testing::write_file;

// The thread runs from before the test body until after the body's monitors are gone. The
// destructor stops it before folder, a member, is removed.
class monitoring_thread_test : public ::testing::Test {
  protected:
    monitoring_thread_test() { start_monitoring_thread(); }
    ~monitoring_thread_test() override { stop_monitoring_thread(); }
    bv::testing::temp_folder folder;
};

TEST_F(monitoring_thread_test, changes_at_any_depth_reach_the_signals_by_relative_name) {
    // The tree and both files exist before the monitor starts, so the steps below can change them
    // and the subfolders are there to be watched from the beginning.
    fs::create_directories(folder.path() / "d1/d2");
    write_file(folder.path() / "a.txt");
    write_file(folder.path() / "d1/d2/a.txt");
    std::unique_ptr<monitor> m(create_monitor("project", folder.path().string(), true));
    monitor_recorder seen(*m);
    m->start();
    struct step {
        std::function<void(const fs::path&)> change;
        std::string report;
    };
    // The steps build on one another: b.txt is added by the first and removed by the fourth.
    // create_directories makes later and later/deeper in quick succession, so the inner folder may
    // exist before the outer one is watched, and it must be reported all the same.
    const std::vector<step> steps = {
        {[](const fs::path& p) { write_file(p / "b.txt"); }, "added:b.txt"},
        {[](const fs::path& p) { write_file(p / "a.txt", "new"); }, "modified:a.txt"},
        {[](const fs::path& p) { fs::rename(p / "a.txt", p / "c.txt"); }, "renamed:a.txt>c.txt"},
        {[](const fs::path& p) { fs::remove(p / "b.txt"); }, "removed:b.txt"},
        {[](const fs::path& p) { write_file(p / "d1/d2/b.txt"); }, "added:d1/d2/b.txt"},
        {[](const fs::path& p) { write_file(p / "d1/d2/a.txt", "new"); }, "modified:d1/d2/a.txt"},
        {[](const fs::path& p) { fs::rename(p / "d1/d2/a.txt", p / "d1/d2/c.txt"); },
         "renamed:d1/d2/a.txt>d1/d2/c.txt"},
        {[](const fs::path& p) { fs::remove(p / "d1/d2/b.txt"); }, "removed:d1/d2/b.txt"},
        {[](const fs::path& p) { fs::create_directories(p / "later/deeper"); }, "added:later/deeper"},
        {[](const fs::path& p) { write_file(p / "later/deeper/x.txt"); }, "added:later/deeper/x.txt"},
        {[](const fs::path& p) { fs::rename(p / "later/deeper/x.txt", p / "later/y.txt"); },
         "renamed:later/deeper/x.txt>later/y.txt"},
        {[](const fs::path& p) { fs::remove(p / "later/y.txt"); }, "removed:later/y.txt"},
    };
    for (const auto& s : steps) {
        s.change(folder.path());
        // Waiting here keeps the next change from overtaking this one. The recorder searches its
        // whole history, which works because no two steps expect the same report.
        EXPECT_TRUE(seen.wait_for(s.report)) << s.report;
    }
}

TEST_F(monitoring_thread_test, serves_many_monitors_and_drops_one_destroyed_while_it_waits) {
    // Destroyed in reverse order: the recorders disconnect first, then the monitors go, then the
    // folders they watched.
    std::vector<std::unique_ptr<bv::testing::temp_folder>> folders;
    std::vector<std::unique_ptr<monitor>> monitors;
    std::vector<std::unique_ptr<monitor_recorder>> recorders;
    for (int i = 0; i < 65; ++i) {
        folders.push_back(std::make_unique<bv::testing::temp_folder>());
        monitors.emplace_back(create_monitor("project", folders.back()->path().string(), false));
        recorders.push_back(std::make_unique<monitor_recorder>(*monitors.back()));
        monitors.back()->start();
    }
    // The files are written only once all 65 monitors have started, so the one thread has to serve
    // them side by side.
    for (const auto& f : folders)
        write_file(f->path() / "x.txt");
    for (const auto& r : recorders)
        EXPECT_TRUE(r->wait_for("added:x.txt"));

    // Changes made right before a monitor goes must not reach it afterwards.
    std::atomic<int> late{0};
    for (int i = 0; i < 10; ++i) {
        std::unique_ptr<monitor> brief(create_monitor("brief", folder.path().string(), false));
        auto connection = brief->added.connect([&](const std::string&) { ++late; });
        brief->start();
        write_file(folder.path() / ("f" + std::to_string(i)));
        // Destroys the monitor while the thread may just be handling the new file.
        brief.reset();
        // Reports raised before the monitor was gone are allowed, so the count is taken after the
        // reset. If it is 1 here, it must still be 1 after the pause.
        const int after = late;
        std::this_thread::sleep_for(110ms);
        EXPECT_EQ(late, after);
    }
}

TEST(monitoring_thread, announces_its_start_and_end_and_stops_with_no_monitor) {
    std::vector<std::string> lines;
    // The lines may come from the monitoring thread as well as from this one, so the slot guards
    // the list.
    std::mutex lock;
    auto connection = out.connect([&](const std::string& text) {
        const std::lock_guard<std::mutex> hold(lock);
        lines.push_back(text);
    });
    start_monitoring_thread();
    stop_monitoring_thread();
    // The list is read below without the lock, which is possible because the thread has ended and
    // the slot is cut.
    connection.disconnect();
    EXPECT_EQ(lines, (std::vector<std::string>{"monitor: Thread has started...\n",
                                               "monitor: Thread has ended...\n"}));
    // Stopping also clears the pointer in the registry, which leaves it as it was for the next
    // start.
    EXPECT_EQ(monitor_registry.thread, nullptr);
}

}  // namespace
}  // namespace bv::core::filesystem
