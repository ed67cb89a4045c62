/*
 * Exercises log_channel through its stream operator: what the slots receive, what reaches the
 * sink, and whether pieces stay whole when two threads write at once. A recorder gathers the
 * pieces in their order of arrival, while captured_fd catches what goes to standard output or
 * standard error. The tests build their own channels, except the last, which looks at the four
 * process-wide ones.
 */
#include "core/log_channel.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <climits>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/captured_fd.hpp"

namespace bv::core {
namespace {

// Collects every piece a channel hands to its slots.
struct recorder {
    // The slot points to this object. push_back takes no lock, so with several writers the
    // recorder relies on the channel to call its slots one at a time.
    explicit recorder(log_channel& channel)
        : connection(channel.connect([this](const std::string& piece) { pieces.push_back(piece); })) {}
    ~recorder() { connection.disconnect(); }
    std::vector<std::string> pieces;
    boost::signals2::scoped_connection connection;
};

using testing::captured_fd;

TEST(log_channel, formats_each_operand_as_one_piece) {
    log_channel channel(stdout_sink{}, false);
    recorder seen(channel);
    // Eight operands give eight pieces, the empty string included. 5000000000 does not fit in 32
    // bits, and LLONG_MIN has no positive counterpart in its type, so a formatter that negates
    // first would overflow.
    channel << "text" << std::string("string") << -5 << std::int64_t{5000000000} << long{-2147024891} << ""
            << 0u << LLONG_MIN;
    EXPECT_EQ(seen.pieces, (std::vector<std::string>{"text", "string", "-5", "5000000000", "-2147024891", "",
                                                     "0", "-9223372036854775808"}));
}

TEST(log_channel, echoes_to_its_sink_only_while_echo_is_on_and_after_the_slots) {
    log_channel channel(stdout_sink{}, false);
    std::string console_at_slot;
    captured_fd console(STDOUT_FILENO);
    auto connection = channel.connect([&](const std::string&) { console_at_slot = "slot ran"; });
    channel << "hidden ";
    // Echo is read at each write: "hidden " was written before this and must not appear on the
    // console.
    channel.echo = true;
    channel << "shown";
    EXPECT_EQ(console.text(), "shown");
    EXPECT_EQ(console_at_slot, "slot ran");
}

TEST(log_channel, error_sink_goes_to_standard_error) {
    log_channel channel(stderr_sink{}, true);
    captured_fd errors(STDERR_FILENO);
    channel << "e";
    EXPECT_EQ(errors.text(), "e");
}

TEST(log_channel, writing_with_the_stream_closed_still_reaches_the_slots) {
    log_channel channel(stderr_sink{}, true);
    recorder seen(channel);
    // The copy is the only way back to the original stream once descriptor 2 is closed.
    const int saved = ::dup(STDERR_FILENO);
    ::close(STDERR_FILENO);
    channel << "x";
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    EXPECT_EQ(seen.pieces, std::vector<std::string>{"x"});
}

TEST(log_channel, concurrent_writers_never_mix_pieces) {
    log_channel channel(stdout_sink{}, false);
    recorder seen(channel);
    const std::string a(1000, 'a'), b(1000, 'b');
    constexpr int rounds = 2000;
    std::thread first([&] {
        for (int i = 0; i < rounds; ++i)
            channel << a;
    });
    std::thread second([&] {
        for (int i = 0; i < rounds; ++i)
            channel << b;
    });
    first.join();
    second.join();
    // Two threads with 2000 writes each make 4000 pieces; a lost or split one changes the number.
    ASSERT_EQ(seen.pieces.size(), 2u * rounds);
    std::size_t as = 0;
    for (const auto& piece : seen.pieces) {
        ASSERT_TRUE(piece == a || piece == b);
        as += piece == a;
    }
    // The total could still be right if one writer lost a piece and the other gained one, so one
    // writer's share is counted too.
    EXPECT_EQ(as, static_cast<std::size_t>(rounds));
}

TEST(log_channel, process_channels_start_with_their_designed_echo) {
    EXPECT_TRUE(out.echo);
    EXPECT_TRUE(err.echo);
    EXPECT_FALSE(verbose.echo);
    EXPECT_FALSE(debug.echo);
}

}  // namespace
}  // namespace bv::core
