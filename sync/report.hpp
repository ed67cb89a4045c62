// The texts of the e-mailed report of a synchronisation. Pure functions, callable from any thread;
// the module's send_report mails them through the SMTP client.
#pragma once

#include <string>

namespace bv::sync::report {

std::string subject(const std::string& project_name);
// The completion line, with attach_log the run log in the body, then the thank-you line.
std::string body(const std::string& project_name, bool attach_log, const std::string& run_log);

}  // namespace bv::sync::report
