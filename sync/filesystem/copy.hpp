// The file copy under copy_from, replace_from and backup_from: no partial file ever carries the target's
// name, and a source that changed while it was read is not published. Throws the error_code of the step
// that failed. Callable from any thread.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>

#include "platform/files.hpp"
#include "sync/filesystem/entry.hpp"

namespace bv::sync::filesystem {

inline constexpr std::size_t copy_buffer_size = 4 * 1024 * 1024;

enum class copy_mode {
    new_entry,    // an existing target is refused (EEXIST) and left as it is
    replacement,  // the complete copy takes the place of the target by one rename
};

// Thrown when the source's size, last-write or change time moved while it was read: what was read may
// be no version of the file that ever existed.
inline constexpr int source_changed_error = EAGAIN;
// Answered where the file that a replacement or removal would take away is no longer the version that
// the listing read, or is gone: what the user wrote since is kept, and the next run decides again.
inline constexpr int target_changed_error = EAGAIN;

// Whether the status is of a file of that version.
bool is_version(const platform::file_status& status, const file_version& listed);

// Copies the file's data and last-write time from a path below the source's base folder to a path below
// the target's; paths are relative to their bases. Clears the source's read-only bit; the data is read
// below reading_base, the source's base or its snapshot. A replacement given the listed version of the
// target checks it just before the final rename and throws target_changed_error where it differs.
void copy_file(platform::files& files, const platform::base_folder& source_base,
               const platform::base_folder& reading_base, const std::string& source,
               const platform::base_folder& target_base, const std::string& target, copy_mode mode,
               const file_version& listed = {});

}  // namespace bv::sync::filesystem
