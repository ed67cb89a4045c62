#include "core/xdg.hpp"

#include <fstream>
#include <optional>
#include <sstream>

#include "core/system.hpp"

namespace bv::core::xdg {

namespace {

bool absolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

// The folder that one line of user-dirs.dirs gives for the key, in the two forms that file is
// written in: XDG_DESKTOP_DIR="$HOME/Desktop" or XDG_DESKTOP_DIR="/abs/path".
std::optional<std::string> user_dir_line(const std::string& line, const std::string& key) {
    const std::string start = key + "=\"";
    if (line.rfind(start, 0) != 0 || line.size() < start.size() + 1 || line.back() != '"')
        return std::nullopt;
    const std::string value = line.substr(start.size(), line.size() - start.size() - 1);
    if (value.rfind("$HOME/", 0) == 0)
        return home_path() + value.substr(5);
    if (value == "$HOME")
        return home_path();
    if (absolute(value))
        return value;
    return std::nullopt;
}

}  // namespace

std::string config_home() {
    const std::string given = get_env("XDG_CONFIG_HOME");
    return absolute(given) ? given : home_path() + "/.config";
}

std::string first_system_config() {
    std::istringstream entries(get_env("XDG_CONFIG_DIRS"));
    for (std::string entry; std::getline(entries, entry, ':');)
        if (absolute(entry))
            return entry;
    return "/etc/xdg";
}

std::string desktop() {
    const std::string given = get_env("XDG_DESKTOP_DIR");
    if (absolute(given))
        return given;
    // The file is sourced by shells, so a later line of the key wins.
    std::optional<std::string> found;
    std::ifstream dirs(config_home() + "/user-dirs.dirs");
    for (std::string line; std::getline(dirs, line);)
        if (auto folder = user_dir_line(line, "XDG_DESKTOP_DIR"))
            found = std::move(folder);
    return found.value_or(home_path() + "/Desktop");
}

}  // namespace bv::core::xdg
