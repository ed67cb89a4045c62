// The folder pairs of the module's project: which pairs a run takes in the project's folder mode and
// rotation, their base folders, and the connection of both directories to the current pair.
#include <limits>

#include "core/exception.hpp"
#include "core/validate.hpp"
#include "sync/filesystem/local_directory.hpp"
#include "sync/history_files.hpp"
#include "sync/module.hpp"

namespace bv::sync {

namespace {

// The number of folders that rotate in the project's folder mode, 0 when none does.
int rotating_count(const project::version_1_1::object& record) {
    // The side that stays fixed has no say in the count: with one left folder and three right
    // ones, first_with_each gives 3.
    switch (record.folder_mode) {
        case project::first_with_each:
            return static_cast<int>(record.right_folders.size());
        case project::each_with_first:
            return static_cast<int>(record.left_folders.size());
        default:
            return 0;
    }
}

}  // namespace

// Puts the indices on the run's first pair. With rotation a usable stored index is kept, so the
// run resumes where next_pair left it; without rotation the run starts at 0. In any other folder
// mode the indices stay as they were.
void module::begin_run() {
    elements.clear();
    pass_stats = {};
    start_time = core::current_time();
    switch (project.folder_mode) {
        case project::first_with_first:
            left_index = 0;
            right_index = 0;
            break;
        case project::first_with_each:
        case project::each_with_first:
            // A stored index below 0 (a damaged file) would select no folder at all.
            if (!project.rotation || project.rotation_index < 0 ||
                project.rotation_index >= rotating_count(project))
                project.rotation_index = 0;
            left_index = project.folder_mode == project::first_with_each ? 0 : project.rotation_index;
            right_index = project.folder_mode == project::first_with_each ? project.rotation_index : 0;
            break;
        default:
            break;
    }
}

// Moves to the run's next pair, or returns false when the run has none left. With three right
// folders in first_with_each and no rotation, the index goes 0, 1, 2 with true, then 3 wraps to 0
// and ends the run. With rotation the same step is taken but the answer is false.
bool module::next_pair() {
    // A stored index at the top of the range wraps as after the last pair.
    project.rotation_index =
        project.rotation_index < std::numeric_limits<int>::max() ? project.rotation_index + 1 : 0;
    elements.clear();
    pass_stats = {};
    // Stays -1 in an unlisted mode, where the wrap below is skipped.
    int count = -1;
    switch (project.folder_mode) {
        case project::first_with_first:
            project.rotation_index = 0;
            count = static_cast<int>(project.left_folders.size());
            break;
        case project::first_with_each:
        case project::each_with_first:
            count = rotating_count(project);
            break;
        default:
            break;
    }
    // The wrap to 0 doubles as the end mark that the next test reads. A count of 0 also ends here,
    // as 1 is not below it.
    if (count >= 0 && project.rotation_index >= count)
        project.rotation_index = 0;
    // Under rotation the advanced index stays in the project, for the next begin_run to start
    // from.
    if (project.rotation || project.rotation_index <= 0)
        return false;
    if (project.folder_mode == project::first_with_each) {
        left_index = 0;
        right_index = project.rotation_index;
        return true;
    }
    if (project.folder_mode == project::each_with_first) {
        left_index = project.rotation_index;
        right_index = 0;
        return true;
    }
    return false;
}

// Lists the pairs as (left, right) indices without moving the current pair, so they can be
// examined before the run changes anything.
std::vector<std::pair<int, int>> module::run_pairs(bool every_pair) const {
    const int mode = project.folder_mode;
    if (mode != project::first_with_first && mode != project::first_with_each &&
        mode != project::each_with_first)
        return {{left_index, right_index}};
    // A true every_pair overrides rotation and yields the full list.
    if (mode == project::first_with_first || !project.rotation || every_pair)
        return folder_pairs(project);
    const int count = rotating_count(project);
    // Falls back to 0 as begin_run does, but in a local, since this method leaves the project
    // unchanged. A stored 5 with three folders gives 0.
    const int index =
        project.rotation_index >= 0 && project.rotation_index < count ? project.rotation_index : 0;
    return {{mode == project::first_with_each ? 0 : index, mode == project::first_with_each ? index : 0}};
}

namespace {

// Answers null for an index outside the list, where base_folder throws. The pointer refers into
// the given vector and holds only while that is unchanged.
const std::string* folder(const std::vector<std::string>& folders, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < folders.size()
               ? &folders[static_cast<std::size_t>(index)]
               : nullptr;
}

}  // namespace

// Never throws for a missing folder, which shows as '' instead, so error messages can be built
// even when the pair itself is the problem.
std::string module::pair_text() const {
    const std::string* left = folder(project.left_folders, left_index);
    const std::string* right = folder(project.right_folders, right_index);
    return "'" + (left ? *left : std::string()) + "' - '" + (right ? *right : std::string()) + "'";
}

// Stops at the first pair whose folders overlap. A pair that lacks a folder is passed over here;
// base_folder reports it once that pair is connected.
void module::check_pairs(bool every_pair) const {
    for (const auto& [l, r] : run_pairs(every_pair)) {
        const std::string* left = folder(project.left_folders, l);
        const std::string* right = folder(project.right_folders, r);
        if (left && right && !core::validate::paths_independent(*left, *right))
            throw core::run_refused("The folder pair '" + *left + "' - '" + *right +
                                    "' cannot be synchronised: one folder lies inside the other");
    }
}

const std::string& module::base_folder(bool left_side) const {
    const auto& folders = left_side ? project.left_folders : project.right_folders;
    const int index = left_side ? left_index : right_index;
    if (index < 0 || static_cast<std::size_t>(index) >= folders.size())
        throw filesystem::bad_connection(filesystem::path_does_not_exist);
    return folders[static_cast<std::size_t>(index)];
}

// Both base folders are looked up first, so a missing one throws before the directories are bound
// or connected.
void module::connect_pair() {
    const filesystem::connection left_connection{base_folder(true), "", ""};
    const filesystem::connection right_connection{base_folder(false), "", ""};
    bind_directories();
    left_directory->connect(left_connection);
    right_directory->connect(right_connection);
    setup_filters();
}

}  // namespace bv::sync
