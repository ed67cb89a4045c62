// The merge of a folder pair's two history sets with what a fresh listing of both sides holds. Pure
// functions over ordered sets of names; callable from any thread on sets the caller alone uses.
#pragma once

#include <algorithm>
#include <iterator>
#include <string>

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
void merge_history(Set& left_history, Set& right_history, const Set& seen_left, const Set& seen_right,
                   const Set& unread_folders) {
    const auto cmp = left_history.key_comp();
    Set kept_left(cmp), kept_right(cmp);
    const auto readable = [&](const Set& names, Set* kept) {
        Set part(cmp);
        for (const auto& name : names) {
            if (!below_any(unread_folders, name))
                part.insert(name);
            else if (kept)
                kept->insert(name);
        }
        return part;
    };
    const Set known_left = readable(left_history, &kept_left), known_right = readable(right_history, &kept_right);
    const Set now_left = readable(seen_left, nullptr), now_right = readable(seen_right, nullptr);

    Set known_apart(cmp), seen_apart(cmp), dropped(cmp);
    std::set_symmetric_difference(known_left.begin(), known_left.end(), known_right.begin(), known_right.end(),
                                  std::inserter(known_apart, known_apart.end()), cmp);
    std::set_symmetric_difference(now_left.begin(), now_left.end(), now_right.begin(), now_right.end(),
                                  std::inserter(seen_apart, seen_apart.end()), cmp);
    std::set_difference(known_apart.begin(), known_apart.end(), seen_apart.begin(), seen_apart.end(),
                        std::inserter(dropped, dropped.end()), cmp);
    for (const auto& name : known_left)
        if (known_right.count(name) && !now_left.count(name) && !now_right.count(name))
            dropped.insert(name);
    const auto update = [&](Set& history, const Set& known, const Set& seen, const Set& kept) {
        history = known;
        history.insert(seen.begin(), seen.end());
        for (const auto& name : dropped)
            history.erase(name);
        history.insert(kept.begin(), kept.end());
    };
    update(left_history, known_left, now_left, kept_left);
    update(right_history, known_right, now_right, kept_right);
}

}  // namespace bv::sync
