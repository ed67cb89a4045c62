/*
 * Finds the mount point a folder lies on, has the shadow copy library take a snapshot of such
 * volumes, and maps file paths into that snapshot. One atomic flag ties the steps together:
 * prepare sets it after the library has initialized, shadow_path tests it before asking the
 * library, and release clears it. While the flag is false, paths come back unchanged, so a failed
 * prepare needs no handling by those who copy files.
 */
#include "sync/vss.hpp"

#include <cstring>

#include "core/log_channel.hpp"
#include "platform/paths.hpp"

namespace bv::sync {
namespace {

constexpr std::size_t shadow_path_size = 32768;

const char* reason_name(int code) {
    switch (code) {
        case platform::libvss::bad_state:
            return "bad_state";
        case platform::libvss::provider:
            return "provider";
        case platform::libvss::insufficient_storage:
            return "insufficient_storage";
        case platform::libvss::not_implemented:
            return "not_implemented";
        case platform::libvss::out_of_memory:
            return "out_of_memory";
        default:
            return "";
    }
}

}  // namespace

vss::vss(platform::libvss::library& library) : library_(library) {}

std::string vss::volume_root(const std::string& folder, platform::files& files) {
    if (folder.empty() || folder.front() != '/')
        return std::string();
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // A folder that does not exist yet lies on the volume of its nearest existing parent.
    platform::file_status info;
    // With /mnt/disk present and /mnt/disk/new/sub asked for, two steps up end at /mnt/disk, and
    // info then holds the device that the second loop compares with.
    while (files.status(path, info, true) != 0) {
        if (path == "/")
            return std::string();
        path = platform::parent_of(path);
    }
    // Up while the parent lies on the same device: the last folder reached is the mount point.
    while (path != "/") {
        const std::string parent = platform::parent_of(path);
        platform::file_status parent_info;
        // A parent whose status cannot be read ends the climb like a change of device, so the
        // answer is the highest folder proved to be on the starting device.
        if (files.status(parent, parent_info, true) != 0 || parent_info.device != info.device)
            break;
        path = parent;
    }
    // The root already is its own slash: "/" stays "/", while "/mnt/disk" becomes "/mnt/disk/".
    return path == "/" ? path : path + "/";
}

void vss::prepare(const std::vector<std::string>& volumes) {
    // Volumes passed while a snapshot is active are not added; release has to come first.
    if (active_)
        return;
    core::verbose << "Preparing Volume Shadow Copy Snapshot...\n";
    if (!library_.load_dll("tuvik_vss.log")) {
        core::verbose << "VSS is not supported on this operating system.\n";
        return;
    }
    try {
        for (const auto& volume : volumes)
            library_.add_volume(volume);
        if (library_.initialize()) {
            // Set only after initialize has succeeded, because shadow_path on another thread
            // starts asking the library as soon as it sees the flag.
            active_ = true;
        } else {
            core::verbose << "libvss failed to initialize: " << reason_name(library_.get_last_error())
                          << "\n";
        }
    } catch (...) {
        // The library's own failure: the run goes on reading the live files.
    }
}

void vss::release() {
    core::verbose << "Releasing Snapshot...\n";
    library_.shutdown();
    active_ = false;
}

std::string vss::shadow_path(const std::string& path) const {
    if (!active_)
        return path;
    std::string buffer(shadow_path_size, '\0');
    library_.get_shadow_path(path, buffer.data(), buffer.size());
    // Cuts the zero-filled buffer at the first NUL; strnlen stops at the buffer's size, so text
    // that fills it completely is not read past its end.
    buffer.resize(::strnlen(buffer.data(), buffer.size()));
    core::debug << "vss backup filename = " << buffer << "\n";
    return buffer;
}

}  // namespace bv::sync
