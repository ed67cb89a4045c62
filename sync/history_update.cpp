// Writing a folder pair's history sets: after a pair of a synchronisation from a fresh listing of both
// sides, after a single-entry synchronisation for its one name. Failures end the step silently.
#include "sync/history_update.hpp"

#include "core/application.hpp"
#include "sync/data_store.hpp"
#include "sync/filesystem/local_directory.hpp"
#include "sync/module.hpp"
#include "sync/tree_walk.hpp"

namespace bv::sync {

void module::save_history() {
    report_phase(writing_history);
    try {
        const std::string left_name = history_name(true);
        const std::string right_name = history_name(false);
        folder_tree left_tree;
        folder_tree right_tree;
        connect_and_list(left_tree, right_tree);
        // A folder that could not be read hides what it holds, as does an abort.
        bool complete = true;
        const auto names_of = [this, &complete](folder_tree& tree) {
            history_set names;
            for (depth_first_iterator node(tree), end; node != end && !aborted(); ++node) {
                names.insert(node->value.relative_path);
                if (node->value.is_folder && node->children.enumeration_failed)
                    complete = false;
            }
            return names;
        };
        const history_set seen_left = names_of(left_tree);
        const history_set seen_right = names_of(right_tree);
        complete = complete && !aborted();
        merge_history(left_history, right_history, seen_left, seen_right, complete);
        save_history_sets(left_name, right_name);
    } catch (...) {
        // The history is a hint for the next run; a pair whose history cannot be written is still
        // synchronised, and its next run finds entries new rather than deleted.
    }
}

void module::update_history(const std::string& relative_path) {
    report_phase(writing_history);
    try {
        const std::string left_name = history_name(true);
        const std::string right_name = history_name(false);
        connect_pair();
        const bool on_left = left_directory->exists(relative_path);
        const bool on_right = right_directory->exists(relative_path);
        if (on_left)
            left_history.insert(relative_path);
        if (on_right)
            right_history.insert(relative_path);
        if (!on_left && !on_right) {
            left_history.erase(relative_path);
            right_history.erase(relative_path);
        }
        save_history_sets(left_name, right_name);
    } catch (...) {
        // As in save_history.
    }
}

void module::save_history_sets(const std::string& left_name, const std::string& right_name) const {
    const core::application::history_store store(core::application::profile());
    store.save(left_name, left_history);
    store.save(right_name, right_history);
}

}  // namespace bv::sync
