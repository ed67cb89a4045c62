// The five sync templates that the program carries itself, and the choice of a project's template by
// its sync type. Each call builds a new record, so callers on any thread get the table's values
// whatever an earlier caller did with its copy.
#pragma once

#include "sync/data_store.hpp"
#include "sync/project.hpp"
#include "sync/template.hpp"

namespace bv::sync::template_ {

// The built-in template of a sync type from 0 (Backup) to 4 (Mirror); a default record for others.
version_1_1::object built_in(int sync_type);

version_1_1::object backup();
version_1_1::object collect();
version_1_1::object distribute();
version_1_1::object merge();
version_1_1::object mirror();

}  // namespace bv::sync::template_

namespace bv::sync::project {

// The registration object bound to one project record (the caller's own); here its template choice.
class tasks {
  public:
    explicit tasks(version_1_1::object& record) : project_(record) {}

    // A built-in template for the sync types 0 to 4; for any other type the user template named by the
    // project from the current profile's store, or a default record (every rule 0) when there is none.
    // The outcome is that of the user template's file (always found and whole for a built-in one):
    // a missing or damaged one would have the run synchronise nothing, or by the wrong rules.
    core::application::file_outcome sync_template(template_::version_1_1::object& out) const;

  private:
    version_1_1::object& project_;
};

}  // namespace bv::sync::project
