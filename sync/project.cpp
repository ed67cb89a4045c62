/*
 * Passes path and record straight to the core's record reader and returns its outcome.
 */
#include "sync/project.hpp"

#include "sync/data_store.hpp"

namespace bv::sync::project {

core::application::file_outcome load_file(const std::string& path, object& record) {
    return core::application::read_record(path, record);
}

}  // namespace bv::sync::project
