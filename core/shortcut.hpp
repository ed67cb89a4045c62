// Desktop launchers that start the program for one project, and the entry that starts the program at
// log-in: Desktop Entry files in the shortcut folder (the desktop when empty) and in the autostart
// folder of the user or of all users. Called on the GUI thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bv::core {

struct shortcut_description {
    std::string title;  // carried with the record, not written
    std::string target;
    std::vector<std::string> arguments;  // one element per argument of the started program
    std::string description;
    std::string icon_file;
    std::int32_t icon_index = 0;  // carried, not written
    std::string working_directory;
};

// folder + "/" + name + ".desktop", in the desktop folder when the folder is empty; "" for a name
// that holds '/' or NUL or is "." or "..", for which no operation below touches anything.
std::string shortcut_path(const std::string& name, const std::string& folder);
// Writes the launcher with mode 0755, replacing an existing one; true when the file stands complete.
bool write_shortcut(const std::string& path, const shortcut_description& description);
bool create_shortcut(const std::string& name, const shortcut_description& description,
                     const std::string& folder);
bool shortcut_exists(const std::string& name, const std::string& folder);
// Removes the launcher when there is one; a failure throws boost::filesystem::filesystem_error.
void remove_shortcut(const std::string& name, const std::string& folder);

// <value name>.desktop running the program at log-in, for the user or, with root, for all users.
// Failures are not reported.
void set_autostart(const std::string& value_name, bool all_users);
// Removes both entries; failures are not reported.
void remove_autostart(const std::string& value_name);

}  // namespace bv::core
