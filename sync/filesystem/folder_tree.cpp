/*
 * Keeps one level of entries in a std::list and finds nodes by name or by path. The list matters:
 * an iterator from append stays valid while more nodes are added, so a listing can fill a node's
 * children through it. The failure mark belongs to a level, not to its nodes.
 */
#include "sync/filesystem/folder_tree.hpp"

#include <iterator>
#include <utility>

namespace bv::sync {

folder_tree::iterator folder_tree::append(const filesystem::entry& value) {
    nodes_.push_back(node{value, folder_tree()});
    return std::prev(nodes_.end());
}

folder_tree::iterator folder_tree::append(filesystem::entry&& value) {
    nodes_.push_back(node{std::move(value), folder_tree()});
    return std::prev(nodes_.end());
}

void folder_tree::keep_first(std::size_t count) {
    if (count < nodes_.size())
        nodes_.erase(std::next(nodes_.begin(), static_cast<std::ptrdiff_t>(count)), nodes_.end());
}

folder_tree::iterator folder_tree::find_name(const std::string& name) {
    for (auto it = nodes_.begin(); it != nodes_.end(); ++it) {
        if (it->value.name == name)
            return it;
    }
    return nodes_.end();
}

// Empty elements are skipped, so "a//b/" finds the same node as "a/b"; an empty path finds nothing
// and answers this level's end.
folder_tree::location folder_tree::find_path(const std::string& relative_path) {
    location where{this, nodes_.end()};
    std::size_t start = 0;
    while (start <= relative_path.size()) {
        std::size_t slash = relative_path.find('/', start);
        if (slash == std::string::npos)
            slash = relative_path.size();
        if (slash > start) {
            // The position is at the end only before the first element, which is therefore looked
            // up in this level. For "a/b", "a" is found here and "b" among its children.
            if (where.position != where.level->end())
                where.level = &where.position->children;
            where.position = where.level->find_name(relative_path.substr(start, slash - start));
            if (!where.found())
                return where;
        }
        start = slash + 1;
    }
    return where;
}

folder_tree::iterator folder_tree::begin() {
    return nodes_.begin();
}
folder_tree::iterator folder_tree::end() {
    return nodes_.end();
}
folder_tree::const_iterator folder_tree::begin() const {
    return nodes_.begin();
}
folder_tree::const_iterator folder_tree::end() const {
    return nodes_.end();
}
std::size_t folder_tree::size() const {
    return nodes_.size();
}
bool folder_tree::empty() const {
    return nodes_.empty();
}

void folder_tree::clear() {
    nodes_.clear();
    // A cleared level can be filled anew, so the mark of the earlier listing must go; keep_first
    // leaves it as it is.
    enumeration_failed = false;
}

}  // namespace bv::sync
