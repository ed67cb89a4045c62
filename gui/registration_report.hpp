// The boxes that report a project's registration steps: what a step threw, in the box of `guarded`,
// and the warning that a project's schedule did not take, shown by the windows that register a project
// after storing it (the wizard's finish, the properties dialog's acceptance), which then go on.
// GUI thread only.
#pragma once

#include "core/scheduled_task.hpp"
#include "zidaded/registration.hpp"

class QWidget;

namespace bv::gui {

// A warning box titled "Schedule" through the modal seam that names the reason, its texts in the
// window's class context.
void warn_schedule_not_set_up(QWidget* window, core::task_result reason);

// Shows what the step threw as `guarded` would; true when the step went through.
bool report_step(QWidget* window, const sync::project::registration::outcome& step) noexcept;
// Shows what the step threw, or else the warning when the job was not saved; false when it threw.
bool report_schedule(QWidget* window, const sync::project::registration::schedule_outcome& step) noexcept;

}  // namespace bv::gui
