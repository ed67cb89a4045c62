#include "sync/mail.hpp"

#include <cstdint>

#include "core/smtp/client.hpp"
#include "sync/credential.hpp"

namespace bv::sync {

bool send_mail(const preferences::object& settings, const std::string& subject, const std::string& body,
               std::chrono::milliseconds timeout, const std::atomic<bool>* stop) {
    try {
        core::smtp::client mail;
        mail.timeout = timeout;
        mail.stop = stop;
        mail.connect(settings.smtp_server, static_cast<std::uint16_t>(settings.smtp_port));
        mail.add_recipient(settings.recipient_address, settings.recipient_name);
        mail.sender_name = settings.sender_name;
        mail.sender_address = settings.sender_address;
        mail.reply_to_address = settings.sender_address;
        mail.subject = subject;
        mail.body = body;
        if (settings.smtp_auth) {
            mail.auth_method = settings.smtp_auth_type;
            mail.user_name = unprotect_credential(settings.smtp_user);
            mail.password = unprotect_credential(settings.smtp_password);
        }
        return mail.send();
    } catch (...) {
        return false;
    }
}

}  // namespace bv::sync
