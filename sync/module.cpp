// The module's set-up, its folder pairs and the order of the steps of a synchronisation.
#include "sync/module.hpp"

#include <limits>

#include "core/exception.hpp"
#include "core/validate.hpp"
#include "platform/files.hpp"
#include "sync/filesystem/local_directory.hpp"
#include "sync/vss.hpp"

namespace bv::sync {

module::module() :module(platform::system_files()) {}

module::module(platform::files& files) :run_log(std::make_shared<run_log_buffer>()),
    left_directory(std::make_unique<filesystem::local_directory>(files)),
    right_directory(std::make_unique<filesystem::local_directory>(files)), file_layer(&files) {
    abort_query.connect(core::bind_mem_fn(this, &module::abort_slot));
}

module::~module() {
    verbose_subscription.disconnect();
    error_subscription.disconnect();
}

void module::subscribe(boost::signals2::connection& subscription, core::log_channel& channel) {
    subscription = channel.connect([log = run_log](const std::string& text) { log->append(text); });
}

void module::set_project(const project_record& record) {
    project = record;
    if (!verbose_subscription.connected())
        subscribe(verbose_subscription, core::verbose);
    run_log->start();
    left_index = 0;
    right_index = 0;
}

void module::set_template(const template_record& record) {
    sync_template = record;
}

void module::set_preferences(const preferences_record& record) {
    preferences = record;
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

void module::log_text(const std::string& text) {
    run_log->append(text);
}

void module::report_phase(int code) {
    progress_info info;
    info.phase = code;
    sync_progress(info);
}

void module::bind_directories() {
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

namespace {

// The number of folders that rotate in the project's folder mode, 0 when none does.
int rotating_count(const project::version_1_1::object& record) {
    switch (record.folder_mode) {
        case 1:
            return static_cast<int>(record.right_folders.size());
        case 2:
            return static_cast<int>(record.left_folders.size());
        default:
            return 0;
    }
}

}  // namespace

void module::begin_run() {
    elements.clear();
    pass_stats = {};
    start_time = core::current_time();
    switch (project.folder_mode) {
        case 0:
            left_index = 0;
            right_index = 0;
            break;
        case 1:
        case 2:
            // A stored index below 0 (a damaged file) would select no folder at all.
            if (!project.rotation || project.rotation_index < 0 ||
                project.rotation_index >= rotating_count(project))
                project.rotation_index = 0;
            left_index = project.folder_mode == 1 ? 0 : project.rotation_index;
            right_index = project.folder_mode == 1 ? project.rotation_index : 0;
            break;
        default:
            break;
    }
}

bool module::next_pair() {
    // A stored index at the top of the range wraps as after the last pair.
    project.rotation_index =
        project.rotation_index < std::numeric_limits<int>::max() ? project.rotation_index + 1 : 0;
    elements.clear();
    pass_stats = {};
    int count = -1;
    switch (project.folder_mode) {
        case 0:
            project.rotation_index = 0;
            count = static_cast<int>(project.left_folders.size());
            break;
        case 1:
        case 2:
            count = rotating_count(project);
            break;
        default:
            break;
    }
    if (count >= 0 && project.rotation_index >= count)
        project.rotation_index = 0;
    if (project.rotation || project.rotation_index <= 0)
        return false;
    if (project.folder_mode == 1) {
        left_index = 0;
        right_index = project.rotation_index;
        return true;
    }
    if (project.folder_mode == 2) {
        left_index = project.rotation_index;
        right_index = 0;
        return true;
    }
    return false;
}

std::vector<std::pair<int, int>> module::run_pairs(bool every_pair) const {
    const int mode = project.folder_mode;
    if (mode == 0)
        return {{0, 0}};
    if (mode != 1 && mode != 2)
        return {{left_index, right_index}};
    const int count = rotating_count(project);
    const bool one = project.rotation && !every_pair;
    const int first =
        one && project.rotation_index >= 0 && project.rotation_index < count ? project.rotation_index : 0;
    std::vector<std::pair<int, int>> pairs;
    for (int index = first; index < (one ? first + 1 : count); ++index)
        pairs.emplace_back(mode == 1 ? 0 : index, mode == 1 ? index : 0);
    return pairs;
}

namespace {

const std::string* folder(const std::vector<std::string>& folders, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < folders.size()
               ? &folders[static_cast<std::size_t>(index)]
               : nullptr;
}

}  // namespace

std::string module::pair_text() const {
    const std::string* left = folder(project.left_folders, left_index);
    const std::string* right = folder(project.right_folders, right_index);
    return "'" + (left ? *left : std::string()) + "' - '" + (right ? *right : std::string()) + "'";
}

void module::check_pairs(bool every_pair) const {
    for (const auto& [l, r] : run_pairs(every_pair)) {
        const std::string* left = folder(project.left_folders, l);
        const std::string* right = folder(project.right_folders, r);
        if (left && right && !core::validate::paths_independent(*left, *right))
            throw core::run_refused("The folder pair '" + *left + "' - '" + *right +
                                    "' cannot be synchronised: one folder lies inside the other");
    }
}

void module::prepare_snapshot() {
    if (aborted() || !project.use_shadow_copy)
        return;
    report_phase(preparing_snapshot);
    std::vector<std::string> volumes{vss::volume_root(base_folder(true))};
    std::string right = vss::volume_root(base_folder(false));
    if (right != volumes.front())
        volumes.push_back(std::move(right));
    shadow_copies.prepare(volumes);
}

void module::release_snapshot() {
    if (aborted() || !project.use_shadow_copy)
        return;
    report_phase(releasing_snapshot);
    shadow_copies.release();
}

void module::sync() {
    faults_ = {};
    check_pairs();
    run_pre_sync();
    begin_run();
    do {
        analyze();
        retire_history();
        prepare_snapshot();
        execute();
        release_snapshot();
        save_history();
        write_stats();
    } while (next_pair());
    run_post_sync();
    close_log();
    send_report();
    if (!aborted())
        end_sync();
}

}  // namespace bv::sync
