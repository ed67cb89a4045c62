/*
 * Saves one project record and turns the expected failures of the store into a plain false.
 */
#include "gui/store_project.hpp"

#include <boost/filesystem/exception.hpp>

#include "core/application.hpp"
#include "core/exception.hpp"
#include "sync/data_store.hpp"

namespace bv::gui {

bool store_project(const sync::project::version_1_1::object& project) {
    if (!project.read_whole)
        return false;
    try {
        return core::application::project_store(core::application::profile())
            .save_checked(project.name, project);
    } catch (const core::application::data_bad_object&) {
    } catch (const core::application::data_bad_io&) {
    } catch (const boost::filesystem::filesystem_error&) {
    }
    // Reached from the three handlers only; an exception of another type passes on to the caller.
    return false;
}

}  // namespace bv::gui
