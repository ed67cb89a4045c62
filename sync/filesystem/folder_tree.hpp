// The tree of entries that a listing fills: one level is an ordered list of nodes, each with its entry
// and, for folders of a recursive listing, the level below it. A plain value used by one thread.
#pragma once

#include <cstddef>
#include <list>
#include <string>

#include "sync/filesystem/entry.hpp"

namespace bv::sync {

class folder_tree {
  public:
    struct node;
    using level_type = std::list<node>;
    using iterator = level_type::iterator;
    using const_iterator = level_type::const_iterator;

    // Where find_path ended: the node of the last element and the level it lies in, or the end of
    // the level where an element is missing.
    struct location {
        folder_tree* level;
        iterator position;
        bool found() const { return position != level->end(); }
    };

    // A new node with a copy of the entry and no children, at the end of this level.
    iterator append(const filesystem::entry& value);
    iterator append(filesystem::entry&& value);
    // Drops every node after the first count ones.
    void keep_first(std::size_t count);
    // The first node of this level whose name equals the text byte for byte, or end().
    iterator find_name(const std::string& name);
    // Follows the '/'-separated elements of a relative path down from this level.
    location find_path(const std::string& relative_path);

    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;
    std::size_t size() const;
    bool empty() const;
    void clear();

    // Set when this level's folder could not be enumerated completely: its missing entries are
    // unknown, not deleted, and the engine must not act on them.
    bool enumeration_failed = false;

  private:
    level_type nodes_;
};

struct folder_tree::node {
    filesystem::entry value;
    folder_tree children;
};

}  // namespace bv::sync
