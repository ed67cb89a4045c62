// The history sets of the current folder pair: their names, loaded before the analysis, taken out of
// use before the pair changes, and written after a pair of a synchronisation from a fresh listing of
// both sides, after a single-entry synchronisation for its one name. A set that cannot be brought up
// to date leaves no stored set of the pair behind: the next run then takes one-sided entries for new.
#include <algorithm>
#include <exception>
#include <string>

#include "core/application.hpp"
#include "core/exception.hpp"
#include "core/log_channel.hpp"
#include "sync/data_store.hpp"
#include "sync/filesystem/local_directory.hpp"
#include "sync/history_update.hpp"
#include "sync/module.hpp"
#include "sync/tree_walk.hpp"

namespace bv::sync {

std::pair<std::uint32_t, std::uint32_t> module::path_checksums() const {
    return {history_checksum(base_folder(true)), history_checksum(base_folder(false))};
}

std::string module::history_name(bool left_set) const {
    const auto [left, right] = path_checksums();
    return left_set ? history_record_name(project.name, left, right)
                    : history_record_name(project.name, right, left);
}

void module::load_history() {
    try {
        const std::string left_name = history_name(true);
        const std::string right_name = history_name(false);
        left_history.clear();
        right_history.clear();
        const core::application::history_store store(core::application::profile());
        store.load(left_name, left_history);
        store.load(right_name, right_history);
    } catch (const std::exception&) {
        // The sets keep what was read: a history that cannot be read makes entries look new, not deleted.
    }
}

void module::retire_history() {
    std::string error;
    try {
        const core::application::history_store store(core::application::profile());
        error = store.discard(history_name(true));
        if (error.empty())
            error = store.discard(history_name(false));
    } catch (...) {
        error = core::failure_text(std::current_exception());
    }
    if (!error.empty())
        throw core::run_refused("The history of the folder pair " + pair_text() +
                                " cannot be taken out of use: " + error);
}

bool module::refuse_empty_side() {
    // A listing that an abort cut short says nothing of what the side holds; the run ends unexecuted.
    if (aborted())
        return false;
    for (const bool left_side : {true, false}) {
        const history_set& seen = left_side ? left_history : right_history;
        const auto listed = [left_side](const element& item) {
            return left_side ? item.has_left() : item.has_right();
        };
        // Folders alone hold nothing to lose: a fresh disk's lost+found, a tree of emptied folders.
        const auto lists_file = [&listed](const element& item) { return listed(item) && !item.is_folder; };
        // Each listed name is one element, so the history names an entry that is no longer listed
        // exactly when fewer of its names are listed than it holds. A side of folders only that still
        // lists every name of its history holds what it held.
        const auto lists_all_seen = [&] {
            const auto still_listed = std::count_if(
                elements.begin(), elements.end(),
                [&](const element& item) { return listed(item) && seen.count(item.relative_path) != 0; });
            return static_cast<std::size_t>(still_listed) == seen.size();
        };
        const int remove_other = left_side ? element::remove_right : element::remove_left;
        // A replacement's word holds the removal bit of the side it replaces, so one test takes both.
        const auto removes_or_replaces_other = [remove_other](const element& item) {
            return (item.action & remove_other) != 0;
        };
        if (std::any_of(elements.begin(), elements.end(), lists_file) || lists_all_seen() ||
            std::none_of(elements.begin(), elements.end(), removes_or_replaces_other))
            continue;
        std::string files[2] = {history_name(true) + ".zarn.history", history_name(false) + ".zarn.history"};
        try {
            const core::application::history_store store(core::application::profile());
            files[0] = store.path(history_name(true));
            files[1] = store.path(history_name(false));
        } catch (...) {
            // The names alone still say which files they are, in the profile's projects folder.
        }
        const std::string line =
            "The folder pair " + pair_text() + " was not synchronised: its " +
            (left_side ? "left" : "right") + " folder holds no file, although " +
            std::to_string(seen.size()) +
            " entries were seen there at the last synchronisation. Nothing was synchronised for this pair. "
            "If the folder was emptied on purpose, remove its history files '" +
            files[0] + "' and '" + files[1] + "' to let the next run go ahead as a first run.";
        core::err << line + "\n";
        record_fault(&run_faults::refused_pairs, pair_text(), line);
        return true;
    }
    return false;
}

void module::save_history() {
    report_phase(writing_history);
    std::string left_name, right_name;
    try {
        left_name = history_name(true);
        right_name = history_name(false);
        folder_tree left_tree;
        folder_tree right_tree;
        {
            // The sets take names only: the re-listing reads no times or sizes.
            struct names_only {
                filesystem::local_directory& left;
                filesystem::local_directory& right;
                names_only(filesystem::local_directory& l, filesystem::local_directory& r)
                    : left(l), right(r) {
                    left.read_listed_status = right.read_listed_status = false;
                }
                ~names_only() { left.read_listed_status = right.read_listed_status = true; }
            } listing(*left_directory, *right_directory);
            connect_and_list(left_tree, right_tree);
        }
        history_set unread;
        bool cut_short = false;
        const auto names_of = [this, &unread, &cut_short](folder_tree& tree) {
            history_set names;
            bool stopped = false;
            // In the order of the relative paths, which is the set's: each name goes in at its end. The
            // tree is not needed after the walk: its texts move into the set, its levels are let go.
            auto take = [&](folder_tree::node& node) {
                if (stopped || (stopped = aborted()))
                    return false;
                if (node.value.is_folder && node.children.enumeration_failed)
                    unread.insert(node.value.relative_path);
                names.insert(names.end(), std::move(node.value.relative_path));
                return true;
            };
            walk_in_path_order(tree, take, true);
            cut_short = cut_short || stopped;
            return names;
        };
        history_set seen_left = names_of(left_tree);
        left_tree.clear();
        history_set seen_right = names_of(right_tree);
        right_tree.clear();
        if (cut_short || aborted()) {
            // Where an abort stopped the listing is no folder that could not be read: what was not
            // listed may have been changed by this run, so no history is better than a stale one.
            const core::application::history_store store(core::application::profile());
            store.discard(left_name);
            store.discard(right_name);
            return;
        }
        merge_history(left_history, right_history, std::move(seen_left), std::move(seen_right), unread);
    } catch (...) {
        history_not_saved(left_name, right_name, core::failure_text(std::current_exception()));
        return;
    }
    save_history_sets(left_name, right_name);
}

void module::note_presence(const std::string& name, bool on_left, bool on_right) {
    if (on_left)
        left_history.insert(name);
    if (on_right)
        right_history.insert(name);
    // Gone from both sides, the name leaves both histories: kept, a new entry of that name would read
    // as deleted on the other side and be removed.
    if (!on_left && !on_right) {
        left_history.erase(name);
        right_history.erase(name);
    }
}

void module::update_history(const std::string& relative_path) {
    report_phase(writing_history);
    std::string left_name, right_name;
    try {
        left_name = history_name(true);
        right_name = history_name(false);
        connect_pair();
        note_presence(relative_path, left_directory->exists(relative_path),
                      right_directory->exists(relative_path));
    } catch (...) {
        history_not_saved(left_name, right_name, core::failure_text(std::current_exception()));
        return;
    }
    save_history_sets(left_name, right_name);
}

void module::save_history_sets(const std::string& left_name, const std::string& right_name) {
    std::string error;
    try {
        const core::application::history_store store(core::application::profile());
        error = store.save(left_name, left_history).error;
        if (error.empty())
            error = store.save(right_name, right_history).error;
    } catch (...) {
        error = core::failure_text(std::current_exception());
    }
    if (!error.empty())
        history_not_saved(left_name, right_name, error);
}

void module::history_not_saved(const std::string& left_name, const std::string& right_name,
                               const std::string& error) {
    std::string line = "The history of the folder pair " + pair_text() + " could not be saved: " + error;
    try {
        // One set alone would be as stale as an old one.
        const core::application::history_store store(core::application::profile());
        for (const std::string* name : {&left_name, &right_name}) {
            if (name->empty())
                continue;
            if (const std::string left_behind = store.discard(*name); !left_behind.empty())
                line += "; its file " + store.path(*name) + " cannot be removed: " + left_behind;
        }
    } catch (...) {
        line += "; its files cannot be removed: " + core::failure_text(std::current_exception());
    }
    core::err << line + "\n";
    record_fault(&run_faults::unsaved_histories, pair_text(), line);
}

}  // namespace bv::sync
