// Walks a listed folder tree depth first, in pre-order: the nodes of a level in their order, each
// folder followed at once by its whole content. Used by the thread that owns the tree; the tree must
// not change while it is walked.
#pragma once

#include <vector>

#include "sync/filesystem/folder_tree.hpp"

namespace bv::sync {

class depth_first_iterator {
  public:
    depth_first_iterator() = default;  // the end of every walk
    explicit depth_first_iterator(folder_tree& tree);

    folder_tree::node& operator*() const { return *stack_.back().position; }
    folder_tree::node* operator->() const { return &*stack_.back().position; }
    depth_first_iterator& operator++();
    // Equal when both stand on the same node, or both are at the end.
    bool operator==(const depth_first_iterator& other) const;

  private:
    struct level_position {
        folder_tree* level;
        folder_tree::iterator position;
    };
    void pop_exhausted();

    // The current node's level on top; empty once the top level is exhausted.
    std::vector<level_position> stack_;
};

}  // namespace bv::sync
