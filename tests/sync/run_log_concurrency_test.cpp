#include "sync/run_log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/log_channel.hpp"

namespace bv::sync {
namespace {

// The run log listens to two channels at once; each channel has its own lock, so the log itself must
// keep appends from both whole.
TEST(run_log_concurrency, appends_from_two_channels_stay_whole) {
    run_log_buffer log;
    const auto slot = [&log](const std::string& text) { log.append(text); };
    auto from_verbose = core::verbose.connect(slot);
    auto from_err = core::err.connect(slot);
    const bool echo = core::err.echo;
    core::err.echo = false;

    constexpr int lines = 2000;
    std::vector<std::thread> writers;
    writers.emplace_back([] {
        for (int i = 0; i < lines; ++i)
            core::verbose << "verbose line\n";
    });
    writers.emplace_back([] {
        for (int i = 0; i < lines; ++i)
            core::err << "error line\n";
    });
    writers.emplace_back([&log] {
        for (int i = 0; i < lines; ++i)
            (void)log.text();
    });
    for (auto& writer : writers)
        writer.join();
    from_verbose.disconnect();
    from_err.disconnect();
    core::err.echo = echo;

    const std::string text = log.text();
    EXPECT_EQ(text.size(), lines * (sizeof "verbose line\n" - 1 + sizeof "error line\n" - 1));
    std::size_t count = 0;
    for (std::size_t at = 0; (at = text.find("verbose line\n", at)) != std::string::npos; ++at)
        ++count;
    EXPECT_EQ(count, static_cast<std::size_t>(lines));
}

}  // namespace
}  // namespace bv::sync
