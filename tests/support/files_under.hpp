// Test helper: every file and link under a folder, by its path relative to the folder (links are not
// followed, so a link is listed under its own name). Used by one thread.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace bv::testing {

inline std::set<std::string> files_under(const std::filesystem::path& root) {
    std::set<std::string> found;
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        if (!it->is_directory() || it->is_symlink())
            found.insert(it->path().lexically_relative(root).string());
    return found;
}

}  // namespace bv::testing
