// The steps that bring the system in line with a project record, one function for each: removing and
// creating its scheduled job, its desktop launcher and its real-time proxy. A step never throws: what
// it threw comes back in its outcome for the caller to report, and each caller runs the steps it
// needs in its own order. GUI thread only, as `tasks` is.
//
// The proxy steps take the record that owns the proxy (the main window's list entry), never a copy.
#pragma once

#include <exception>

#include "core/scheduled_task.hpp"
#include "sync/preferences.hpp"
#include "sync/project.hpp"

namespace bv::sync::project::registration {

// What one step came to: true when it went through; otherwise what it threw.
struct outcome {
    std::exception_ptr failure;
    explicit operator bool() const { return !failure; }
};

// Creating the schedule can also go through without saving the job: `saved` says why.
struct schedule_outcome {
    std::exception_ptr failure;
    core::task_outcome saved;
    explicit operator bool() const { return !failure && saved; }
};

outcome remove_schedule(version_1_1::object& record);
outcome remove_launcher(version_1_1::object& record);
outcome remove_proxy(version_1_1::object& record);

// Each creation acts only when the record asks for that registration; the old one is removed first
// (for the proxy by the step itself, for the job and the launcher by the caller).
schedule_outcome create_schedule(version_1_1::object& record);
outcome create_launcher(version_1_1::object& record);
outcome create_proxy(version_1_1::object& record, const preferences::version_1_1::object& preferences);

}  // namespace bv::sync::project::registration
