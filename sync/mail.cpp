#include "sync/mail.hpp"

#include <cstdint>
#include <string>

#include "core/smtp/client.hpp"
#include "sync/credential.hpp"

namespace bv::sync {

namespace {

constexpr int highest_port = 65535;

}  // namespace

std::string mail_settings_fault(const preferences::object& settings) {
    if (settings.smtp_port < 1 || settings.smtp_port > highest_port)
        return "The SMTP port " + std::to_string(settings.smtp_port) + " is outside 1-65535.";
    return {};
}

bool send_mail(const preferences::object& settings, const std::string& subject, const std::string& body,
               std::chrono::milliseconds timeout, const std::atomic<bool>* stop) {
    if (!mail_settings_fault(settings).empty())
        return false;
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
