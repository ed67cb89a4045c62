#include "platform/write_file.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace bv::platform {

int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written > 0)
            bytes.remove_prefix(static_cast<std::size_t>(written));
        else if (written == 0)
            return EIO;
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

int write_file(const std::string& path, std::string_view bytes, bool truncate) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND), 0666);
    if (fd < 0)
        return errno;
    int failure = write_all(fd, bytes);
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    return failure;
}

}  // namespace bv::platform
