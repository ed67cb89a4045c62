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
            ++faults_.failed_commands;
}

void module::run_post_sync() {
    if (aborted() || !preferences.post_sync)
        return;
    report_phase(post_sync_tasks);
    for (const auto& command : preferences.post_sync_commands)
        if (!core::run_command(command, preferences.post_sync_wait))
            ++faults_.failed_commands;
}

}  // namespace bv::sync
