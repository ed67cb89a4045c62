#include "platform/replace_file.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "platform/paths.hpp"
#include "platform/temporary_names.hpp"
#include "platform/write_file.hpp"

namespace bv::platform {

replace_result replace_file(const std::string& path, std::string_view bytes) {
    // A short hidden name of its own, not the file's name with a suffix: a name that is as long as the
    // system allows must still be replaceable.
    std::string temporary;
    const int fd = create_temporary_file(AT_FDCWD, parent_of(path), temporary_kind::save, temporary);
    if (fd < 0)
        return replace_result::not_created;

    int failure = write_all(fd, bytes);
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temporary.c_str());
        errno = failure;
        return replace_result::write_failed;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        failure = errno;
        ::unlink(temporary.c_str());
        errno = failure;
        return replace_result::not_created;
    }
    // Makes the rename itself durable; a folder that cannot be synced changes nothing for the reader.
    sync_folder(parent_of(path));
    return replace_result::replaced;
}

int sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int failure = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return failure;
}

}  // namespace bv::platform
