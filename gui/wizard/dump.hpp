// The summary of a project that the wizard writes to the debug channel whenever it loads or stores
// one. It never holds the folder masks, the date filters, the launcher, the schedule or the run-as
// account. Callable from any thread.
#pragma once

#include "sync/project.hpp"

namespace bv::core {
class log_channel;
}

namespace bv::gui::wizard {

void dump_project(core::log_channel& channel, const sync::project::version_1_1::object& record);

}  // namespace bv::gui::wizard
