/*
 * Keeps a window's record and its project file consistent around a save. take_stored_run belongs
 * before store_project: it brings in a newer state from the file, which the save would otherwise
 * overwrite.
 */
#include "gui/store_project.hpp"

#include <boost/filesystem/exception.hpp>

#include "core/application.hpp"
#include "core/exception.hpp"
#include "sync/data_store.hpp"

namespace bv::gui {

bool store_project(QWidget* window, const sync::project::version_1_1::object& project,
                   const save_failure_box& box) {
    if (!project.read_whole) {
        show_save_failure(window, box, QString());
        return false;
    }
    return save_or_report(window, core::application::project_store(core::application::profile()),
                          project.name, project, box);
}

bool take_stored_run(sync::project::version_1_1::object& project, const std::string& loaded_name,
                     window_save save) {
    if (loaded_name.empty())
        return false;
    sync::project::version_1_1::object stored;
    try {
        const core::application::file_outcome outcome =
            core::application::project_store(core::application::profile()).load(loaded_name, stored);
        // A missing or partly read file is told by the outcome, a damaged or unreachable one by
        // the exceptions below; any other exception goes on to the caller.
        if (!outcome.found || !outcome.whole())
            return false;
    } catch (const core::application::data_bad_object&) {
        return false;
    } catch (const boost::filesystem::filesystem_error&) {
        return false;
    }
    if (stored.last_sync == project.file_last_sync)
        return false;
    // With a loaded time of 100 and an own run at 200, a stored 150 is passed over and a stored
    // 250 is taken; a settings save would take either.
    if (save == window_save::own_run && stored.last_sync <= project.last_sync)
        return false;
    project.last_sync = stored.last_sync;
    // Folder lists that differ keep the record's own index, and the answer is still true because
    // the time was taken.
    if (stored.left_folders == project.left_folders && stored.right_folders == project.right_folders)
        project.rotation_index = stored.rotation_index;
    return true;
}

}  // namespace bv::gui
