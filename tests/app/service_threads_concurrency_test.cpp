// The main routine with the real monitoring thread and real-time worker around a stand-in windowed run.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "app/main_routine.hpp"
#include "app/options.hpp"
#include "core/filesystem/monitor.hpp"
#include "core/log_channel.hpp"
#include "zidaded/queue.hpp"

namespace bv {
namespace {

TEST(service_threads, run_during_the_windowed_run_and_the_worker_ends_before_the_monitoring_thread) {
    core::application::program_options = {};
    std::mutex lock;
    std::vector<std::string> lines;
    boost::signals2::scoped_connection listening = core::out.connect([&](const std::string& text) {
        const std::lock_guard<std::mutex> hold(lock);
        lines.push_back(text);
    });
    main_services services = default_services();
    bool both_running = false;
    services.gui_run = [&](int, char**) {
        both_running = core::filesystem::monitor_registry.thread && instant::queue.worker;
        return 5;
    };
    EXPECT_EQ(main(services), 5);
    listening.disconnect();
    EXPECT_TRUE(both_running);
    EXPECT_FALSE(core::filesystem::monitor_registry.thread);
    EXPECT_FALSE(instant::queue.worker);
    // Each thread announces its start on its own; the ends come in the order of the stops.
    const auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_LT(at("monitor: Thread has started...\n"), at("monitor: Thread has ended...\n"));
    EXPECT_LT(at("zidaded: Thread has started...\n"), at("zidaded: Thread has ended...\n"));
    EXPECT_EQ(lines.back(), "monitor: Thread has ended...\n");
}

}  // namespace
}  // namespace bv
