// The shadow-copy library as the snapshot state reaches it: six calls. Linux has no such service, so
// the system library answers load_dll false and reads go to the live files; tests use a fake.
// The system library keeps no state; a library is driven by one synchronisation thread at a time,
// while get_shadow_path may be asked from every copying thread.
#pragma once

#include <cstddef>
#include <string>

namespace bv::platform::libvss {

enum last_error {
    bad_state = 1,
    provider = 2,
    insufficient_storage = 3,
    not_implemented = 4,
    out_of_memory = 5
};

class library {
  public:
    virtual ~library() = default;
    // True: usable on this system, logging to the named file.
    virtual bool load_dll(const std::string& log_file) = 0;
    virtual void add_volume(const std::string& volume_root) = 0;
    // True: the snapshot of the added volumes exists.
    virtual bool initialize() = 0;
    virtual int get_last_error() = 0;
    // Writes the NUL-terminated path of the file inside the snapshot.
    virtual void get_shadow_path(const std::string& path, char* buffer, std::size_t size) = 0;
    virtual void shutdown() = 0;
};

library& system_library();

}  // namespace bv::platform::libvss
