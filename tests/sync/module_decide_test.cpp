/*
 * Checks the two decisions made for a matched element, without touching any file: which side is
 * newer, and which action a template gives for a state. The helpers build one side, one set of
 * rules and one element, and module_access passes them to the engine's own functions. Expected
 * actions are compared as whole numbers, so any changed bit fails a row.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sync/module.hpp"
#include "tests/sync/module_fixture.hpp"

namespace bv::sync {
namespace {

using bv::testing::module_access;

// The path stays empty because comparing times needs none.
element::side at(std::int64_t time, std::int64_t size = 0) {
    return {"", time, size};
}

TEST(compare_times, low_bits_within_the_tolerance_then_full_times) {
    struct row {
        std::int64_t left, right;
        int tolerance;
        int expected;
    };
    // A difference has to be smaller than the tolerance to count as equal: with 2, a gap of 1 is
    // equal and a gap of 2 is not. With 0 or a negative tolerance only equal times are equal. In
    // the last row the low 32 bits of the left time are 1240428288, far from 1000, so the full
    // signed times decide and the right side is newer.
    const row rows[] = {
        {1000, 1001, 2, element::equal},
        {1001, 1000, 2, element::equal},
        {1000, 1002, 2, element::newer_right},
        {1002, 1000, 2, element::newer_left},
        {1000, 1000, 0, element::equal},
        {1000, 1001, 0, element::newer_right},
        {1000, 1000, -5, element::equal},
        // Only the low 32 bits are tested against the tolerance.
        {0x100000000LL + 1000, 1000, 2, element::equal},
        // A 32-bit difference of exactly 2^31 is far outside every tolerance.
        {0x80000000LL, 0, 2, element::newer_left},
        {0, 0x80000000LL, 2, element::newer_right},
        {-11644473600LL, 1000, 2, element::newer_right},
    };
    for (const row& r : rows)
        EXPECT_EQ(module_access::compare_times(at(r.left), at(r.right), r.tolerance), r.expected)
            << r.left << " " << r.right << " " << r.tolerance;
}

// Takes ten plain integers in a fixed order, so the compiler cannot notice two that are swapped.
// The dates come before the sizes, and left before right.
module::template_record rules(int newer_type, int left_date, int right_date, int left_size, int right_size,
                              int single_left, int single_right, int orphan_left, int orphan_right,
                              int conflict) {
    module::template_record t;
    t.newerActionType = newer_type;
    t.newerLeftDate = left_date;
    t.newerRightDate = right_date;
    t.newerLeftSize = left_size;
    t.newerRightSize = right_size;
    t.singleLeft = single_left;
    t.singleRight = single_right;
    t.orphanLeft = orphan_left;
    t.orphanRight = orphan_right;
    t.conflict = conflict;
    return t;
}

int resolved(int state, const module::template_record& t, std::int64_t left_size = 0,
             std::int64_t right_size = 0) {
    element item;
    item.state = state;
    item.left.size = left_size;
    item.right.size = right_size;
    // A value that no rule yields. A result of 0 thus proves that resolve_action wrote the field
    // and did not just leave it alone.
    item.action = 0x7777;
    module_access::resolve_action(item, t);
    return item.action;
}

TEST(resolve_action, each_state_under_codes_one_and_two) {
    // The first argument stays 0, which makes the newer states follow the date rules; the nine
    // others get the same code.
    const auto all = [](int code) { return rules(0, code, code, code, code, code, code, code, code, code); };
    struct row {
        int state, code1, code2;
    };
    // Orphans get the same actions as single entries of their side. Pending, equal and the unknown
    // state 9 give no action under any code.
    const row rows[] = {
        {element::single_left, 0x10001, 0x40004},
        {element::single_right, 0x40008, 0x10002},
        {element::orphan_left, 0x10001, 0x40004},
        {element::orphan_right, 0x40008, 0x10002},
        {element::newer_left, 0x20009, 0x20006},
        {element::newer_right, 0x20009, 0x20006},
        {element::conflict, 0x20009, 0x20006},
        {element::pending, 0, 0},
        {element::equal, 0, 0},
        {9, 0, 0},
    };
    for (const row& r : rows) {
        EXPECT_EQ(resolved(r.state, all(1)), r.code1) << r.state;
        EXPECT_EQ(resolved(r.state, all(2)), r.code2) << r.state;
        EXPECT_EQ(resolved(r.state, all(0)), 0) << r.state;
        // Code 7 is unknown and acts like 0.
        EXPECT_EQ(resolved(r.state, all(7)), 0) << r.state;
    }
}

TEST(resolve_action, reads_the_rule_of_its_own_state) {
    // Only the single-right rule is 2 here. Reading any other rule would give 0x40008.
    EXPECT_EQ(resolved(element::single_right, rules(0, 1, 1, 1, 1, 1, 2, 1, 1, 1)), 0x10002);
    EXPECT_EQ(resolved(element::newer_right, rules(0, 0, 2, 0, 0, 0, 0, 0, 0, 0)), 0x20006);
    EXPECT_EQ(resolved(element::newer_left, rules(0, 0, 2, 0, 0, 0, 0, 0, 0, 0)), 0);
    EXPECT_EQ(resolved(element::orphan_right, rules(0, 0, 0, 0, 0, 0, 0, 0, 1, 0)), 0x40008);
}

TEST(resolve_action, newer_by_size_follows_the_bigger_side) {
    // Type 1 chooses the size rules. Both date rules are 2, so the first result would be 0x20006
    // if the dates were still used.
    const auto by_size = rules(1, 2, 2, 2, 1, 0, 0, 0, 0, 0);
    // The left entry is newer, but the right one is bigger: the right-bigger rule (1) holds.
    EXPECT_EQ(resolved(element::newer_left, by_size, 5, 9), 0x20009);
    EXPECT_EQ(resolved(element::newer_right, by_size, 9, 5), 0x20006);
    // Equal sizes leave no bigger side, so nothing is done, although every rule is set.
    EXPECT_EQ(resolved(element::newer_left, by_size, 7, 7), 0);
    EXPECT_EQ(resolved(element::newer_right, by_size, 7, 7), 0);
    // Type 2 is neither date nor size and gives no action.
    EXPECT_EQ(resolved(element::newer_left, rules(2, 1, 1, 1, 1, 0, 0, 0, 0, 0), 5, 9), 0);
}

TEST(resolve_action, conflict_codes_three_and_four_compare_sizes) {
    const auto conflict = [](int code) { return rules(0, 0, 0, 0, 0, 0, 0, 0, 0, code); };
    // Under code 3 a smaller left side gives 0x20009 and a bigger one 0x20006; code 4 turns this
    // round. Equal sizes give no action.
    EXPECT_EQ(resolved(element::conflict, conflict(3), 100, 200), 0x20009);
    EXPECT_EQ(resolved(element::conflict, conflict(3), 200, 100), 0x20006);
    EXPECT_EQ(resolved(element::conflict, conflict(4), 100, 200), 0x20006);
    EXPECT_EQ(resolved(element::conflict, conflict(4), 200, 100), 0x20009);
    EXPECT_EQ(resolved(element::conflict, conflict(3), 100, 100), 0);
    // Sizes are compared as signed numbers: -1 counts as smaller than 100. Taken as unsigned it
    // would be the bigger one and give 0x20009.
    EXPECT_EQ(resolved(element::conflict, conflict(4), -1, 100), 0x20006);
    EXPECT_EQ(resolved(element::conflict, conflict(5), 100, 200), 0);
}

}  // namespace
}  // namespace bv::sync
