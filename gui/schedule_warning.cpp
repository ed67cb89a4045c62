/*
 * Builds and shows one warning box, looking its texts up in the translation context of whichever
 * window asks.
 */
#include "gui/schedule_warning.hpp"

#include <QCoreApplication>
#include <QWidget>

#include "gui/modal.hpp"

namespace bv::gui {

void warn_schedule_not_set_up(QWidget* window) {
    // metaObject() is virtual, so this names the window's actual class; the window must not be
    // null.
    const char* context = window->metaObject()->className();
    modal::message(window, modal::icon::warning, QCoreApplication::translate(context, "Schedule"),
                   QCoreApplication::translate(
                       context,
                       "The schedule of this project could not be set up, so it will not run by itself.\n"
                       "Scheduled runs need the systemd user service manager (systemctl --user); start Zarn "
                       "with --debug to see the step that failed."));
}

}  // namespace bv::gui
