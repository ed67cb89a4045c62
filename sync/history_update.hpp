// The merge of a folder pair's two history sets with what a fresh listing of both sides holds. Pure
// functions over ordered sets of names; callable from any thread on sets the caller alone uses.
#pragma once

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

namespace bv::sync {

// Whether the path lies below one of the folders (relative paths, '/' between their levels).
template <class Set>
bool below_any(const Set& folders, const std::string& path) {
    if (folders.empty())
        return false;
    for (auto slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (folders.count(path.substr(0, slash)))
            return true;
    return false;
}

// Names below a folder that one side could not read keep their place in both histories as it was:
// the listing proves nothing about them. For every other name, X := (left_history ^ right_history) -
// (seen_left ^ seen_right), a name that neither side holds any more joins X, and each history :=
// (history | seen on its side) - X. So a name that one history held and the other did not, and that
// both sides now agree on, leaves both histories; and a name gone from both sides leaves both: kept,
// a new entry of that name on one side would later read as deleted on the other and be removed.
template <class Set>
void merge_history(Set& left_history, Set& right_history, Set seen_left, Set seen_right,
                   const Set& unread_folders) {
    // One pass over the four ordered sets, name by name; each name that stays moves its node into the
    // new set, so no name is copied.
    const auto cmp = left_history.key_comp();
    Set merged_left(cmp), merged_right(cmp);
    Set* const sources[] = {&left_history, &right_history, &seen_left, &seen_right};
    typename Set::iterator at[] = {left_history.begin(), right_history.begin(), seen_left.begin(),
                                   seen_right.begin()};
    for (;;) {
        const typename Set::key_type* name = nullptr;
        for (int i = 0; i < 4; ++i)
            if (at[i] != sources[i]->end() && (name == nullptr || cmp(*at[i], *name)))
                name = &*at[i];
        if (name == nullptr)
            break;
        bool held[4];
        for (int i = 0; i < 4; ++i)
            held[i] = at[i] != sources[i]->end() && !cmp(*name, *at[i]);
        const bool in_left = held[0], in_right = held[1], on_left = held[2], on_right = held[3];
        bool keep_left = in_left, keep_right = in_right;
        if (!below_any(unread_folders, *name)) {
            const bool dropped = ((in_left != in_right) && on_left == on_right) ||
                                 (in_left && in_right && !on_left && !on_right);
            keep_left = (in_left || on_left) && !dropped;
            keep_right = (in_right || on_right) && !dropped;
        }
        // The node to keep comes from the history where it has one, else from what was seen.
        const auto take = [&](int history, int seen, bool keep, Set& merged) {
            const int from = held[history] ? history : seen;
            if (keep)
                merged.insert(merged.end(), sources[from]->extract(at[from]++));
        };
        take(0, 2, keep_left, merged_left);
        take(1, 3, keep_right, merged_right);
        for (int i = 0; i < 4; ++i)
            if (held[i] && at[i] != sources[i]->end() && !cmp(*at[i], *name) && !cmp(*name, *at[i]))
                ++at[i];
    }
    left_history = std::move(merged_left);
    right_history = std::move(merged_right);
}

}  // namespace bv::sync
