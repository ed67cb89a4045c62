// Stand-ins for the steps of a run that are not written yet: execution, the writing of the history,
// the run log's end, the commands, the report and the single-entry operations. Each does nothing
// but what the steps around it need to run in order.
#include "sync/module.hpp"

namespace bv::sync {

void module::execute() {}

void module::element_done(const element&, std::uint32_t) {}

void module::save_history() {}

void module::update_history(const std::string&) {}

void module::write_stats() {
    run_log->append_stats(pass_stats);
    sync_stats(pass_stats);
}

void module::close_log() {
    run_log->close();
}

void module::send_report() {}

void module::flush_zidaded_log() {}

void module::run_pre_sync() {}

void module::run_post_sync() {}

void module::analyze_element(const std::string&) {}

void module::sync_element(const std::string&) {}

void module::rename(const std::pair<std::string, std::string>&) {}

}  // namespace bv::sync
