// The e-mailed report of a synchronisation, sent through the SMTP client when the preferences ask.
#include <string>

#include "core/log_channel.hpp"
#include "sync/mail.hpp"
#include "sync/module.hpp"
#include "sync/report.hpp"

namespace bv::sync {

// Checks the settings before any sending: a fault in them goes to the error channel and the run's
// faults, and no connection is tried.
void module::send_report() {
    if (aborted() || !preferences.mail_report)
        return;
    report_phase(mail_notification);
    if (const std::string fault = mail_settings_fault(preferences); !fault.empty()) {
        const std::string line = "mail: " + fault + " The report is not sent.";
        core::err << line + "\n";
        record_fault(&run_faults::unsent_reports, preferences.smtp_server, line);
        return;
    }
    // The body is built from the run log's text as it stands now, so lines added later are not in
    // the mail. A failed sending is recorded as a fault and does not throw here.
    if (!send_mail(preferences, report::subject(project.name),
                   report::body(project.name, preferences.attach_log, run_log->text()), mail_timeout))
        record_fault(
            &run_faults::unsent_reports, preferences.smtp_server,
            "The e-mail report could not be sent through the mail server " + preferences.smtp_server);
}

}  // namespace bv::sync
