// The warning that a project's schedule did not take, shown by the windows that register a project
// after storing it (the wizard's finish, the properties dialog's acceptance), which then go on.
// GUI thread only.
#pragma once

#include "core/scheduled_task.hpp"

class QWidget;

namespace bv::gui {

// A warning box titled "Schedule" through the modal seam that names the reason, its texts in the
// window's class context.
void warn_schedule_not_set_up(QWidget* window, core::task_result reason);

}  // namespace bv::gui
