// Test helper: the real inotify calls, except that every watch after the first few is refused as the
// system refuses them at its watch limit.
#pragma once

#include <cerrno>

#include "platform/change_notify.hpp"

namespace bv::testing {

class limited_kernel : public platform::change_notify::kernel {
  public:
    explicit limited_kernel(int allowed) : allowed_(allowed) {}
    int add_watch(int handle, const std::string& path, std::uint32_t mask) override {
        if (allowed_-- > 0)
            return kernel::add_watch(handle, path, mask);
        errno = ENOSPC;
        return -1;
    }

  private:
    int allowed_;
};

}  // namespace bv::testing
