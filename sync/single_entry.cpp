// Single-entry operations: the element of one relative path, its synchronisation on the pairs of one
// run, and a rename applied on both sides. The real-time worker and the command run use them.
#include "core/log_channel.hpp"
#include "sync/filesystem/local_directory.hpp"
#include "sync/module.hpp"

namespace bv::sync {

namespace {

// A path that is absolute or climbs out with ".." would reach outside the base folders.
bool leaves_base_folders(const std::string& relative_path) {
    if (!relative_path.empty() && relative_path.front() == '/')
        return true;
    for (std::size_t start = 0;;) {
        const auto slash = relative_path.find('/', start);
        if (relative_path.compare(start, slash == std::string::npos ? std::string::npos : slash - start,
                                  "..") == 0)
            return true;
        if (slash == std::string::npos)
            return false;
        start = slash + 1;
    }
}

}  // namespace

bool module::refuse_outside(const std::string& relative_path) const {
    if (!leaves_base_folders(relative_path))
        return false;
    core::verbose << "Path refused, it leads outside the base folders: '" + relative_path + "'\n";
    return true;
}

void module::connect_pair() {
    const filesystem::connection left_connection{base_folder(true), "", ""};
    const filesystem::connection right_connection{base_folder(false), "", ""};
    bind_directories();
    left_directory->connect(left_connection);
    right_directory->connect(right_connection);
    setup_filters();
}

void module::analyze_element(const std::string& relative_path) {
    if (refuse_outside(relative_path)) {
        elements.clear();
        return;
    }
    connect_pair();
    generate_list();
    elements.clear();
    start_time = core::current_time();
    load_history();

    const auto entry_of = [&relative_path](filesystem::directory& side) {
        filesystem::entry entry;
        entry.is_folder = side.is_directory(relative_path);
        entry.full_path = side.full_path(relative_path);
        entry.name = side.leaf(relative_path);
        entry.relative_path = relative_path;
        return entry;
    };
    const bool on_left = left_directory->exists(relative_path);
    const bool on_right = right_directory->exists(relative_path);
    const filesystem::entry left = on_left ? entry_of(*left_directory) : filesystem::entry{};
    const filesystem::entry right = on_right ? entry_of(*right_directory) : filesystem::entry{};
    if (on_left && on_right)
        add_element(make_element(&left, &right, element::pending));
    else if (on_left)
        add_element(
            make_element(&left, nullptr,
                         right_history.count(relative_path) ? element::orphan_left : element::single_left));
    else if (on_right)
        add_element(
            make_element(nullptr, &right,
                         left_history.count(relative_path) ? element::orphan_right : element::single_right));

    begin_compare(static_cast<unsigned>(elements.size()));
    decide();
    end_analyze();
}

void module::sync_element(const std::string& relative_path) {
    if (refuse_outside(relative_path))
        return;
    run_log->clear();
    faults_ = {};
    check_pairs();
    begin_run();
    do {
        analyze_element(relative_path);
        if (!elements.empty()) {
            retire_history();
            execute();
            update_history(relative_path);
            flush_zidaded_log();
        } else if (!left_directory->exists(relative_path) && !right_directory->exists(relative_path)) {
            // Gone from both sides, the name leaves both histories: kept, a new entry of that name
            // would read as deleted on the other side and be removed.
            update_history(relative_path);
        }
    } while (next_pair());
}

void module::rename(const std::pair<std::string, std::string>& names) {
    if (refuse_outside(names.first) || refuse_outside(names.second))
        return;
    if (!project.realtime_rename) {
        // One job takes both names on the same pairs: with rotation each call would otherwise advance
        // to the next pair, removing the old name on one pair and copying the new one to another.
        const int rotation_index = project.rotation_index;
        sync_element(names.first);
        project.rotation_index = rotation_index;
        sync_element(names.second);
        return;
    }
    run_log->clear();
    faults_ = {};
    check_pairs();
    begin_run();
    do {
        connect_pair();
        // The merge works on the pair's own sets: whatever an earlier job of another pair left in
        // the module must not be written into this pair's history.
        load_history();
        retire_history();
        core::out << "Renaming : '" + names.first + "' To '" + names.second + "' ...\n";
        left_directory->rename(names);
        right_directory->rename(names);
        save_history();
        flush_zidaded_log();
    } while (next_pair());
}

}  // namespace bv::sync
