#include "sync/history_update.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace bv::sync {
namespace {

using names = std::set<std::string>;

struct merge_case {
    const char* what;
    names left_history, right_history, seen_left, seen_right;
    names left_after, right_after;
};

TEST(history_merge, follows_the_symmetric_difference_rule) {
    const merge_case cases[] = {
        {"a name one history lacks and both sides agree on is dropped: X = {b}",
         {"a", "b"},
         {"a"},
         {"a", "b", "c"},
         {"a", "b", "c"},
         {"a", "c"},
         {"a", "c"}},
        {"the next run that sees the same adds b to both",
         {"a", "c"},
         {"a", "c"},
         {"a", "b", "c"},
         {"a", "b", "c"},
         {"a", "b", "c"},
         {"a", "b", "c"}},
        {"a name in both histories stays when the entry vanished from both sides",
         {"a", "gone"},
         {"a", "gone"},
         {"a"},
         {"a"},
         {"a", "gone"},
         {"a", "gone"}},
        {"first run with empty histories takes what each side holds",
         {},
         {},
         {"l", "both"},
         {"r", "both"},
         {"l", "both"},
         {"r", "both"}},
        {"a name still apart on the sides keeps its history", {"x"}, {}, {"x"}, {}, {"x"}, {}},
    };
    for (const auto& c : cases) {
        names left = c.left_history, right = c.right_history;
        merge_history(left, right, c.seen_left, c.seen_right);
        EXPECT_EQ(left, c.left_after) << c.what;
        EXPECT_EQ(right, c.right_after) << c.what;
    }
}

}  // namespace
}  // namespace bv::sync
