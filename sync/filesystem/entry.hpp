// One entry of a folder listing. A plain value, copied into the folder tree; the engine's matching
// sets `matched`. `size` and `time` stay 0: the listing keeps what it read of the entry beside them, in
// `listed`, so that the analysis needs no second look-up of the path.
#pragma once

#include <cstdint>
#include <string>

namespace bv::sync::filesystem {

// What a listing read of a file: whatever writes, replaces or removes the file afterwards changes at
// least one of these. Unknown (inode 0) for a folder and for an entry whose status was not read.
struct file_version {
    std::int64_t size = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    bool known() const { return inode != 0; }
    bool operator==(const file_version&) const = default;
};

struct entry {
    bool matched = false;
    bool is_folder = false;
    std::string full_path;      // the listed folder, '/', the name
    std::string name;           // the leaf name
    std::string relative_path;  // below the base folder, '/' separated
    std::int64_t size = 0;
    std::int64_t time = 0;
    // As get_time and get_size of the directory answer them, when `read` is set: a folder, and an entry
    // whose status could not be read, has the zero file time and size 0. A file also keeps the rest of
    // its version; inode 0 for anything else.
    struct status_read {
        bool read = false;
        std::int64_t time = 0;
        std::int64_t size = 0;
        std::int64_t nanoseconds = 0;
        std::uint64_t inode = 0;
        std::uint64_t device = 0;
    } listed;
};

}  // namespace bv::sync::filesystem
