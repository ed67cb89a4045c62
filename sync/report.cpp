/*
 * Builds the report's subject and body by plain concatenation, with project name and log inserted
 * as they are; run_log is ignored unless attach_log is set.
 */
#include "sync/report.hpp"

namespace bv::sync::report {

std::string subject(const std::string& project_name) {
    return "Sync Report - " + project_name;
}

std::string body(const std::string& project_name, bool attach_log, const std::string& run_log) {
    std::string text = "The Sync project titled '" + project_name + "' has been completed!\n\n";
    if (attach_log)
        text += "Here is the log file generated:\n\n" + run_log;
    return text + "\n\nThank you for using Zarnwell.\n";
}

}  // namespace bv::sync::report
