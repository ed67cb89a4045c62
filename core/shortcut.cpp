/*
 * Builds the paths of Desktop Entry files and writes, finds and removes them, for launchers as
 * well as for log-in entries. Both kinds get their path from shortcut_path, whose empty answer for
 * an unusable name makes the other functions do nothing. program_entry fills the entry and
 * write_desktop_entry puts it on disk; no state is kept between calls.
 */
#include "core/shortcut.hpp"

#include <boost/filesystem/operations.hpp>

#include "core/desktop_entry.hpp"
#include "core/system.hpp"
#include "core/xdg.hpp"

namespace bv::core {

namespace {

const std::string extension = ".desktop";

// The length of 2 is given explicitly because the string would otherwise end at the NUL and only
// '/' would be looked for.
bool acceptable_name(const std::string& name) {
    return name.find_first_of(std::string("/\0", 2)) == std::string::npos && name != "." && name != "..";
}

std::string autostart_path(const std::string& value_name, bool all_users) {
    const std::string base = all_users ? xdg::first_system_config() : xdg::config_home();
    return shortcut_path(value_name, base + "/autostart");
}

}  // namespace

std::string shortcut_path(const std::string& name, const std::string& folder) {
    if (!acceptable_name(name))
        return {};
    return (folder.empty() ? xdg::desktop() : folder) + "/" + name + extension;
}

bool write_shortcut(const std::string& path, const shortcut_description& d) {
    if (path.empty())
        return false;
    // The displayed name is taken back from the path: "/x/Plan.desktop" shows as "Plan". A file
    // called just ".desktop" keeps its name, since nothing would be left.
    std::string name = boost::filesystem::path(path).filename().string();
    if (name.size() > extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
        name.resize(name.size() - extension.size());
    desktop_entry entry = program_entry(name, d.description, d.target, d.arguments, d.working_directory);
    entry.icon = d.icon_file;
    return write_desktop_entry(path, entry, 0755) == 0;
}

bool create_shortcut(const std::string& name, const shortcut_description& description,
                     const std::string& folder) {
    return write_shortcut(shortcut_path(name, folder), description);
}

bool shortcut_exists(const std::string& name, const std::string& folder) {
    const std::string path = shortcut_path(name, folder);
    boost::system::error_code ignored;
    // A launcher that is a dangling link still counts as existing.
    return !path.empty() && boost::filesystem::exists(boost::filesystem::symlink_status(path, ignored));
}

void remove_shortcut(const std::string& name, const std::string& folder) {
    const std::string path = shortcut_path(name, folder);
    if (!path.empty())
        boost::filesystem::remove(path);
}

void set_autostart(const std::string& value_name, bool all_users) {
    const std::string path = autostart_path(value_name, all_users);
    if (path.empty())
        return;
    // The error can be dropped: without the folder, the write below fails as well.
    boost::system::error_code ignored;
    boost::filesystem::create_directories(boost::filesystem::path(path).parent_path(), ignored);
    const desktop_entry entry = program_entry(value_name, {}, module_path(), {}, {});
    write_desktop_entry(path, entry, 0644);
}

void remove_autostart(const std::string& value_name) {
    // Each entry is tried on its own, so lacking the rights for the one of all users doesn't keep
    // the user's own from being removed.
    for (const bool all_users : {false, true}) {
        const std::string path = autostart_path(value_name, all_users);
        boost::system::error_code ignored;
        if (!path.empty())
            boost::filesystem::remove(path, ignored);
    }
}

}  // namespace bv::core
