// Execution of the decided plan of one folder pair: folders created, files backed up, removed and
// copied, folders removed deepest first, each element counted and reported; with safe sync the backup
// roots of the pair and the purge of old backup runs.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/log_channel.hpp"
#include "core/time.hpp"
#include "sync/filesystem/local_directory.hpp"
#include "sync/module.hpp"
#include "sync/module_pooled_copies.hpp"

namespace bv::sync {

namespace {

void write_error_line(filesystem::error_code code) {
    core::verbose << "Error: Previous operation was not complete. " + filesystem::error_text(code) + "...\n";
}

void write_removal_line(const std::string& full) {
    core::verbose << "Removing '" + full + "' ...\n";
}

void write_copy_line(const element& item, const std::string& from, const std::string& to) {
    core::verbose << "Copying '" + item.relative_path + "' ... From '" + from + "' To '" + to + "'\n";
}

bool backs_up(const element& item, const module::preferences_record& preferences) {
    return preferences.safe_sync && (((item.action & element::removed) && preferences.backup_deleted) ||
                                     ((item.action & element::replaced) && preferences.backup_replaced));
}

// Left in the target side's history, a name that side no longer holds after a failed copy would make
// the next run read the source as deleted there and remove it. A replaced file that stayed keeps it.
void forget_if_missing(const filesystem::directory& target, history_set& target_history,
                       const std::string& relative_path) {
    if (!target.exists(relative_path))
        target_history.erase(relative_path);
}

}  // namespace

void module::execute() {
    begin_sync(static_cast<unsigned>(elements.size()));
    failed_folders.clear();

    std::unique_ptr<filesystem::local_directory> left_backup;
    std::unique_ptr<filesystem::local_directory> right_backup;
    if (preferences.safe_sync) {
        left_backup = std::make_unique<filesystem::local_directory>(*file_layer);
        right_backup = std::make_unique<filesystem::local_directory>(*file_layer);
        const std::string run_folder =
            preferences.backup_folder + "/" + project.name + "/" + core::backup_stamp(start_time);
        const std::string pair_number = std::to_string(std::max(left_index, right_index));
        for (const auto& [backup, root] :
             {std::pair{left_backup.get(), run_folder + "/left" + pair_number},
              std::pair{right_backup.get(), run_folder + "/right" + pair_number}}) {
            backup->create_path(root);
            backup->connect({root, "", ""});
        }
    }

    report_phase(sync_started);
    if (!execute_pass(pass::create_folders, left_backup.get(), right_backup.get()) ||
        !execute_pass(pass::files, left_backup.get(), right_backup.get()) ||
        !execute_pass(pass::remove_folders, left_backup.get(), right_backup.get()))
        return;

    if (preferences.safe_sync) {
        left_backup->disconnect();
        right_backup->disconnect();
        // A negative count would purge the run just made, with the only copies of what it removed.
        if (preferences.backup_runs_kept > 0)
            purge_backups();
    }
    report_phase(sync_complete);
}

bool module::execute_pass(pass which, filesystem::directory* left_backup,
                          filesystem::directory* right_backup) {
    std::optional<pooled_copies> pool;
    if (which == pass::files && copy_threads > 0)
        pool.emplace(
            *left_directory, *right_directory, copy_threads,
            [this](const element& item, bool to_right) {
                if (item.action & (to_right ? element::remove_right : element::remove_left))
                    write_removal_line(to_right ? item.right.full_path : item.left.full_path);
                write_copy_line(item, base_folder(to_right), base_folder(!to_right));
            },
            [this](const element& item, bool to_right, filesystem::error_code code) {
                if (code != 0) {
                    forget_if_missing(to_right ? *right_directory : *left_directory,
                                      to_right ? right_history : left_history, item.relative_path);
                    write_error_line(code);
                }
                element_done(item, code);
            });
    const auto step = [&](const element& item) {
        return execute_step(which, item, pool ? &*pool : nullptr, left_backup, right_backup);
    };
    const bool whole = which == pass::remove_folders ? std::all_of(elements.rbegin(), elements.rend(), step)
                                                     : std::all_of(elements.begin(), elements.end(), step);
    // The pool's rule 3: whatever ended the pass, the copies already started are reported whole.
    if (pool)
        pool->report_all();
    return whole;
}

bool module::execute_step(pass which, const element& item, pooled_copies* pool,
                          filesystem::directory* left_backup, filesystem::directory* right_backup) {
    if (pool)
        pool->report_ended();
    // The pool's rule 3: no copy starts after the abort's answer.
    if (aborted())
        return false;
    // Pass 1 and pass 3 work on the folders, pass 2 on the files that have something to do.
    if (item.is_folder != (which != pass::files) || (which == pass::files && item.action == 0))
        return true;
    const filesystem::error_code parent_failure = failed_parent(item.relative_path);
    if (pool) {
        if (parent_failure == 0 && !backs_up(item, preferences) && pool->start(item))
            return true;
        // The pool's rule 2: the element's own work waits for the copies before it.
        pool->report_all();
    }
    execute_element(which, item, parent_failure, left_backup, right_backup);
    return true;
}

filesystem::error_code module::failed_parent(const std::string& relative_path) const {
    for (const auto& [folder, code] : failed_folders)
        if (relative_path.size() > folder.size() && relative_path[folder.size()] == '/' &&
            relative_path.compare(0, folder.size(), folder) == 0)
            return code;
    return 0;
}

void module::execute_element(pass which, const element& item, filesystem::error_code parent_failure,
                             filesystem::directory* left_backup, filesystem::directory* right_backup) {
    try {
        // Whatever lies below a folder that is missing on its side has nowhere to go: pass 1 reports
        // it for its folders and pass 2 for its files. Pass 3 would report them twice.
        if (parent_failure != 0) {
            if (which == pass::remove_folders)
                return;
            throw parent_failure;
        }
        switch (which) {
            case pass::create_folders:
                create_folder(item);
                break;
            case pass::files:
                execute_file(item, left_backup, right_backup);
                break;
            case pass::remove_folders:
                remove_folder(item);
                break;
        }
    } catch (filesystem::error_code code) {
        if (which == pass::create_folders)
            failed_folders.emplace_back(item.relative_path, code);
        write_error_line(code);
        element_done(item, code);
    }
}

void module::create_folder(const element& item) {
    const auto copy_line = [&item](const std::string& from, const std::string& to) {
        core::verbose << "Copying directory: '" + item.relative_path + "' ... From '" + from + "' To '" + to +
                             "'\n";
    };
    filesystem::error_code failure = 0;
    if (item.action & element::copy_right_to_left) {
        copy_line(base_folder(false), base_folder(true));
        failure = left_directory->create_relative(item.relative_path);
    }
    if (item.action & element::copy_left_to_right) {
        copy_line(base_folder(true), base_folder(false));
        if (const auto code = right_directory->create_relative(item.relative_path))
            failure = code;
    }
    // A folder that could not be made is an error of its element, not a folder created.
    if (failure != 0)
        throw failure;
    element_done(item, 0);
}

void module::execute_file(const element& item, filesystem::directory* left_backup,
                          filesystem::directory* right_backup) {
    const bool backed_up = backs_up(item, preferences);
    // A file whose namesake on the other side is a folder would be removed first and then never
    // replaced, since a folder cannot be copied as a file.
    if (((item.action & element::copy_left_to_right) && left_directory->is_directory(item.relative_path)) ||
        ((item.action & element::copy_right_to_left) && right_directory->is_directory(item.relative_path)))
        throw filesystem::error_code{EISDIR};
    // A side whose file is removed and copied into is a replacement: the old file stays until the
    // complete new copy takes its place, so a copy that fails leaves the old version, not nothing.
    const bool replace_left =
        (item.action & element::remove_left) && (item.action & element::copy_right_to_left);
    const bool replace_right =
        (item.action & element::remove_right) && (item.action & element::copy_left_to_right);
    // Answers false when the file stays: the element then has its error, and nothing replaces the file.
    const auto remove = [&](filesystem::directory& side, filesystem::directory* backup,
                            const element::side& listed, bool replaced) {
        const std::string& full = listed.full_path;
        if (backed_up) {
            core::verbose << "Backup: '" + full + "' ...\n";
            backup->backup_from(side, item.relative_path);
        }
        write_removal_line(full);
        if (replaced)
            return true;
        if (const filesystem::error_code code = side.remove(full, listed.version()); code != 0) {
            write_error_line(code);
            element_done(item, code);
            return false;
        }
        return true;
    };
    if ((item.action & element::remove_left) &&
        !remove(*left_directory, left_backup, item.left, replace_left))
        return;
    if ((item.action & element::remove_right) &&
        !remove(*right_directory, right_backup, item.right, replace_right))
        return;

    const auto copy = [&item](const std::string& from, const std::string& to, filesystem::directory& target,
                              const filesystem::directory& source, history_set& target_history,
                              const element::side& replaced_side, bool replaced) {
        write_copy_line(item, from, to);
        try {
            if (replaced)
                target.replace_from(source, item.relative_path, replaced_side.version());
            else
                target.copy_from(source, item.relative_path);
        } catch (filesystem::error_code) {
            forget_if_missing(target, target_history, item.relative_path);
            throw;
        }
    };
    if (item.action & element::copy_left_to_right)
        copy(base_folder(true), base_folder(false), *right_directory, *left_directory, right_history,
             item.right, replace_right);
    if (item.action & element::copy_right_to_left)
        copy(base_folder(false), base_folder(true), *left_directory, *right_directory, left_history,
             item.left, replace_left);
    element_done(item, 0);
}

void module::remove_folder(const element& item) {
    // Only an empty folder goes; one that still holds something stays without a report. A side that
    // has no entry of this element has no folder to try, and a side whose entry is a file (a folder of
    // that name on the other side) keeps it.
    const auto remove = [&item](filesystem::directory& side, const std::string& full) {
        if (full.empty() || (side.exists(item.relative_path) && !side.is_directory(item.relative_path)))
            return;
        core::verbose << "Removing directory: '" + full + "' ...\n";
        side.remove(full);
    };
    if ((item.action & element::remove_left) || sync_template.purgeLeftFolders)
        remove(*left_directory, item.left.full_path);
    if ((item.action & element::remove_right) || sync_template.purgeRightFolders)
        remove(*right_directory, item.right.full_path);
}

void module::purge_backups() {
    report_phase(purging_backups);
    const std::string project_folder = preferences.backup_folder + "/" + project.name;
    try {
        filesystem::local_directory runs(*file_layer);
        runs.connect({project_folder, "", ""});
        runs.set_filters("", "*", "*", "");
        folder_tree listing;
        runs.list(listing);
        std::vector<std::string> names;
        for (const auto& node : listing)
            // Only folders named like a backup run are purged: whatever else lies beside them, such
            // as another project's folder when the project's name is empty, is never removed.
            if (node.value.is_folder && core::is_backup_stamp(node.value.name))
                names.push_back(node.value.name);
        // The listing's order is the file system's; the stamps sort by time.
        std::sort(names.begin(), names.end());
        const auto kept = static_cast<std::size_t>(preferences.backup_runs_kept);
        for (std::size_t first = 0; names.size() - first > kept; ++first) {
            const std::string folder = project_folder + "/" + names[first];
            core::verbose << "Purging backup '" + folder + "' ...\n";
            runs.remove_tree(folder);
        }
    } catch (filesystem::error_code code) {
        core::verbose << "Error: unexpected error while purging old backups. " +
                             filesystem::error_text(code) + "...\n";
    }
}

void module::element_done(const element& item, std::uint32_t code) {
    progress_info info;
    info.path = item.relative_path;
    info.location = base_folder((item.action & (element::copy_right_to_left | element::remove_left)) != 0);
    info.error = static_cast<int>(code);
    int* counter = nullptr;
    if (item.action & element::created) {
        info.action = progress_info::created;
        counter = item.is_folder ? &pass_stats.folders_created : &pass_stats.files_copied;
    } else if (item.action & element::replaced) {
        info.action = progress_info::replaced;
        counter = &pass_stats.files_replaced;
    } else if (item.action & element::removed) {
        info.action = progress_info::removed;
        counter = item.is_folder ? &pass_stats.folders_deleted : &pass_stats.files_deleted;
    }
    if (counter != nullptr)
        ++(code == 0 ? *counter : pass_stats.errors);
    sync_progress(info);
}

}  // namespace bv::sync
