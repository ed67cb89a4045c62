// Storing one project record of a window in the running profile's project store, for the commands
// that must report a record that did not reach its file, and taking into a window's record what a
// run by another process (a timer, a launcher) stored since the window loaded it. GUI thread.
#pragma once

#include <string>

#include "gui/save_record.hpp"
#include "sync/project.hpp"

namespace bv::gui {

// Answers whether the record's file now holds it; when it does not, the window's box has been shown:
// the store failed (nothing changed on disk then), or the record did not read whole, which is never
// written, since it holds defaults past the point where its file broke off and, stored, would read
// whole and run by them.
bool store_project(QWidget* window, const sync::project::version_1_1::object& project,
                   const save_failure_box& box);

// The saves of a window's own record of a project.
enum class window_save {
    settings,  // the properties' OK, the wizard's Finish: the record holds the time the window knows
    own_run,   // the end of the window's own run: the record holds the run's time
};

// Called before a window stores its own record of a project that it loaded under `loaded_name`:
// where that name's file reads whole and holds a last_sync other than the record's file_last_sync,
// another process (a timer, a launcher) stored a run since the window last read or wrote the file.
// The record then takes that time, at the end of the window's own run only when it is later than
// the run's, and its rotation_index too while both name the same folders, so that the save never
// rolls back what the other run wrote. A missing, damaged or unreadable file gives nothing. Answers
// whether the record took anything.
bool take_stored_run(sync::project::version_1_1::object& project, const std::string& loaded_name,
                     window_save save);

}  // namespace bv::gui
