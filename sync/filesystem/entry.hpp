// One entry of a folder listing. A plain value, copied into the folder tree; the engine's matching
// sets `matched`, and it reads sizes and times through the directory operations.
#pragma once

#include <cstdint>
#include <string>

namespace bv::sync::filesystem {

struct entry {
    bool matched = false;
    bool is_folder = false;
    std::string full_path;      // the listed folder, '/', the name
    std::string name;           // the leaf name
    std::string relative_path;  // below the base folder, '/' separated
    std::int64_t size = 0;
    std::int64_t time = 0;
};

}  // namespace bv::sync::filesystem
