// Writing bytes to a file in one go, for files whose readers need not see them whole, as a log file
// that grows by appending. Safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace bv::platform {

// Writes every byte to the descriptor, going on after short writes and interruptions; 0, or the errno
// of the write that failed (EIO for a write that took nothing).
int write_all(int fd, std::string_view bytes);

// Appends the bytes to the file, or replaces its contents when truncate is set, creating it when
// missing (mode 0666 less the umask); 0 once written and closed, else the errno of the failing call.
int write_file(const std::string& path, std::string_view bytes, bool truncate);

}  // namespace bv::platform
