#include "gui/dialogs/test_email.hpp"

#include <QCoreApplication>

#include "gui/dialogs/preferences.hpp"
#include "sync/mail.hpp"

namespace bv::gui::preferences {

send_message_thread::send_message_thread(dialog& owner, const sync::preferences::object& settings)
    : QThread(nullptr), owner_(owner), settings_(settings), timeout_(owner.mail_timeout) {}

send_message_thread::~send_message_thread() = default;

void send_message_thread::run() {
    QCoreApplication::postEvent(&owner_, new mail_event(mail_event::started));
    const bool sent =
        sync::send_mail(settings_, "Test Email",
                        "If you see this email, it means that your current settings are working fine\n",
                        timeout_, &owner_.closing);
    QCoreApplication::postEvent(&owner_, new mail_event(sent ? mail_event::sent : mail_event::failed));
}

}  // namespace bv::gui::preferences
