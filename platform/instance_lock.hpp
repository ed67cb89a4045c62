// A per-user lock that tells whether another process of this user already holds it: the stand-in
// for a system-wide named mutex. The kernel releases it when the holder dies; the file is never
// removed. Not copyable: it owns a descriptor.
#pragma once

#include <string>

namespace bv::platform {

class instance_lock {
  public:
    // Opens (creating, mode 0600) <folder>/<name>.lock and tries to lock it without waiting.
    instance_lock(const std::string& folder, const std::string& name);
    ~instance_lock();
    instance_lock(const instance_lock&) = delete;
    instance_lock& operator=(const instance_lock&) = delete;

    // 0 when this object holds the lock; EWOULDBLOCK when another holder has it; else the errno.
    int error() const { return error_; }

  private:
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace bv::platform
