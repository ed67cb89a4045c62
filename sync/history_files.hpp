// The files of the history sets as a project owns them: which files belong to a project name and to
// its folder pairs, the lock that lets one run of a folder pair at a time change them (across
// processes), and moving or removing them when a project is renamed, edited, created or deleted.
// Callable from any thread; the operations on files wait for each pair's lock.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sync/project.hpp"

namespace bv::platform {
class file_lock;
}

namespace bv::sync {

// The (left, right) folder indices of every pair that the project's folder mode can take.
std::vector<std::pair<int, int>> folder_pairs(const project::version_1_1::object& record);

// Holds the lock of the folder pair whose left history set is stored under that record name, in the
// running profile, creating its file when needed; waiting is called once the wait passes a second.
// Throws core::run_refused (naming the pair_text) when the file cannot be created or locked.
std::unique_ptr<platform::file_lock> lock_folder_pair(const std::string& left_history_name,
                                                      const std::string& pair_text,
                                                      const std::function<void()>& waiting);

// Removes the history files of that project name in the running profile: all of them, or with
// keep_own_pairs those whose pair the record does not have. Each pair's lock is held while its files
// go. Throws core::run_refused naming the first file that cannot be removed, and the error.
void remove_histories(const std::string& name, const project::version_1_1::object& record,
                      bool keep_own_pairs);

// Moves the history files of old_name whose pair the record has to the record's name, each pair's
// locks (of both names) held meanwhile. On a failure moves back what it moved and throws
// core::run_refused naming the file and the error.
void move_histories(const std::string& old_name, const project::version_1_1::object& record);

}  // namespace bv::sync
