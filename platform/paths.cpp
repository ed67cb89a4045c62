/*
 * Splits and joins paths as plain text, without touching the disk or resolving "." and "..".
 */
#include "platform/paths.hpp"

namespace bv::platform {

std::string join_path(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::string relative_path_of(const std::string& full_path, const std::string& base) {
    std::size_t length = base.size();
    if (length > 0 && base.back() == '/')
        --length;
    // The base's text is not compared, so the path must lie below it: "/a/b/c" with "/a/" gives
    // length 2 and "b/c"; the base itself gives an empty string.
    return length + 1 < full_path.size() ? full_path.substr(length + 1) : std::string();
}

std::string parent_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string leaf_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_within(const std::string& path, const std::string& folder) {
    // The separator check keeps "/ab" from counting as inside "/a".
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

}  // namespace bv::platform
