// Single-entry operations: the element of one relative path (with everything below it, for a folder of
// a recursive project), its synchronisation on the pairs of one run, and a rename applied on both
// sides. The real-time worker and the command run use them.
#include <boost/signals2/connection.hpp>

#include <algorithm>
#include <set>

#include "core/log_channel.hpp"
#include "platform/file_lock.hpp"
#include "platform/files.hpp"
#include "sync/filesystem/local_directory.hpp"
#include "sync/module.hpp"
#include "sync/tree_walk.hpp"

namespace bv::sync {

namespace {

// How long past its window a copy is remembered: the job of a write made inside the window may run a
// while after it (the worker's idle turn, a backlog of jobs). A copy remembered too long does no harm.
constexpr core::time_value copy_memory_grace = 60;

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

bool below(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

filesystem::entry entry_at(const filesystem::directory& side, const std::string& relative_path) {
    filesystem::entry entry;
    entry.is_folder = side.is_directory(relative_path);
    entry.full_path = side.full_path(relative_path);
    entry.name = side.leaf(relative_path);
    entry.relative_path = relative_path;
    return entry;
}

}  // namespace

bool module::refuse_outside(const std::string& relative_path) const {
    if (!leaves_base_folders(relative_path))
        return false;
    core::verbose << "Path refused, it leads outside the base folders: '" + relative_path + "'\n";
    return true;
}

bool module::stamp_of(const filesystem::directory& side, const std::string& relative_path, file_stamp& out) {
    platform::file_status status;
    if (side.status(relative_path, status) != 0 || status.kind != platform::entry_kind::file)
        return false;
    out = {status.size, status.modified.seconds, status.modified.nanoseconds};
    return true;
}

// The entry with everything below it when it is a folder, under the chain of its parent folders, so
// that its paths lead down from the top of the tree as those of a full listing do.
void module::list_element(filesystem::directory& side, const std::string& relative_path, folder_tree& out) {
    if (!side.exists(relative_path))
        return;
    folder_tree* level = &out;
    for (auto slash = relative_path.find('/');; slash = relative_path.find('/', slash + 1)) {
        const auto node = level->append(entry_at(side, relative_path.substr(0, slash)));
        if (slash == std::string::npos) {
            if (node->value.is_folder)
                side.list_subtree(relative_path, node->children);
            return;
        }
        level = &node->children;
    }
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

    const bool on_left = left_directory->exists(relative_path);
    const bool on_right = right_directory->exists(relative_path);
    if (project.recursive && ((on_left && left_directory->is_directory(relative_path)) ||
                              (on_right && right_directory->is_directory(relative_path)))) {
        // A folder brings what it holds, matched with the histories as a full analysis matches it.
        folder_tree left_tree;
        folder_tree right_tree;
        list_element(*left_directory, relative_path, left_tree);
        list_element(*right_directory, relative_path, right_tree);
        match_trees(left_tree, right_tree);
        std::erase_if(elements, [&relative_path](const element& item) {
            return item.relative_path != relative_path && !below(item.relative_path, relative_path);
        });
    } else {
        const filesystem::entry left =
            on_left ? entry_at(*left_directory, relative_path) : filesystem::entry{};
        const filesystem::entry right =
            on_right ? entry_at(*right_directory, relative_path) : filesystem::entry{};
        if (on_left && on_right)
            add_element(make_element(&left, &right, element::pending));
        else if (on_left)
            add_element(make_element(
                &left, nullptr,
                right_history.count(relative_path) ? element::orphan_left : element::single_left));
        else if (on_right)
            add_element(make_element(
                nullptr, &right,
                left_history.count(relative_path) ? element::orphan_right : element::single_right));
    }
    follow_recent_copies();

    begin_compare(static_cast<unsigned>(elements.size()));
    decide();
    end_analyze();
}

// A file that this module copied and whose replica nobody touched since, but whose source changed, is
// newer on its source's side, also when the whole-second times fall within the tolerance: a file
// written in pieces would otherwise keep the replica of its first piece.
void module::follow_recent_copies() {
    const core::time_value now = core::current_time();
    std::erase_if(recent_copies,
                  [now](const auto& kept) { return kept.second.until + copy_memory_grace < now; });
    for (element& item : elements) {
        if (item.is_folder || item.state != element::pending)
            continue;
        const auto found = recent_copies.find({left_index, right_index, item.relative_path});
        if (found == recent_copies.end())
            continue;
        const recent_copy& copy = found->second;
        file_stamp source;
        file_stamp target;
        if (stamp_of(copy.from_left ? *left_directory : *right_directory, item.relative_path, source) &&
            stamp_of(copy.from_left ? *right_directory : *left_directory, item.relative_path, target) &&
            target == copy.target && !(source == copy.source))
            item.state = copy.from_left ? element::newer_left : element::newer_right;
    }
}

// The stamps of the files that the plan copies, taken before the copies: a write during a copy then
// shows as a change at the next job.
std::map<std::string, module::recent_copy> module::copy_sources() const {
    std::map<std::string, recent_copy> sources;
    for (const element& item : elements) {
        const bool from_left = (item.action & element::copy_left_to_right) != 0;
        if (item.is_folder || !(from_left || (item.action & element::copy_right_to_left)))
            continue;
        recent_copy copy;
        copy.from_left = from_left;
        if (stamp_of(from_left ? *left_directory : *right_directory, item.relative_path, copy.source))
            sources[item.relative_path] = copy;
    }
    return sources;
}

void module::remember_copies(const std::map<std::string, recent_copy>& sources,
                             const std::vector<std::string>& copied) {
    const core::time_value tolerance = std::clamp(project.time_tolerance, 0, 60);
    for (const std::string& path : copied) {
        const auto found = sources.find(path);
        if (found == sources.end())
            continue;
        recent_copy copy = found->second;
        if (!stamp_of(copy.from_left ? *right_directory : *left_directory, path, copy.target))
            continue;
        copy.until = copy.source.seconds + tolerance + 1;
        recent_copies[{left_index, right_index, path}] = copy;
    }
}

// The history takes the names below a folder of a recursive project as each side now holds them; a
// folder that could not be read keeps what its histories knew below it.
void module::record_element_history(const std::string& relative_path) {
    if (project.recursive) {
        std::set<std::string> unreadable;
        history_set seen_left;
        history_set seen_right;
        const auto list = [&](filesystem::directory& side, history_set& seen) {
            if (!side.is_directory(relative_path))
                return;
            folder_tree tree;
            side.list_subtree(relative_path, tree);
            if (tree.enumeration_failed)
                unreadable.insert(relative_path);
            for (depth_first_iterator node(tree), end; node != end; ++node) {
                seen.insert(node->value.relative_path);
                if (node->value.is_folder && node->children.enumeration_failed)
                    unreadable.insert(node->value.relative_path);
            }
        };
        list(*left_directory, seen_left);
        list(*right_directory, seen_right);
        std::set<std::string> names(seen_left.begin(), seen_left.end());
        names.insert(seen_right.begin(), seen_right.end());
        for (const history_set* history : {&left_history, &right_history})
            for (auto name = history->upper_bound(relative_path);
                 name != history->end() && name->compare(0, relative_path.size(), relative_path) == 0; ++name)
                if (below(*name, relative_path))
                    names.insert(*name);
        for (const std::string& name : names) {
            if (std::any_of(unreadable.begin(), unreadable.end(),
                            [&name](const std::string& folder) { return below(name, folder); }))
                continue;
            note_presence(name, seen_left.count(name) != 0, seen_right.count(name) != 0);
        }
    }
    update_history(relative_path);
}

void module::sync_pair_element(const std::string& relative_path) {
    analyze_element(relative_path);
    if (elements.empty()) {
        // Gone from both sides, the name leaves both histories: kept, a new entry of that name would
        // read as deleted on the other side and be removed.
        if (!left_directory->exists(relative_path) && !right_directory->exists(relative_path))
            record_element_history(relative_path);
        return;
    }
    const auto sources = copy_sources();
    retire_history();
    std::vector<std::string> copied;
    {
        const boost::signals2::scoped_connection watch =
            sync_progress.connect([&copied](const progress_info& info) {
                if (info.phase == executed && info.error == 0 &&
                    (info.action == progress_info::created || info.action == progress_info::replaced))
                    copied.push_back(info.path);
            });
        execute();
    }
    remember_copies(sources, copied);
    record_element_history(relative_path);
    flush_zidaded_log();
}

// The start of a single-entry or rename run; see the header for how it differs from begin_run.
void module::start_run() {
    run_log->clear();
    faults_ = {};
    check_pairs();
    begin_run();
}

void module::sync_element(const std::string& relative_path) {
    if (refuse_outside(relative_path))
        return;
    start_run();
    do {
        const auto lock = lock_pair();
        sync_pair_element(relative_path);
    } while (next_pair());
}

// The rename of the current pair, on each side that still has the old name (the side where the user
// renamed has the new one already). A rename never replaces an entry: refused, with nothing renamed,
// when a side lacks both names or holds both, and when a side's rename did not take; not needed when
// both sides hold the new name only.
module::rename_outcome module::rename_pair(const std::pair<std::string, std::string>& names) {
    const auto holds = [&names](const filesystem::directory& side, bool old_name, bool new_name) {
        return side.exists(names.first) == old_name && side.exists(names.second) == new_name;
    };
    const auto renamed = [&](const filesystem::directory& side) { return holds(side, false, true); };
    const auto to_rename = [&](const filesystem::directory& side) { return holds(side, true, false); };
    const bool rename_left = to_rename(*left_directory);
    const bool rename_right = to_rename(*right_directory);
    if (!(rename_left || renamed(*left_directory)) || !(rename_right || renamed(*right_directory)))
        return rename_outcome::refused;
    if (!rename_left && !rename_right)
        return rename_outcome::not_needed;
    // The merge works on the pair's own sets: whatever an earlier job of another pair left in the
    // module must not be written into this pair's history.
    load_history();
    retire_history();
    core::out << "Renaming : '" + names.first + "' To '" + names.second + "' ...\n";
    if (rename_left)
        left_directory->rename(names);
    if (rename_right)
        right_directory->rename(names);
    if (!renamed(*left_directory) || !renamed(*right_directory))
        return rename_outcome::refused;
    save_history();
    flush_zidaded_log();
    return rename_outcome::applied;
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
    start_run();
    do {
        const auto lock = lock_pair();
        connect_pair();
        // Where the rename cannot be applied as one (a side lacks both names or holds both), the two
        // names are brought in line as without realtime_rename.
        switch (rename_pair(names)) {
            case rename_outcome::applied:
                break;
            case rename_outcome::refused:
                sync_pair_element(names.first);
                sync_pair_element(names.second);
                break;
            case rename_outcome::not_needed:
                // Both sides have the new name already (an editor's save renamed its new file over
                // the old one within one turn): what the new name holds may differ between the sides.
                sync_pair_element(names.second);
                sync_pair_element(names.first);
                break;
        }
    } while (next_pair());
}

}  // namespace bv::sync
