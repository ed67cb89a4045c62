// A per-user lock that tells whether another process of this user already holds it: the stand-in
// for a system-wide named mutex. The kernel releases it when the holder dies; the file is never
// removed. Not copyable: it owns a descriptor.
#pragma once

#include <string>

#include "platform/file_lock.hpp"

namespace bv::platform {

class instance_lock : public file_lock {
  public:
    // Opens (creating, mode 0600) <folder>/<name>.lock and tries to lock it without waiting;
    // error() is EWOULDBLOCK when another holder has it.
    instance_lock(const std::string& folder, const std::string& name)
        : file_lock(folder + "/" + name + ".lock", no_wait) {}
};

}  // namespace bv::platform
