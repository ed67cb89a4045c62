// Storing one project record of a window in the running profile's project store, for the commands
// that must report a record that did not reach its file. GUI thread.
#pragma once

#include "sync/project.hpp"

namespace bv::gui {

// Answers whether the record's file now holds it: false when the store failed (nothing changed on
// disk then), and for a record that did not read whole, which is never written, since it holds
// defaults past the point where its file broke off and, stored, would read whole and run by them.
bool store_project(const sync::project::version_1_1::object& project);

}  // namespace bv::gui
