/*
 * Checks three things about version records: how two of them compare, what the fixed release list
 * holds and how one is written to a stream. The ordering test builds its records by hand, while
 * the history tests take them from release_history() and require its last entry to equal
 * current_version(). The stream test runs last over both kinds, hand-made and current.
 */
#include "core/version_info.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace bv::core::application {
namespace {

TEST(version_info, versions_compare_by_their_numbers_as_signed_integers) {
    const info older{"Zarnwell", 2, 5, 2565, {"- a"}};
    // Each entry beats 2.5.2565 at one place only. In the last one the major number 3 decides
    // before the two -1 values are looked at, and its empty name has no say in the order.
    for (const info& newer : std::vector<info>{{"Zarnwell", 2, 5, 2566, {}},
                                               {"Zarnwell", 2, 6, 0, {}},
                                               {"Zarnwell", 3, 0, 1, {}},
                                               {"", 3, -1, -1, {}}}) {
        EXPECT_GT(newer, older) << newer.major << "." << newer.minor << "." << newer.build;
        EXPECT_LT(older, newer);
    }
    // Compared as unsigned, -1 would be the largest value and this would fail.
    EXPECT_LT((info{"Zarnwell", -1, 9, 9, {}}), (info{"Zarnwell", 0, 0, 0, {}}));

    const info same_version{"Other", 2, 5, 2565, {"- b"}};
    EXPECT_FALSE(same_version < older || older < same_version) << "one version: neither is newer";
    EXPECT_NE(same_version, older) << "equal only when every field is";
    EXPECT_EQ(older, (info{"Zarnwell", 2, 5, 2565, {"- a"}}));
}

TEST(release_history, is_nine_fixed_records_oldest_first) {
    const std::vector<info> first = release_history();
    const std::vector<info> second = release_history();
    ASSERT_EQ(first.size(), 9u);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first[2].changes.size(), 12u);
    // Change lines that piled up from one call to the next would show as more than 12.
    EXPECT_EQ(second[2].changes.size(), 12u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].name, "Zarnwell");
        if (i > 0) {
            EXPECT_LT(first[i - 1], first[i]) << "record " << i + 1;
        }
    }
    EXPECT_EQ(first.back(), current_version());
    EXPECT_EQ(&version_2_0_1358(), &version_2_0_1358()) << "one record per process";
}

TEST(release_history, the_running_version_is_2_5_2565) {
    const info& running = current_version();
    EXPECT_EQ(running.name, "Zarnwell");
    EXPECT_EQ(running.major, 2);
    EXPECT_EQ(running.minor, 5);
    EXPECT_EQ(running.build, 2565);
    ASSERT_EQ(running.changes.size(), 2u);
    EXPECT_EQ(
        running.changes.back(),
        "- Changed: Default behavior is to abort if the path doesn't exist, this issue caused items to be "
        "considered deleted on network drives.");
    EXPECT_EQ(&running, &version_2_5_2565());
}

TEST(version_line, fills_minor_to_two_and_build_to_four_digits) {
    const struct {
        info version;
        std::string line;
    } cases[] = {
        {{"Example", 3, 0, 12, {}}, "Example 3.00 Build 0012"},
        {{"Example", 10, 123, 12345, {}}, "Example 10.123 Build 12345"},
        {current_version(), "Zarnwell 2.05 Build 2565"},
    };
    for (const auto& each : cases) {
        std::ostringstream stream;
        // The stream arrives in hex mode, in which build 2565 would print as a05; the expected
        // text needs decimal digits.
        stream << std::hex << each.version;
        EXPECT_EQ(stream.str(), each.line);
        // The zero fill stays on the stream after the output, while the width is back to 0.
        EXPECT_EQ(stream.fill(), '0');
        EXPECT_EQ(stream.width(), 0);
    }
}

}  // namespace
}  // namespace bv::core::application
