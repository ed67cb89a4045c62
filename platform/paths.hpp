// Text functions on paths, whose only separator is '/'. Pure functions, callable from any thread.
#pragma once

#include <string>

namespace bv::platform {

// folder + '/' + name, without doubling a separator that ends the folder; the name alone when the
// folder is "" (a path relative to a base joined to the base's own level).
std::string join_path(const std::string& folder, const std::string& name);

// Drops one trailing '/' from the base, then the base and one separator from the front of the path.
std::string relative_path_of(const std::string& full_path, const std::string& base);

// The path without its last element: "/" for an element of the root, "." for a bare name.
std::string parent_of(const std::string& path);

// The last element of a path.
std::string leaf_of(const std::string& path);

// True when the path is the folder or lies below it.
bool is_within(const std::string& path, const std::string& folder);

}  // namespace bv::platform
