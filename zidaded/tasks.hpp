// The registration object bound to one project record (the caller's own): it brings the system in
// line with the record (the scheduled job, the desktop launcher and the real-time proxy) and chooses
// the project's template. Made on the stack around a record on the GUI thread and dropped after use.
//
// A copy of a record carries the same proxy pointer and must never delete it: create_proxy and
// delete_proxy may be called only through a `tasks` bound to the record that owns the proxy (the
// main window's list entry).
//
// The windows reach these operations through the steps of zidaded/registration.hpp, which hand
// back what failed instead of throwing.
#pragma once

#include <string>
#include <vector>

#include "core/scheduled_task.hpp"
#include "sync/data_store.hpp"
#include "sync/preferences.hpp"
#include "sync/project.hpp"
#include "sync/template.hpp"

namespace bv::sync::project {

class tasks {
  public:
    explicit tasks(version_1_1::object& record) : project_(record) {}

    // "Zarn - " and the project's name, then " - " and the profile outside the profile "default": the
    // name of the job and of the launcher.
    std::string name() const;

    void delete_schedule() const;
    // Removes the launcher when there is one; a removal that fails throws
    // boost::filesystem::filesystem_error.
    void delete_shortcut() const;
    // Does nothing and answers saved when the project has no schedule; otherwise answers whether the
    // job was saved, and why not. The caller deletes the old job first.
    core::task_outcome create_schedule() const;
    void create_shortcut() const;

    // A built-in template for the sync types 0 to 4; for any other type the user template named by the
    // project from the current profile's store, or a default record (every rule 0) when there is none.
    // The outcome is that of the user template's file (always found and whole for a built-in one):
    // a missing or damaged one would have the run synchronise nothing, or by the wrong rules.
    core::application::file_outcome sync_template(template_::version_1_1::object& out) const;

    // Deletes the record's proxy, then gives a real-time project a new one.
    void create_proxy(const preferences::version_1_1::object& preferences);
    void delete_proxy();

    // What a scheduled or launcher run is started with: the profile outside "default", then the
    // project file.
    std::vector<std::string> arguments() const;

  private:
    version_1_1::object& project_;
};

}  // namespace bv::sync::project
