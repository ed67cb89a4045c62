// The e-mailed report of a synchronisation, sent through the SMTP client when the preferences ask.
#include <cstdint>

#include "core/smtp/client.hpp"
#include "sync/credential.hpp"
#include "sync/module.hpp"
#include "sync/report.hpp"

namespace bv::sync {

void module::send_report() {
    if (aborted() || !preferences.mail_report)
        return;
    report_phase(mail_notification);
    bool sent = false;
    try {
        core::smtp::client mail;
        mail.timeout = mail_timeout;
        mail.connect(preferences.smtp_server, static_cast<std::uint16_t>(preferences.smtp_port));
        mail.add_recipient(preferences.recipient_address, preferences.recipient_name);
        mail.sender_name = preferences.sender_name;
        mail.sender_address = preferences.sender_address;
        mail.reply_to_address = preferences.sender_address;
        mail.subject = report::subject(project.name);
        mail.body = report::body(project.name, preferences.attach_log, run_log->text());
        if (preferences.smtp_auth) {
            mail.auth_method = preferences.smtp_auth_type;
            mail.user_name = unprotect_credential(preferences.smtp_user);
            mail.password = unprotect_credential(preferences.smtp_password);
        }
        sent = mail.send();
    } catch (...) {
        // The client's own traces tell what went wrong; the run only learns that the report is missing.
    }
    if (!sent)
        ++faults_.unsent_reports;
}

}  // namespace bv::sync
