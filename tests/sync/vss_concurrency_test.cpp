/*
 * Four threads each ask one active vss object 2000 times for the shadow path of their own file,
 * and a wrong answer is counted. The counts are compared after the threads have joined.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/fake_libvss.hpp"
#include "sync/vss.hpp"

namespace bv::sync {
namespace {

// Copies on several threads ask for shadow paths at once; each answer is its own.
TEST(vss_concurrency_test, shadow_paths_asked_from_several_threads_never_mix) {
    platform::libvss::fake_library library;
    vss state{library};
    state.prepare({"/"});
    ASSERT_TRUE(state.active());

    std::vector<std::thread> copies;
    // One slot per thread, so counting needs no lock.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        copies.emplace_back([&, t] {
            // Paths differ in name and length, 100 to 400 trailing characters, so text from
            // another thread would show.
            const std::string path =
                "/data/thread" + std::to_string(t) + "/" + std::string(100 * (t + 1), 'x');
            for (int i = 0; i < 2000; ++i) {
                if (state.shadow_path(path) != "/snapshot" + path)
                    ++wrong[t];
            }
        });
    }
    for (auto& copy : copies)
        copy.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace bv::sync
