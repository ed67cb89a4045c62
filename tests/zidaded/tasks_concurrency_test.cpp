// The registration's real-time proxy with the monitoring thread and the real-time worker running: a
// real-time project replicates, a renewed proxy replaces the old one's monitors, and a project
// without real time loses its proxy.
#include "zidaded/tasks.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/filesystem/monitor.hpp"
#include "tests/support/eventually.hpp"
#include "tests/support/temp_folder.hpp"
#include "zidaded/proxy.hpp"
#include "zidaded/queue.hpp"

namespace bv::sync {
namespace {

namespace fs = std::filesystem;

using bv::testing::eventually;

std::size_t monitors() {
    const auto hold = core::filesystem::monitor_registry.lock_for_change();
    return core::filesystem::monitor_registry.monitors.size();
}

class registered_proxy : public ::testing::Test {
  protected:
    // One folder on each side, which is where the expected two monitors come from. Both threads
    // run before a proxy is made, and the worker is started without a fake, so files are really
    // copied.
    registered_proxy() {
        fs::create_directories(folder.path() / "left");
        fs::create_directories(folder.path() / "right");
        record.name = "Docs";
        record.left_folders = {(folder.path() / "left").string()};
        record.right_folders = {(folder.path() / "right").string()};
        record.sync_type = project::mirror;
        record.recursive = true;
        record.realtime = true;
        core::filesystem::start_monitoring_thread();
        instant::thread::start();
    }
    ~registered_proxy() override {
        // The proxy goes while both threads still run. The test may have deleted it already, so
        // this call must also cope with a null proxy.
        project::tasks(record).delete_proxy();
        instant::thread::stop();
        core::filesystem::stop_monitoring_thread();
    }

    bv::testing::temp_folder folder;
    project::object record;
    preferences::object preferences;
};

TEST_F(registered_proxy, a_realtime_project_replicates_and_a_renewed_proxy_keeps_one_monitor_per_folder) {
    project::tasks t(record);
    // The proxy is kept in the record, and t works on that same record: later changes to its
    // fields take effect without a new tasks object.
    t.create_proxy(preferences);
    ASSERT_NE(record.proxy, nullptr);
    EXPECT_EQ(monitors(), 2u);
    bv::testing::write_file(folder.path() / "left/new.txt", "made on the left");
    // The copy passes through the monitoring thread, the queue and the worker, so the result has
    // to be polled for.
    EXPECT_TRUE(eventually(
        [&] { return bv::testing::read_file(folder.path() / "right/new.txt") == "made on the left"; }));

    t.create_proxy(preferences);
    EXPECT_NE(record.proxy, nullptr);
    // Two and not four: the old proxy's monitors must be gone once the new one has registered its
    // own.
    EXPECT_EQ(monitors(), 2u);
    // A matching count alone would not show that the new monitors still deliver, so a second file
    // goes through.
    bv::testing::write_file(folder.path() / "left/second.txt", "after the renewal");
    EXPECT_TRUE(eventually(
        [&] { return bv::testing::read_file(folder.path() / "right/second.txt") == "after the renewal"; }));

    record.realtime = false;
    // With real time switched off the same call takes the existing proxy away and makes none.
    t.create_proxy(preferences);
    EXPECT_EQ(record.proxy, nullptr);
    EXPECT_EQ(monitors(), 0u);

    record.realtime = true;
    t.create_proxy(preferences);
    ASSERT_NE(record.proxy, nullptr);
    // Deleting directly must clear the record's pointer and the monitors just as the switch above
    // does.
    t.delete_proxy();
    EXPECT_EQ(record.proxy, nullptr);
    EXPECT_EQ(monitors(), 0u);
}

}  // namespace
}  // namespace bv::sync
