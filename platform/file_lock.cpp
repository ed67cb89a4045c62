#include "platform/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <thread>

namespace bv::platform {

namespace {

// How often a waiter looks again before it says that it waits; then it sleeps in the kernel.
constexpr std::chrono::milliseconds poll_interval(10);

// 0 once locked, EWOULDBLOCK while another holder has it (only without wait), else the errno.
int take(int fd, bool wait) {
    while (::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

}  // namespace

file_lock::file_lock(const std::string& path, bool create, const std::function<void()>& waiting,
                     std::chrono::milliseconds patience) {
    if (!open(path, create))
        return;
    const auto give_up_polling = std::chrono::steady_clock::now() + patience;
    while ((error_ = take(fd_, false)) == EWOULDBLOCK) {
        if (std::chrono::steady_clock::now() > give_up_polling) {
            if (waiting)
                waiting();
            error_ = take(fd_, true);
            break;
        }
        std::this_thread::sleep_for(poll_interval);
    }
    keep_only_if_held();
}

file_lock::file_lock(const std::string& path, no_wait_t) {
    if (open(path, true))
        error_ = take(fd_, false);
    keep_only_if_held();
}

file_lock::~file_lock() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool file_lock::open(const std::string& path, bool create) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
    if (fd_ < 0)
        error_ = errno;
    return fd_ >= 0;
}

void file_lock::keep_only_if_held() {
    if (error_ != 0 && fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace bv::platform
