#include "sync/tree_walk.hpp"

namespace bv::sync {

depth_first_iterator::depth_first_iterator(folder_tree& tree) {
    stack_.push_back({&tree, tree.begin()});
    pop_exhausted();
}

depth_first_iterator& depth_first_iterator::operator++() {
    level_position& top = stack_.back();
    if (top.position->value.is_folder) {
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
        if (!stack_.empty())
            ++stack_.back().position;
    }
}

bool depth_first_iterator::operator==(const depth_first_iterator& other) const {
    if (stack_.empty() || other.stack_.empty())
        return stack_.empty() == other.stack_.empty();
    return &*stack_.back().position == &*other.stack_.back().position;
}

}  // namespace bv::sync
