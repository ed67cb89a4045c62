// The one writer of Desktop Entry files: the desktop launchers, the start-at-log-in entries and the
// at-log-on jobs. A file is UTF-8 with line feeds, holds the keys below in this order and is always
// replaced whole. Callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bv::core {

struct desktop_entry {
    std::string name;
    std::string comment;            // written only when not empty
    std::vector<std::string> exec;  // the program, then each argument
    std::string path;               // the working folder, written only when not empty
    std::string icon;               // written only when not empty
};

// An entry that starts the program with the arguments from the working folder.
desktop_entry program_entry(const std::string& name, const std::string& comment, const std::string& program,
                            const std::vector<std::string>& arguments, const std::string& path);

// One argument of Exec= as the value is written: in double quotes with '"', '`', '$' and '\'
// escaped, every '%' doubled (before the value escapes run over the whole value).
std::string desktop_exec_word(const std::string& argument);

// The file's text; nothing when a value holds a control character other than a line feed, a tab or
// a carriage return, or bytes that are not UTF-8.
std::optional<std::string> desktop_entry_text(const desktop_entry& entry);

// Replaces the file with the entry and gives it the mode; answers 0 when the file stands complete,
// EINVAL for a refused value (nothing is written), else the errno of the step that failed.
int write_desktop_entry(const std::string& file, const desktop_entry& entry, unsigned mode);

}  // namespace bv::core
