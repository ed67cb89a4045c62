// Text functions on the paths of the directory layer: '/' is the only separator. Pure functions.
#pragma once

#include <string>

namespace bv::sync::filesystem {

// folder + '/' + name, without doubling a separator that ends the folder.
std::string join_path(const std::string& folder, const std::string& name);

// Drops one trailing '/' from the base, then the base and one separator from the front of the path.
std::string relative_path_of(const std::string& full_path, const std::string& base);

// The path without its last element: "/" for an element of the root, "." for a bare name.
std::string parent_of(const std::string& path);

// The last element of a path.
std::string leaf_of(const std::string& path);

}  // namespace bv::sync::filesystem
