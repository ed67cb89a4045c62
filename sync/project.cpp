#include "sync/project.hpp"

#include "sync/data_store.hpp"

namespace bv::sync::project {

void load_file(const std::string& path, object& record) {
    bv::core::application::read_record(path, record);
}

}  // namespace bv::sync::project
