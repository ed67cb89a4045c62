/*
 * Walks a folder tree with an explicit stack instead of recursion, and supplies the name order for
 * path-order walks. Each stack entry is a level and a position in it; while a folder's content is
 * walked, the entry below still stands on that folder.
 */
#include "sync/tree_walk.hpp"

#include <algorithm>

namespace bv::sync {

depth_first_iterator::depth_first_iterator(folder_tree& tree) {
    stack_.push_back({&tree, tree.begin()});
    pop_exhausted();
}

depth_first_iterator& depth_first_iterator::operator++() {
    level_position& top = stack_.back();
    if (top.position->value.is_folder) {
        // An empty folder is pushed too; pop_exhausted then drops its level at once and steps past
        // the folder.
        folder_tree& content = top.position->children;
        stack_.push_back({&content, content.begin()});
    } else {
        ++top.position;
    }
    pop_exhausted();
    return *this;
}

void depth_first_iterator::pop_exhausted() {
    while (!stack_.empty() && stack_.back().position == stack_.back().level->end()) {
        stack_.pop_back();
        // The parent still stood on the finished folder; if that was its last node, the loop pops
        // the parent as well.
        if (!stack_.empty())
            ++stack_.back().position;
    }
}

bool depth_first_iterator::operator==(const depth_first_iterator& other) const {
    if (stack_.empty() || other.stack_.empty())
        return stack_.empty() == other.stack_.empty();
    // Node addresses are compared because iterators of different levels may not be.
    return &*stack_.back().position == &*other.stack_.back().position;
}

void mark_after(folder_tree& tree, std::size_t count) {
    for (depth_first_iterator node(tree), end; node != end; ++node) {
        if (count == 0)
            node->value.matched = true;
        else
            --count;
    }
}

std::vector<folder_tree::node*> sorted_by_name(folder_tree& level) {
    std::vector<folder_tree::node*> nodes;
    nodes.reserve(level.size());
    for (folder_tree::node& node : level)
        nodes.push_back(&node);
    std::stable_sort(nodes.begin(), nodes.end(), [](const folder_tree::node* a, const folder_tree::node* b) {
        return a->value.name < b->value.name;
    });
    return nodes;
}

bool content_before(const std::string& folder, const std::string& name) {
    const std::size_t common = std::min(folder.size(), name.size());
    if (const int order = folder.compare(0, common, name, 0, common); order != 0)
        return order < 0;
    // Equal up to the shorter: a name no longer than the folder's is its prefix and comes first.
    return name.size() > folder.size() && static_cast<unsigned char>(name[folder.size()]) > '/';
}

}  // namespace bv::sync
