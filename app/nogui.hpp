// The command-line run: loads one stored project, analyses it (or one entry of it) and, unless told
// not to, synchronises it, printing progress and one comparison line per entry on the verbose
// channel. Runs on the main thread only, with no service thread and no window.
#pragma once

#include <string>

#include "core/time.hpp"

namespace bv::sync {
struct element;
}

namespace bv::nogui {

// Exit statuses beside 0 (success) and -1 (no project named, a project file that cannot be opened or
// an element that is not a relative path inside the folders): a run that failed or was refused before
// it changed anything, and a run that went through but not all of it (an entry that could not be
// synchronised, or one of the module's run faults).
inline constexpr int run_failed = 1;
inline constexpr int elements_failed = 2;

int run(int argc, char** argv);

// The module's question for a missing base folder: says so on the standard error and answers false,
// so the folder is not created.
bool nonexistant_base(const std::string& folder);

// One comparison line on the verbose channel.
void print_comparison(const sync::element& element);

// Listener for the signals whose news the console does not show.
struct empty_function {
    template <class... Arguments>
    void operator()(const Arguments&...) const noexcept {}
};

// The pieces of the run's header and the text of one comparison line, without its line feed.
std::string header_date(core::time_value time);   // "Dec 21 2026" whatever the locale
std::string header_clock(core::time_value time);  // "18:04:46"
std::string comparison_line(const std::string& relative_path, int state);

// An element named on the command line must stay below the base folders.
bool acceptable_element(const std::string& relative_path);

}  // namespace bv::nogui
