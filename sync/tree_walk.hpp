// Walks a listed folder tree: depth first in the listing's order (pre-order: the nodes of a level in
// their order, each folder followed at once by its whole content), or in the order of the relative
// paths, each level taken by name. Used by the thread that owns the tree; the tree must not change while
// it is walked, but for what a callback does to the node it is given.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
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

// Sets `matched` on every node after the first count ones of the depth-first walk: the nodes that a walk
// stopped after count entries did not reach.
void mark_after(folder_tree& tree, std::size_t count);

// The nodes of one level by name, bytes as unsigned values, equal names in the level's order.
std::vector<folder_tree::node*> sorted_by_name(folder_tree& level);

// Whether folder + '/' orders before name, bytes as unsigned values: the content of a folder comes after
// the siblings whose names extend the folder's name by a byte below '/' ("a", "a-b", "a/c").
bool content_before(const std::string& folder, const std::string& name);

// One level in the order of the relative paths below it: visit(node, held) for each node by name, and
// enter(node, held) for the content of each non-empty folder whose visit answered true, where that
// content falls between the later siblings. visit may take the node's texts; held is what it set for the
// content (a copy of the folder's name is kept for the order).
template <class Held, class Visit, class Enter>
void walk_level_in_path_order(folder_tree& level, Visit&& visit, Enter&& enter) {
    struct pending {
        folder_tree::node* folder;
        std::string name;
        Held held;
    };
    std::vector<pending> folders;  // the innermost last: its content orders before the others'
    const auto enter_before = [&](const std::string* name) {
        while (!folders.empty() && (name == nullptr || content_before(folders.back().name, *name))) {
            pending next = std::move(folders.back());
            folders.pop_back();
            enter(*next.folder, next.held);
        }
    };
    for (folder_tree::node* next : sorted_by_name(level)) {
        folder_tree::node& node = *next;
        enter_before(&node.value.name);
        const bool has_content = node.value.is_folder && !node.children.empty();
        std::string name = has_content ? node.value.name : std::string();
        Held held{};
        if (!visit(node, held) || !has_content)
            continue;
        // Folders of one name (a listing may repeat a name) are entered in the level's order.
        auto place = folders.end();
        while (place != folders.begin() && std::prev(place)->name == name)
            --place;
        folders.insert(place, {&node, std::move(name), std::move(held)});
    }
    enter_before(nullptr);
}

// A whole tree in the order of the relative paths: take(node) for each node, and the content of each
// folder for which it answered true. With release set, each folder's content is emptied once walked, so
// that a tree taken apart by the walk gives its memory back as it goes.
template <class Take>
void walk_in_path_order(folder_tree& tree, Take& take, bool release = false) {
    walk_level_in_path_order<bool>(
        tree, [&take](folder_tree::node& node, bool&) { return take(node); },
        [&take, release](folder_tree::node& folder, bool) {
            walk_in_path_order(folder.children, take, release);
            if (release)
                folder.children.clear();
        });
}

}  // namespace bv::sync
