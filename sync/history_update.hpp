// The merge of a folder pair's two history sets with what a fresh listing of both sides holds. Pure
// function over ordered sets of names; callable from any thread on sets it alone uses.
#pragma once

#include <algorithm>
#include <iterator>

namespace bv::sync {

// X := (left_history ^ right_history) - (seen_left ^ seen_right), then each history := (history |
// seen on its side) - X. A name that one history held and the other did not, and that both sides now
// agree on, leaves both histories. When the listings were complete, a name that neither side holds any
// more also leaves both: kept, a new entry of that name on one side would later read as deleted on the
// other and be removed. A listing cut short proves nothing about what it did not reach.
template <class Set>
void merge_history(Set& left_history, Set& right_history, const Set& seen_left, const Set& seen_right,
                   bool listings_complete) {
    const auto cmp = left_history.key_comp();
    Set known_apart(cmp), seen_apart(cmp), dropped(cmp);
    std::set_symmetric_difference(left_history.begin(), left_history.end(), right_history.begin(),
                                  right_history.end(), std::inserter(known_apart, known_apart.end()), cmp);
    std::set_symmetric_difference(seen_left.begin(), seen_left.end(), seen_right.begin(), seen_right.end(),
                                  std::inserter(seen_apart, seen_apart.end()), cmp);
    std::set_difference(known_apart.begin(), known_apart.end(), seen_apart.begin(), seen_apart.end(),
                        std::inserter(dropped, dropped.end()), cmp);
    if (listings_complete)
        for (const auto& name : left_history)
            if (right_history.count(name) && !seen_left.count(name) && !seen_right.count(name))
                dropped.insert(name);
    const auto update = [&](Set& history, const Set& seen) {
        history.insert(seen.begin(), seen.end());
        for (const auto& name : dropped)
            history.erase(name);
    };
    update(left_history, seen_left);
    update(right_history, seen_right);
}

}  // namespace bv::sync
