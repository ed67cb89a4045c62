// The module's set-up and the order of the steps of a synchronisation.
#include "sync/module.hpp"

#include "platform/file_lock.hpp"
#include "platform/files.hpp"
#include "sync/filesystem/local_directory.hpp"
#include "sync/history_files.hpp"

namespace bv::sync {

module::module() :module(platform::system_files()) {}

// The file layer is kept as a plain pointer, so it must outlive the module.
module::module(platform::files& files) :run_log(std::make_shared<run_log_buffer>()),
    left_directory(std::make_unique<filesystem::local_directory>(files)),
    right_directory(std::make_unique<filesystem::local_directory>(files)), file_layer(&files) {
    // The module's own slot answers false and is connected first; as the last listener's answer
    // counts, one that the owner connects later overrides it.
    abort_query.connect(core::bind_mem_fn(this, &module::abort_slot));
}

module::~module() {
    // A signals2 connection does not disconnect when destroyed; left connected, the channels would
    // go on filling this module's log buffer.
    verbose_subscription.disconnect();
    error_subscription.disconnect();
}

void module::subscribe(boost::signals2::connection& subscription, core::log_channel& channel) {
    subscription = channel.connect([log = run_log](const std::string& text) { log->append(text); });
}

void module::set_project(const project_record& record) {
    project = record;
    // Set-up is repeated before each run; a second subscription would put every text into the log
    // twice.
    if (!verbose_subscription.connected())
        subscribe(verbose_subscription, core::verbose);
    run_log->start();
    // Back to the first pair, so select_pair has to come after set_project to have an effect.
    left_index = 0;
    right_index = 0;
}

void module::set_template(const template_record& record) {
    sync_template = record;
}

void module::set_preferences(const preferences_record& record) {
    preferences = record;
    // The subscription follows the flag both ways, and a repeated call with the same flag changes
    // nothing.
    if (preferences.log_errors && !error_subscription.connected())
        subscribe(error_subscription, core::err);
    if (!preferences.log_errors && error_subscription.connected())
        error_subscription.disconnect();
}

void module::select_pair(int left, int right) {
    left_index = left;
    right_index = right;
}

void module::clear_elements() {
    elements.clear();
}

module::project_record module::get_project() const {
    return project;
}

void module::record_fault(int run_faults::*kind, const std::string& object, const std::string& text) {
    ++(faults_.*kind);
    run_fault(fault_report{object, text});
}

void module::report_phase(int code) {
    progress_info info;
    info.phase = code;
    sync_progress(info);
}

void module::bind_directories() {
    // The callbacks hold this and references to member signals, which stay valid because the
    // module can be neither copied nor moved.
    const auto bind = [this](filesystem::directory& side, notify_signal& file_found,
                             notify_signal& folder_found) {
        side.set_abort_query([this] { return forward_abort(); });
        side.file_found = [this, &file_found] { forward_found(file_found); };
        side.folder_found = [this, &folder_found] { forward_found(folder_found); };
        side.missing_folder_query = [this](const std::string& folder) {
            return forward_missing_folder(folder);
        };
    };
    bind(*left_directory, left_file_found, left_folder_found);
    bind(*right_directory, right_file_found, right_folder_found);
}

std::unique_ptr<platform::file_lock> module::lock_pair() {
    const std::string pair = pair_text();
    return lock_folder_pair(history_name(true), pair, [&pair] {
        core::verbose << "waiting for another synchronisation of the folder pair " + pair + "\n";
    });
}

void module::sync() {
    faults_ = {};
    check_pairs();
    run_pre_sync();
    begin_run();
    do {
        const auto lock = lock_pair();
        analyze();
        if (!refuse_empty_side()) {
            retire_history();
            prepare_snapshot();
            execute();
            release_snapshot();
            save_history();
        }
        write_stats();
    } while (next_pair());
    run_post_sync();
    close_log();
    send_report();
    if (!aborted())
        end_sync();
}

}  // namespace bv::sync
