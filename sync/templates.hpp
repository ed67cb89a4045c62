// The five sync templates that the program carries itself. Each call builds a new record, so callers
// on any thread get the table's values whatever an earlier caller did with its copy.
#pragma once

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
