/*
 * Takes an exclusive flock in the constructor and drops it by closing the descriptor in the
 * destructor.
 */
#include "platform/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

namespace bv::platform {

instance_lock::instance_lock(const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name + ".lock";
    // Without O_CLOEXEC a started program would inherit the descriptor and keep the lock after
    // this process ends.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        error_ = errno;
        break;
    }
}

instance_lock::~instance_lock() {
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace bv::platform
