// The user's commands before and after a synchronisation, run through the shell in list order.
#include "core/system.hpp"
#include "sync/module.hpp"

namespace bv::sync {

void module::run_pre_sync() {
    if (aborted() || !preferences.pre_sync)
        return;
    report_phase(pre_sync_tasks);
    for (const auto& command : preferences.pre_sync_commands)
        if (!core::run_command(command, true))
            record_fault(&run_faults::failed_commands, command,
                         "The pre-sync command failed or could not be started: " + command);
}

void module::run_post_sync() {
    if (aborted() || !preferences.post_sync)
        return;
    report_phase(post_sync_tasks);
    for (const auto& command : preferences.post_sync_commands)
        if (!core::run_command(command, preferences.post_sync_wait))
            record_fault(&run_faults::failed_commands, command,
                         "The post-sync command failed or could not be started: " + command);
}

}  // namespace bv::sync
