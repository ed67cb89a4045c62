// Shadow copies: the snapshot state of the process. Prepare and release run on the thread of the one
// synchronisation that uses shadow copies; shadow_path is asked by every file copy, on any thread,
// and reads only the atomic `active` flag. The process-wide state is `shadow_copies`.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/libvss.hpp"

namespace bv::sync {

class vss {
  public:
    explicit vss(platform::libvss::library& library = platform::libvss::system_library());
    vss(const vss&) = delete;
    vss& operator=(const vss&) = delete;

    // The mount point of the file system that holds the folder, followed by '/'; empty for a path
    // that is not absolute.
    static std::string volume_root(const std::string& folder,
                                   platform::files& files = platform::system_files());

    // Takes a snapshot of the volumes unless one is active; failures leave the live files in use.
    void prepare(const std::vector<std::string>& volumes);
    void release();
    // The path to read a file from: inside the snapshot while one is active, else the path itself.
    std::string shadow_path(const std::string& path) const;
    bool active() const { return active_; }

  private:
    platform::libvss::library& library_;
    std::atomic<bool> active_{false};
};

extern vss shadow_copies;

}  // namespace bv::sync
