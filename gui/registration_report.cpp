/*
 * Turns the outcome of a registration step into at most one message box and an answer for the
 * window that took the step. Both report functions rethrow a stored exception inside guarded, so
 * that it is shown as if it had been thrown there, and then answer from the outcome itself, not
 * from what was shown. A schedule that failed without an exception takes the other path, to a
 * warning whose text is chosen by the reason.
 */
#include "gui/registration_report.hpp"

#include <QCoreApplication>
#include <QWidget>

#include <exception>

#include "gui/guard.hpp"
#include "gui/modal.hpp"

namespace bv::gui {

namespace {

// The texts are looked up by translate at run time, so each one is also a translation key: a
// changed wording needs the same change in the translations.
const char* reason_text(core::task_result reason) {
    switch (reason) {
        case core::task_result::no_weekday:
            return "A weekly schedule runs on the days of the week that are ticked, and none is.";
        case core::task_result::other_account:
            return "Scheduled runs start as the user who set them up, so they cannot run as another "
                   "account. Untick the account to run as, or set up the schedule while logged on as "
                   "that user.";
        case core::task_result::service_manager:
            return "Scheduled runs need the systemd user service manager (systemctl --user); start Zarn "
                   "with --debug to see the step that failed.";
        case core::task_result::not_written:
            return "Its files could not be written; start Zarn with --debug to see the step that failed.";
        default:
            return "Start Zarn with --debug to see the step that failed.";
    }
}

}  // namespace

void warn_schedule_not_set_up(QWidget* window, core::task_result reason) {
    // The class name comes from the window's meta-object, so a subclass with its own Q_OBJECT
    // moves these texts to another translation context.
    const char* context = window->metaObject()->className();
    // A passed time gets one sentence of its own; for no_weekday, say, the general sentence comes
    // first and the reason follows on a new line.
    const QString text =
        reason == core::task_result::time_passed
            ? QCoreApplication::translate(context,
                                          "The one-time schedule of this project was not set up, so it will "
                                          "not run by itself: its date and time have passed.")
            : QCoreApplication::translate(
                  context,
                  "The schedule of this project could not be set up, so it will not run by itself.") +
                  "\n" + QCoreApplication::translate(context, reason_text(reason));
    modal::message(window, modal::icon::warning, QCoreApplication::translate(context, "Schedule"), text);
}

bool report_step(QWidget* window, const sync::project::registration::outcome& step) noexcept {
    // The function is noexcept, so an exception that got past guarded would end the program.
    guarded(window, [&] {
        if (step.failure)
            std::rethrow_exception(step.failure);
    });
    return static_cast<bool>(step);
}

bool report_schedule(QWidget* window, const sync::project::registration::schedule_outcome& step) noexcept {
    guarded(window, [&] {
        if (step.failure)
            std::rethrow_exception(step.failure);
        // Not reached after a failure, since the rethrow leaves the lambda first.
        if (!step.saved)
            warn_schedule_not_set_up(window, step.saved.result);
    });
    // A schedule that was merely not saved still answers true: the warning has been shown and the
    // caller may go on.
    return !step.failure;
}

}  // namespace bv::gui
