#include "sync/filesystem/directory.hpp"

#include "core/filter.hpp"

namespace bv::sync::filesystem {

directory::directory()
    : include_files(core::always()),
      include_folders(core::always()),
      exclude_files(core::never()),
      exclude_folders(core::never()),
      missing_folder_query(core::never()) {}

directory::~directory() = default;

void directory::set_filters(const std::string& include_files_masks, const std::string& include_folders_masks,
                            const std::string& exclude_files_masks,
                            const std::string& exclude_folders_masks) {
    include_files = core::filter::predicate(include_files_masks.empty() ? "*" : include_files_masks);
    include_folders = core::filter::predicate(include_folders_masks.empty() ? "*" : include_folders_masks);
    exclude_files = core::filter::predicate(exclude_files_masks);
    exclude_folders = core::filter::predicate(exclude_folders_masks);
}

namespace {

// A name whose match was abandoned on either mask is left out as if excluded: an exclude mask that
// answered "no match" would let the entry be synchronised or deleted.
bool passes(const directory::name_predicate& include, const directory::name_predicate& exclude,
            const std::string& name) {
    try {
        return include(name) && !exclude(name);
    } catch (const core::filter::match_abandoned&) {
        return false;
    }
}

}  // namespace

bool directory::file_passes(const std::string& name) const {
    return passes(include_files, exclude_files, name);
}

bool directory::folder_passes(const std::string& name) const {
    return passes(include_folders, exclude_folders, name);
}

}  // namespace bv::sync::filesystem
