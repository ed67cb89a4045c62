/*
 * Turns inotify events under a root folder into records of added, removed, modified and renamed
 * entries. A watch covers one folder only, so start places one for each folder of a recursive
 * tree, and read then drains the queue, pairs the halves of renames by cookie and reports the
 * result. Both share folders_, which maps a watch number to a path relative to the root. Event
 * names are resolved through that map, so it has to follow each folder that appears, moves or
 * goes.
 */
#include "platform/change_notify.hpp"

#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "platform/paths.hpp"

namespace bv::platform::change_notify {

namespace {

// IN_ONLYDIR makes the call fail if the path is no longer a folder, and IN_EXCL_UNLINK ends events
// for files that were deleted but are still open.
constexpr std::uint32_t watched_changes = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE |
                                          IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR | IN_EXCL_UNLINK;

// The other half of a rename is queued right after the first; this is how long a read waits for it
// when a buffer ends between the two.
constexpr std::chrono::milliseconds rename_half_wait{10};

// An unnamed file (O_TMPFILE) being written in a watched folder is reported under a name of the
// kernel's own, '#' and its inode number, until it is linked under its real name; no entry of that
// name exists.
bool unnamed_file(const std::string& full_path, const std::string& name) {
    if (name.size() < 2 || name[0] != '#' || name.find_first_not_of("0123456789", 1) != std::string::npos)
        return false;
    // A real file may be called "#123" too. It exists under that name, so lstat finds it and its
    // changes are still reported.
    struct stat status;
    return ::lstat(full_path.c_str(), &status) != 0;
}

}  // namespace

int kernel::init() {
    // Without IN_NONBLOCK, a read on an empty queue would block the caller. IN_CLOEXEC keeps the
    // handle out of programs started later.
    return ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}
int kernel::add_watch(int handle, const std::string& path, std::uint32_t mask) {
    return ::inotify_add_watch(handle, path.c_str(), mask);
}
int kernel::remove_watch(int handle, int watch) {
    return ::inotify_rm_watch(handle, watch);
}
ssize_t kernel::read(int handle, void* buffer, std::size_t size) {
    return ::read(handle, buffer, size);
}

kernel& system_kernel() {
    static kernel instance;
    return instance;
}

struct watcher::raw_event {
    int watch;
    std::uint32_t mask;
    std::uint32_t cookie;
    std::string name;
};

// A failed init does not throw: handle_ is negative, and start and read test for it. Members are
// initialised in the order of their declaration, so system_ must be declared before handle_.
watcher::watcher(std::string root, bool recursive, kernel& system)
    : root_(std::move(root)), recursive_(recursive), system_(system), handle_(system_.init()) {}

watcher::~watcher() {
    if (handle_ >= 0)
        ::close(handle_);
}

std::string watcher::full_path(const std::string& relative) const {
    return relative.empty() ? root_ : root_ + "/" + relative;
}

bool watcher::start() {
    if (handle_ < 0)
        return false;
    // The null list means that entries already present are watched but not reported as added.
    return recursive_ ? watch_tree("", nullptr) : watch("");
}

bool watcher::watch(const std::string& relative) {
    // The root may be reached through a link; nothing below it is followed.
    const std::uint32_t mask = watched_changes | (relative.empty() ? 0 : IN_DONT_FOLLOW);
    const int watch = system_.add_watch(handle_, full_path(relative), mask);
    if (watch < 0) {
        // ENOSPC here means that the user's limit on watches is used up; take_limit_fault passes
        // this on.
        if (errno == ENOSPC)
            limit_reached_ = true;
        return false;
    }
    // The kernel returns the same number for a folder already watched, so this may replace a path
    // instead of adding an entry.
    folders_[watch] = relative;
    return true;
}

bool watcher::watch_tree(const std::string& relative, std::vector<record>* found) {
    // The watch comes before the listing. An entry created in between may be seen twice, but in
    // the opposite order it could be missed altogether.
    if (!watch(relative))
        return false;
    DIR* folder = ::opendir(full_path(relative).c_str());
    // A folder that cannot be listed still counts as watched.
    if (folder == nullptr)
        return true;
    std::vector<std::string> subfolders;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string child = join_path(relative, name);
        unsigned char type = entry->d_type;
        // Some file systems give no type in the listing. lstat is used so that a link is not taken
        // for the folder it points to.
        if (type == DT_UNKNOWN) {
            struct stat status;
            if (::lstat(full_path(child).c_str(), &status) != 0)
                continue;
            type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type != DT_DIR && type != DT_REG)
            continue;
        if (found != nullptr)
            found->push_back({action::added, child});
        if (type == DT_DIR)
            subfolders.push_back(child);
    }
    ::closedir(folder);
    // Subfolders are visited after closedir, so only one listing is open at a time however deep
    // the tree is. A subfolder that cannot be watched does not fail the whole tree.
    for (const auto& child : subfolders)
        watch_tree(child, found);
    return true;
}

void watcher::forget_tree(const std::string& relative) {
    for (auto it = folders_.begin(); it != folders_.end();) {
        if (!is_within(it->second, relative)) {
            ++it;
            continue;
        }
        // A watch follows the folder itself, not its path, so one moved out of the tree would go
        // on reporting from its new place.
        system_.remove_watch(handle_, it->first);
        it = folders_.erase(it);
    }
}

// The watches survive a rename, and only the paths change: moving "a" to "b" turns "a/x" into "b"
// + "/x".
void watcher::move_tree(const std::string& from, const std::string& to) {
    for (auto& [watch, folder] : folders_)
        if (is_within(folder, from))
            folder = to + folder.substr(from.size());
}

// New bytes go after those already held, and a failed or empty read adds none.
void watcher::read_into(std::vector<char>& bytes) {
    const std::size_t start = bytes.size();
    bytes.resize(start + buffer_size);
    const ssize_t got = system_.read(handle_, bytes.data() + start, buffer_size);
    bytes.resize(start + (got > 0 ? static_cast<std::size_t>(got) : 0));
}

std::vector<watcher::raw_event> watcher::parse(const std::vector<char>& bytes) const {
    std::vector<raw_event> events;
    for (std::size_t at = 0; at + sizeof(inotify_event) <= bytes.size();) {
        inotify_event header;
        // The header is copied out because its place in the byte buffer need not be aligned for
        // the struct.
        std::memcpy(&header, bytes.data() + at, sizeof header);
        const char* name = bytes.data() + at + sizeof header;
        const std::size_t end = at + sizeof header + header.len;
        if (end > bytes.size())
            break;
        // The kernel pads names with null bytes, so the length is cut at the first one; an event
        // without a name gives an empty string.
        events.push_back(
            {header.wd, header.mask, header.cookie, std::string(name, ::strnlen(name, header.len))});
        at = end;
    }
    return events;
}

std::vector<record> watcher::read() {
    std::vector<record> records;
    if (handle_ < 0)
        return records;
    std::vector<char> bytes;
    read_into(bytes);
    std::vector<raw_event> events = parse(bytes);
    // If the last event is the first half of a rename, its partner may still be on the way. The
    // second read appends to the same bytes, and everything is parsed anew.
    if (!events.empty() && (events.back().mask & IN_MOVED_FROM) &&
        !wait_readable({handle_}, rename_half_wait).empty()) {
        read_into(bytes);
        events = parse(bytes);
    }

    // These cookies are gathered beforehand so that a first half can be told at once from an entry
    // that left the watched tree.
    std::set<std::uint32_t> moved_in;
    for (const auto& event : events)
        if (event.mask & IN_MOVED_TO)
            moved_in.insert(event.cookie);

    struct moved_out {
        std::string name;
        bool folder;
    };
    std::map<std::uint32_t, moved_out> pending;  // cookie -> first half of a rename
    auto lost = [&](const moved_out& half) {
        records.push_back({action::removed, half.name});
        if (half.folder)
            forget_tree(half.name);
    };
    // A new folder may have been filled before its watch was placed, so its contents are reported
    // as added too.
    auto arrived = [&](const std::string& name, bool folder) {
        records.push_back({action::added, name});
        if (folder && recursive_)
            watch_tree(name, &records);
    };

    for (const auto& event : events) {
        // The kernel has dropped this watch, as it does when the folder is deleted, so its number
        // must no longer resolve to a path.
        if (event.mask & IN_IGNORED) {
            folders_.erase(event.watch);
            continue;
        }
        const auto folder = folders_.find(event.watch);
        // This skips events still queued for a forgotten watch, and events about the watched
        // folder itself, which carry no name.
        if (folder == folders_.end() || event.name.empty())
            continue;
        const std::string name = join_path(folder->second, event.name);
        const bool is_folder = event.mask & IN_ISDIR;
        if (event.mask & IN_MOVED_FROM) {
            if (moved_in.count(event.cookie))
                pending[event.cookie] = {name, is_folder};
            else
                lost({name, is_folder});
        } else if (event.mask & IN_MOVED_TO) {
            // A second half without a first came from outside the watched folders, so it counts as
            // a new entry.
            const auto half = pending.find(event.cookie);
            if (half == pending.end()) {
                arrived(name, is_folder);
                continue;
            }
            records.push_back({action::renamed_old, half->second.name});
            records.push_back({action::renamed_new, name});
            if (half->second.folder)
                move_tree(half->second.name, name);
            pending.erase(half);
        } else if (event.mask & IN_CREATE) {
            arrived(name, is_folder);
        } else if (event.mask & IN_DELETE) {
            records.push_back({action::removed, name});
        } else if (event.mask & (IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE)) {
            if (!unnamed_file(full_path(name), event.name))
                records.push_back({action::modified, name});
        }
    }
    // Whatever is left had a second half in the batch that was passed over, for instance because
    // its watch was already forgotten.
    for (const auto& [cookie, half] : pending)
        lost(half);
    return records;
}

// Answers true at most once in the watcher's life, however many folders hit the limit.
bool watcher::take_limit_fault() {
    if (!limit_reached_ || limit_reported_)
        return false;
    limit_reported_ = true;
    return true;
}

std::vector<int> wait_readable(const std::vector<int>& handles, std::chrono::milliseconds timeout) {
    std::vector<pollfd> waits;
    for (const int handle : handles)
        waits.push_back({handle, POLLIN, 0});
    std::vector<int> ready;
    // A timeout and a failed poll both give an empty list. A negative timeout waits without end.
    if (::poll(waits.data(), waits.size(), static_cast<int>(timeout.count())) <= 0)
        return ready;
    for (const auto& wait : waits)
        if (wait.revents & POLLIN)
            ready.push_back(wait.fd);
    return ready;
}

}  // namespace bv::platform::change_notify
