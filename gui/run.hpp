// The windowed start: the main window run, or the quicksync run of the project file that the command
// line names. Each builds the application when none exists and runs on the process's main thread,
// which becomes the GUI thread; each answers the process's exit code.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/display.hpp"

class QApplication;

namespace bv::gui {

// The quicksync run when the command line names a project file (a non-empty value), else the main
// window run, each given the count and list unchanged.
int run(int argc, char** argv);
// One main window per user: -1 when another holds the instance lock, else the event loop's result.
// The run ends only through Exit.
int run_main_dialog(int argc, char** argv);
// The quicksync window on the project file: -1 when the file cannot be opened, else the run's exit
// status (quicksync::dialog::exit_status). The second form runs on the given application and calls
// loop_ended, when given, once the event loop has returned (tests).
int run_quicksync(int argc, char** argv);
// Before the forms above make their application: empty when there is one already or a window can be
// shown, else why none can (the toolkit would end the process). A quicksync run without a display
// says so on the error channel and answers 1, touching nothing; the main window run answers -1. A
// check made is left in `check`, holding its connection to the display: reset it once the
// application has been made, and not before, so that the X server never loses its last client in
// between (a server without a desktop resets then, and refuses the application).
std::string display_missing(std::optional<platform::display_check>& check);
int run_quicksync(QApplication& application, const std::function<void()>& loop_ended = {});

}  // namespace bv::gui
