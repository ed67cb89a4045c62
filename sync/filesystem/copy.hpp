// The file copy under copy_from and backup_from: never overwrites, and no partial file ever carries
// the target's name. Throws the error_code of the step that failed. Callable from any thread.
#pragma once

#include <cstddef>
#include <string>

#include "platform/files.hpp"
#include "sync/vss.hpp"

namespace bv::sync::filesystem {

inline constexpr std::size_t copy_buffer_size = 4 * 1024 * 1024;

// Copies the source file's data and last-write time to a new target; clears the source's read-only
// bit. Reads through the shadow copy while one is active.
void copy_file(platform::files& files, const vss& shadow, const std::string& source,
               const std::string& target);

}  // namespace bv::sync::filesystem
