// The e-mailed report of a synchronisation, sent through the SMTP client when the preferences ask.
#include <string>

#include "core/log_channel.hpp"
#include "sync/mail.hpp"
#include "sync/module.hpp"
#include "sync/report.hpp"

namespace bv::sync {

void module::send_report() {
    if (aborted() || !preferences.mail_report)
        return;
    report_phase(mail_notification);
    if (const std::string fault = mail_settings_fault(preferences); !fault.empty()) {
        core::err << "mail: " + fault + " The report is not sent.\n";
        ++faults_.unsent_reports;
        return;
    }
    if (!send_mail(preferences, report::subject(project.name),
                   report::body(project.name, preferences.attach_log, run_log->text()), mail_timeout))
        ++faults_.unsent_reports;
}

}  // namespace bv::sync
