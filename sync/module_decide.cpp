// Compare and decide: the pending elements are compared by time and size, then every element's state
// becomes an action flag word by the module's template.
#include <cstdlib>

#include "sync/module.hpp"

namespace bv::sync {

namespace {

// Each word joins one kind flag with the side flags of its work. The kind picks the counter in
// element_done, the side flags drive the removal and the copy. In a replace word both side flags
// concern the same side, which execute_file takes as a replacement: the old file stays until the
// new copy is complete.
constexpr int create_right = element::created | element::copy_left_to_right;
constexpr int create_left = element::created | element::copy_right_to_left;
constexpr int delete_left = element::removed | element::remove_left;
constexpr int delete_right = element::removed | element::remove_right;
constexpr int replace_right = element::replaced | element::remove_right | element::copy_left_to_right;
constexpr int replace_left = element::replaced | element::remove_left | element::copy_right_to_left;

// The rule left_to_right makes the right side like the left, right_to_left the left like the right.
int by_rule(int rule, int left_to_right, int right_to_left) {
    switch (rule) {
        case template_::left_to_right:
            return left_to_right;
        case template_::right_to_left:
            return right_to_left;
        // Any other rule value gives 0, and the file pass skips an element whose action is 0.
        default:
            return 0;
    }
}

// With type 1 the sizes alone choose the rule and date_rule is ignored: a newer left file of 10
// bytes against 20 on the right follows newerRightSize. Equal sizes then give no action, although
// the times differ.
int newer_action(const element& item, const module::template_record& rules, int date_rule) {
    switch (rules.newerActionType) {
        case 0:
            return by_rule(date_rule, replace_right, replace_left);
        case 1:
            if (item.left.size > item.right.size)
                return by_rule(rules.newerLeftSize, replace_right, replace_left);
            if (item.left.size < item.right.size)
                return by_rule(rules.newerRightSize, replace_right, replace_left);
            return 0;
        default:
            return 0;
    }
}

int conflict_action(const element& item, int rule) {
    const std::int64_t left = item.left.size;
    const std::int64_t right = item.right.size;
    switch (rule) {
        case template_::smaller_replaces_bigger:
            // With 10 bytes on the left and 20 on the right the left file is copied over the right
            // one; equal sizes leave both alone.
            return left < right ? replace_right : left > right ? replace_left : 0;
        case template_::bigger_replaces_smaller:
            return left < right ? replace_left : left > right ? replace_right : 0;
        default:
            return by_rule(rule, replace_right, replace_left);
    }
}

}  // namespace

int module::compare_times(const element::side& left, const element::side& right, int tolerance) {
    // The low 32 bits first: a difference that fits in 32 bits decides the tolerance test. Its size is
    // taken in 64 bits, so the one difference whose 32-bit negation overflows is not within any tolerance.
    const auto difference = static_cast<std::int32_t>(static_cast<std::uint32_t>(left.time) -
                                                      static_cast<std::uint32_t>(right.time));
    // The bound is exclusive: with a tolerance of 2, a difference of 1 counts as equal and a
    // difference of 2 does not.
    if (std::llabs(difference) < tolerance)
        return element::equal;
    // The full values give the order, because the sign of the 32-bit difference can mislead: a
    // left time larger by 3000000000 yields -1294967296.
    if (left.time > right.time)
        return element::newer_left;
    if (left.time < right.time)
        return element::newer_right;
    // Reached only by identical times when the tolerance is zero or negative.
    return element::equal;
}

void module::resolve_action(element& item, const template_record& rules) {
    item.action = 0;
    switch (item.state) {
        case element::single_left:
            item.action = by_rule(rules.singleLeft, create_right, delete_left);
            break;
        case element::single_right:
            // The arguments swap roles against the left-only case: making the right side like the
            // left means deleting here, since the left has no such entry.
            item.action = by_rule(rules.singleRight, delete_right, create_left);
            break;
        case element::orphan_left:
            item.action = by_rule(rules.orphanLeft, create_right, delete_left);
            break;
        case element::orphan_right:
            item.action = by_rule(rules.orphanRight, delete_right, create_left);
            break;
        case element::newer_left:
            item.action = newer_action(item, rules, rules.newerLeftDate);
            break;
        case element::newer_right:
            item.action = newer_action(item, rules, rules.newerRightDate);
            break;
        case element::conflict:
            item.action = conflict_action(item, rules.conflict);
            break;
        // Every other state, equal among them, keeps the 0 set above.
        default:
            break;
    }
}

void module::decide() {
    for (element& item : elements) {
        // An abort leaves the remaining elements with the state and action they had.
        if (aborted())
            return;
        if (item.state == element::pending) {
            if (item.is_folder) {
                item.state = element::equal;
            } else {
                item.state = compare_times(item.left, item.right, project.time_tolerance);
                // Sizes count only once the times agree: with a tolerance of 2, times 100 and 101
                // with different sizes are a conflict, while 100 and 105 are newer_right whatever
                // the sizes.
                if (item.state == element::equal && item.left.size != item.right.size)
                    item.state = element::conflict;
            }
        }
        // This must come before the backup flags, since it resets the whole word.
        resolve_action(item, sync_template);
        // The backup flags are only added to the finished word. Whether execution makes a backup
        // is settled in backs_up, from the kind flag and these same preferences.
        if (preferences.safe_sync) {
            if (preferences.backup_deleted) {
                if (item.action & element::remove_left)
                    item.action |= element::backup_left;
                if (item.action & element::remove_right)
                    item.action |= element::backup_right;
            }
            if (preferences.backup_replaced) {
                if (item.action & (element::copy_right_to_left | element::remove_left))
                    item.action |= element::backup_left;
                if (item.action & (element::copy_left_to_right | element::remove_right))
                    item.action |= element::backup_right;
            }
        }
        element_compared(item);
    }
}

}  // namespace bv::sync
