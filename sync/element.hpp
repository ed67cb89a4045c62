// One compared entry of a folder pair: its two sides, its compare state and the action flag word that
// deciding gives it. A plain value: the engine's list, its listeners and the compare view keep copies,
// each used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "sync/filesystem/entry.hpp"

namespace bv::sync {

struct element {
    // What one side holds; a side without an entry has an empty path, time 0 and size 0.
    struct side {
        std::string full_path;
        std::int64_t time = 0;  // last-write time, Unix seconds
        std::int64_t size = 0;  // bytes; 0 for folders
        // The rest of the version of a file as the listing read it; inode 0 where it was not read.
        std::int64_t nanoseconds = 0;
        std::uint64_t inode = 0;
        std::uint64_t device = 0;
        filesystem::file_version version() const { return {size, time, nanoseconds, inode, device}; }
    };

    enum state : int {
        pending = 0,       // on both sides, not yet compared
        equal = 1,         // both sides are the same (every folder on both sides)
        single_left = 2,   // only left, unknown to the right history: new on the left
        single_right = 3,  // only right, unknown to the left history: new on the right
        orphan_left = 4,   // only left, known to the right history: deleted on the right
        orphan_right = 5,  // only right, known to the left history: deleted on the left
        newer_left = 6,
        newer_right = 7,
        conflict = 8,  // same time within the tolerance, different size
    };

    enum action : int {
        copy_left_to_right = 0x1,
        copy_right_to_left = 0x2,
        remove_left = 0x4,
        remove_right = 0x8,
        backup_left = 0x10,  // marks only: execution decides each backup by its own test
        backup_right = 0x20,
        created = 0x10000,
        replaced = 0x20000,
        removed = 0x40000,
    };

    bool is_folder = false;
    std::string relative_path;
    std::string name;
    side left;
    side right;
    int state = pending;
    int action = 0;

    bool has_left() const { return state != single_right && state != orphan_right; }
    bool has_right() const { return state != single_left && state != orphan_left; }

    // List order: the relative paths' bytes as unsigned values, a prefix first, so a folder comes
    // before everything below it.
    static bool before(const element& a, const element& b) { return a.relative_path < b.relative_path; }
};

}  // namespace bv::sync
