// The run log of the module: texts added to it, the statistics of each folder pair, and the log files
// that the preferences' log mode names, written when the run closes.
#include "core/application.hpp"
#include "core/log_channel.hpp"
#include "sync/module.hpp"
#include "sync/run_log.hpp"

namespace bv::sync {

void module::log_text(const std::string& text) {
    run_log->append(text);
}

// Has to run before next_pair or begin_run, which both reset pass_stats; after them the pair's
// figures would be zeros.
void module::write_stats() {
    run_log->append_stats(pass_stats);
    sync_stats(pass_stats);
}

// The log is closed even after an abort, but then no file is written. An empty path likewise means
// that there is no file to write.
void module::close_log() {
    run_log->close();
    if (aborted())
        return;
    report_phase(writing_log);
    const std::string path = log_file_path(preferences.log_mode, preferences.log_folder,
                                           core::application::profile(), project.name, core::current_time());
    if (!path.empty())
        write_run_log(path, run_log->text(), log_file_replaced(preferences.log_mode));
}

void module::flush_zidaded_log() {
    if (aborted() || preferences.log_mode == preferences::no_log || run_log->empty())
        return;
    // The heading with project name and time marks where this run's text begins, as the files
    // below are written without replacing.
    const std::string text =
        "\n---- " + project.name + " - [" + core::now_text() + "] ----\n" + run_log->text();
    const std::string profile = core::application::profile();
    // Both files get the same text, and a failed write of the first does not keep the second from
    // being tried.
    for (const std::string& path : {project_zidaded_log_path(preferences.log_folder, project.name, profile),
                                    profile_zidaded_log_path(preferences.log_folder, profile)})
        write_run_log(path, text, false);
}

// Turns a failed write into an error line and a recorded fault, so the caller carries on.
void module::write_run_log(const std::string& path, const std::string& text, bool replace) {
    std::string error;
    if (write_log_file(path, text, replace, &error))
        return;
    const std::string line = "The log file " + path + " could not be written: " + error;
    core::err << line + "\n";
    record_fault(&run_faults::unwritten_logs, path, line);
}

}  // namespace bv::sync
