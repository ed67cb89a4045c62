/*
 * Carries out the POSIX side of the file API: calls answer 0 or an errno code, and paths below a
 * base folder are resolved relative to an open descriptor. A call on an entry goes through
 * locate(), which opens the parent folder with open_below() and leaves the last name for an *at
 * call that does not follow links; opening a folder or a file for reading passes the whole path to
 * open_below(). That function asks openat2 first and falls back to walk_below() when the kernel
 * lacks it. New files come from create_output() as a system_output, are written, and get their
 * name last, through publish() or replace(). The only state shared between calls is the flag that
 * remembers a missing openat2.
 */
#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#else
// The kernel is given sizeof how along with the structure, so these three 64-bit fields, 24 bytes
// in all, must keep their order and width.
struct open_how {
    std::uint64_t flags;
    std::uint64_t mode;
    std::uint64_t resolve;
};
#define RESOLVE_NO_SYMLINKS 0x04
#define RESOLVE_BENEATH 0x08
#endif
#ifndef SYS_openat2
#define SYS_openat2 437
#endif

#include "platform/paths.hpp"
#include "platform/temporary_names.hpp"

namespace bv::platform {

// Entries of the base's own level are reached through this very descriptor, so the base must
// outlive any call that uses it. Listings and input files hold descriptors of their own and stay
// usable afterwards.
base_folder::~base_folder() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

namespace {

// Must be read straight after the failing call, before another call can change errno. EIO stands
// in for an errno of 0, because callers would take 0 for success.
int last_error() {
    return errno != 0 ? errno : EIO;
}

// Judges only the mode it is given: a symbolic link is "other" when the mode came from a call that
// does not follow links, but has its target's kind when the link was followed.
entry_kind kind_of(mode_t mode) {
    if (S_ISREG(mode))
        return entry_kind::file;
    if (S_ISDIR(mode))
        return entry_kind::folder;
    return entry_kind::other;
}

void fill(const struct stat& info, file_status& out) {
    out.kind = kind_of(info.st_mode);
    // Looks at the permission bits and not at what this process may do: mode 0444 is read-only
    // even for root, and 0644 is not, whoever asks.
    out.read_only = (info.st_mode & S_IWUSR) == 0;
    // Folders and other entries report 0, since their st_size depends on the file system and says
    // nothing about content.
    out.size = out.kind == entry_kind::file ? static_cast<std::int64_t>(info.st_size) : 0;
    out.modified = {static_cast<std::int64_t>(info.st_mtim.tv_sec),
                    static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
    out.changed = {static_cast<std::int64_t>(info.st_ctim.tv_sec),
                   static_cast<std::int64_t>(info.st_ctim.tv_nsec)};
    out.device = static_cast<std::uint64_t>(info.st_dev);
    out.inode = static_cast<std::uint64_t>(info.st_ino);
    out.owner = static_cast<std::uint32_t>(info.st_uid);
}

// Passes the nanoseconds on unchanged, so they must lie between 0 and 999,999,999. Times that came
// from fill() already do.
timespec to_timespec(const file_time& t) {
    timespec result{};
    result.tv_sec = static_cast<time_t>(t.seconds);
    result.tv_nsec = static_cast<long>(t.nanoseconds);
    return result;
}

// Sole owner of one file descriptor, with -1 for none. It cannot be copied, as two owners would
// close the same number twice, and the second close could hit a descriptor opened in between.
class descriptor {
  public:
    explicit descriptor(int fd = -1) : fd_(fd) {}
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    ~descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Takes ownership of fd and closes the one held before, so a new folder must already be open
    // when it was looked up through the old one.
    void reset(int fd) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // Hands the descriptor to the caller, who must close it from then on; the destructor then
    // finds -1 and does nothing.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now and answers the error that the close reported, 0 when none.
    int close() {
        const int fd = fd_;
        // Forgotten before the close, whatever its result: Linux frees the number even when close
        // reports an error, so closing again could hit someone else's descriptor. The caller must
        // make sure that a descriptor is held.
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : last_error();
    }

  private:
    int fd_;
};

// Set once a kernel answers that it has no openat2; from then on paths are walked.
std::atomic<bool> openat2_missing{false};

// A folder open that met a link answers ENOTDIR; the answer is ELOOP, as openat2 gives it.
int open_error(int folder, const std::string& name) {
    // Saved first, because the fstatat below overwrites errno.
    const int error = last_error();
    struct stat info;
    if (error == ENOTDIR && ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(info.st_mode))
        return ELOOP;
    return error;
}

// Walks the path one element at a time from the base, each folder opened without following a link;
// the last element is opened with the caller's flags.
int walk_below(int base, const std::string& relative, int flags, int& out) {
    if (!relative.empty() && relative.front() == '/')
        return EXDEV;
    descriptor held;
    int current = base;
    std::string element = ".";
    // The bound is inclusive so that an empty path or one with a trailing slash gives one last,
    // empty element, which is skipped. Without a further slash, start becomes size + 1 and the
    // loop ends.
    for (std::size_t start = 0; start <= relative.size();) {
        std::size_t slash = relative.find('/', start);
        if (slash == std::string::npos)
            slash = relative.size();
        std::string next = relative.substr(start, slash - start);
        start = slash + 1;
        if (next.empty() || next == ".")
            continue;
        // Any ".." is refused, even in "a/../b", which would end below the base: the walk keeps no
        // way back to a parent folder.
        if (next == "..")
            return EXDEV;
        if (element != ".") {
            // O_PATH needs no read permission on the folders along the way; the descriptor serves
            // only as the start of the next look-up.
            const int fd = ::openat(current, element.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                return open_error(current, element);
            // Closes the previous folder, which is no longer needed now that its child is open.
            // The base's own descriptor is never put into held, so the walk does not close it.
            held.reset(fd);
            current = fd;
        }
        element = std::move(next);
    }
    const int fd = ::openat(current, element.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return open_error(current, element);
    out = fd;
    return 0;
}

// Opens the path below the base with the flags, through no symbolic link and never out of the base.
int open_below(int base, const std::string& relative, int flags, bool walk, int& out) {
    // Relaxed order is enough, as the flag guards no other data: a thread that misses the update
    // makes one more call that answers ENOSYS and then walks as well.
    if (!walk && !openat2_missing.load(std::memory_order_relaxed)) {
        // Zeroed because openat2 answers EINVAL for a mode without a flag that creates a file, and
        // no caller here passes one.
        open_how how{};
        how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
        // The kernel answers ENOENT for an empty path, while here it means the base itself.
        const char* path = relative.empty() ? "." : relative.c_str();
        // EAGAIN: a rename elsewhere in the tree raced the look-up, which the kernel does not retry.
        for (int attempt = 0; attempt < 16; ++attempt) {
            const long fd = ::syscall(SYS_openat2, base, path, &how, sizeof how);
            if (fd >= 0) {
                out = static_cast<int>(fd);
                return 0;
            }
            if (errno != EINTR && errno != EAGAIN)
                break;
        }
        // Only ENOSYS leads to the walk. Every other error is the answer, ELOOP and EXDEV for
        // refused paths included, and so is EAGAIN or EINTR after the sixteenth attempt.
        if (errno != ENOSYS)
            return last_error();
        openat2_missing.store(true, std::memory_order_relaxed);
    }
    return walk_below(base, relative, flags, out);
}

// The folder that holds an entry below a base, and the entry's name in it. An entry of the base's
// own level needs no look-up.
struct located {
    descriptor owned;
    int folder = -1;
    std::string name;
};

// Only the parent is looked up; the entry itself need not exist, which create_folder() and the
// target of rename() rely on.
int locate(const base_folder& base, const std::string& relative, bool walk, located& out) {
    if (!relative.empty() && relative.front() == '/')
        return EXDEV;
    out.name = leaf_of(relative);
    if (out.name.empty())
        out.name = ".";
    // The last name goes to a plain *at call without openat2's limits, so a ".." there would step
    // out of the folder and has to be stopped here.
    if (out.name == "..")
        return EXDEV;
    if (relative.find('/') == std::string::npos) {
        out.folder = base.descriptor();
        return 0;
    }
    int fd = -1;
    if (const int error = open_below(base.descriptor(), parent_of(relative), O_PATH | O_DIRECTORY, walk, fd);
        error != 0)
        return error;
    out.owned.reset(fd);
    out.folder = fd;
    return 0;
}

// A name within one folder: no separator, so that nothing can resolve through a link from there.
bool plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The rename that refuses to replace: renameat2 where the file system has it, else a link (files)
// or a checked rename (folders, whose race with another creator is accepted there).
int rename_no_replace(int from_folder, const char* from, int to_folder, const char* to) {
    if (::renameat2(from_folder, from, to_folder, to, RENAME_NOREPLACE) == 0)
        return 0;
    // These three codes are taken to mean that the flag or the call is not supported. Anything
    // else, EEXIST above all, is the real answer and must not reach the fallback.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return last_error();
    struct stat info;
    if (::fstatat(from_folder, from, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return last_error();
    if (!S_ISDIR(info.st_mode)) {
        // linkat fails with EEXIST if the target exists, which gives the no-replace rule without a
        // gap. With flags 0 a symbolic link is linked as itself. Should the unlink afterwards
        // fail, the entry is left under both names.
        if (::linkat(from_folder, from, to_folder, to, 0) != 0)
            return last_error();
        return ::unlinkat(from_folder, from, 0) == 0 ? 0 : last_error();
    }
    // A plain rename silently replaces an empty folder, so the target has to be looked for first.
    if (::fstatat(to_folder, to, &info, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(from_folder, from, to_folder, to) == 0 ? 0 : last_error();
}

// Owns the DIR stream, and with it the descriptor beneath: closedir releases both.
class system_listing : public folder_listing {
  public:
    explicit system_listing(DIR* folder) : folder_(folder) {}
    system_listing(const system_listing&) = delete;
    system_listing& operator=(const system_listing&) = delete;
    ~system_listing() override { ::closedir(folder_); }

    int next(std::string& name, entry_kind& kind) override {
        for (;;) {
            // readdir returns null both at the end and on failure, and errno alone tells them
            // apart. It is cleared on each turn so that a value left by an earlier call is not
            // taken for a read error.
            errno = 0;
            const dirent* found = ::readdir(folder_);
            if (found == nullptr) {
                name.clear();
                return errno;
            }
            if (std::strcmp(found->d_name, ".") == 0 || std::strcmp(found->d_name, "..") == 0)
                continue;
            name = found->d_name;
            switch (found->d_type) {
                case DT_REG:
                    kind = entry_kind::file;
                    return 0;
                case DT_DIR:
                    kind = entry_kind::folder;
                    return 0;
                // Not every file system stores the type in the folder, so the entry is asked
                // itself, without following a link.
                case DT_UNKNOWN: {
                    struct stat info;
                    if (::fstatat(::dirfd(folder_), found->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                        if (errno == ENOENT)
                            continue;  // gone since the folder was read
                        return last_error();
                    }
                    kind = kind_of(info.st_mode);
                    return 0;
                }
                default:
                    kind = entry_kind::other;
                    return 0;
            }
        }
    }

    int status(const std::string& name, file_status& out) override {
        struct stat info;
        if (::fstatat(::dirfd(folder_), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return last_error();
        fill(info, out);
        return 0;
    }

  private:
    DIR* folder_;
};

class system_input : public input_file {
  public:
    explicit system_input(int fd) : fd_(fd) {}

    int read(char* buffer, std::size_t size, std::size_t& got) override {
        // Set before reading, so that a failed read never leaves an old count behind.
        got = 0;
        for (;;) {
            const ssize_t n = ::read(fd_.get(), buffer, size);
            if (n >= 0) {
                got = static_cast<std::size_t>(n);
                return 0;
            }
            if (errno != EINTR)
                return last_error();
        }
    }

    int status(file_status& out) override {
        struct stat info;
        if (::fstat(fd_.get(), &info) != 0)
            return last_error();
        fill(info, out);
        return 0;
    }

  private:
    descriptor fd_;
};

// Written into an O_TMPFILE of the target folder, or, where the file system has none, into a hidden
// temporary name that the destructor removes unless it was published. The folder is held open, so the
// file gets its name in the folder it was written in, whatever happens to the path meanwhile.
class system_output : public output_file {
  public:
    system_output(int fd, int folder, std::string temporary_name)
        : fd_(fd), folder_(folder), temporary_(std::move(temporary_name)) {}
    system_output(const system_output&) = delete;
    system_output& operator=(const system_output&) = delete;
    // The members are destroyed after this body, so the folder is still open for the unlink.
    ~system_output() override {
        if (!temporary_.empty())
            ::unlinkat(folder_.get(), temporary_.c_str(), 0);
    }

    int write(const char* data, std::size_t size) override {
        // A write may take only part of the data: if 4,096 of 10,000 bytes go through, the next
        // turn offers the remaining 5,904.
        while (size > 0) {
            const ssize_t n = ::write(fd_.get(), data, size);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return last_error();
            }
            // Without this, a write that accepts nothing would repeat forever.
            if (n == 0)
                return ENOSPC;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return 0;
    }

    // Call it after the last write(), since writing sets the modification time anew. The access
    // time is left as it is.
    int set_time(const file_time& modified) override {
        const timespec times[2] = {{0, UTIME_OMIT}, to_timespec(modified)};
        return ::futimens(fd_.get(), times) == 0 ? 0 : last_error();
    }

    int publish(const std::string& name) override {
        if (!plain_name(name))
            return EINVAL;
        // linkat does not replace an entry, so an unnamed file gets the EEXIST answer directly; a
        // named one needs rename_no_replace().
        if (temporary_.empty())
            return link_unnamed(name);
        if (const int error = close_named(); error != 0)
            return error;
        const int error = rename_no_replace(folder_.get(), temporary_.c_str(), folder_.get(), name.c_str());
        // Cleared only on success. After a failure such as EEXIST the hidden name stays recorded,
        // so the destructor still removes it.
        if (error == 0)
            temporary_.clear();
        return error;
    }

    int replace(const std::string& name) override {
        if (!plain_name(name))
            return EINVAL;
        // Without this, a power loss soon after the rename could leave neither the old data nor the new.
        if (::fdatasync(fd_.get()) != 0)
            return last_error();
        if (temporary_.empty()) {
            // An unnamed file cannot be linked over an existing entry: it gets a hidden name first.
            const int error = take_temporary_name(temporary_kind::copy, [this](const std::string& hidden) {
                const int linked = link_unnamed(hidden);
                if (linked == 0)
                    temporary_ = hidden;
                return linked;
            });
            if (error != 0)
                return error;
        } else if (const int error = close_named(); error != 0) {
            return error;
        }
        // From here both kinds of file have a hidden name in the target folder, so a single rename
        // within that folder swaps the new file in.
        if (::renameat(folder_.get(), temporary_.c_str(), folder_.get(), name.c_str()) != 0)
            return last_error();
        temporary_.clear();
        return 0;
    }

  private:
    int link_unnamed(const std::string& name) {
        char proc_path[64];
        std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd_.get());
        // The /proc entry is a link to the open file; AT_SYMLINK_FOLLOW makes linkat name that
        // file and not the link in /proc.
        if (::linkat(AT_FDCWD, proc_path, folder_.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno != ENOENT)
            return last_error();
        // No /proc: the direct form, which needs the capability to read any folder.
        return ::linkat(fd_.get(), "", folder_.get(), name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : last_error();
    }

    // Some file systems (NFS among them) report a failed write only when the file is closed: the
    // data must be known whole before the file gets its name.
    int close_named() { return fd_.get() < 0 ? 0 : fd_.close(); }

    descriptor fd_;
    descriptor folder_;
    std::string temporary_;
};

// One implementation with two switches, fixed at construction: unnamed_files_ lets create_output()
// try O_TMPFILE first, and walk_ makes each look-up below a base skip openat2.
class system_files_type : public files {
  public:
    system_files_type(bool unnamed_files, bool walk) : unnamed_files_(unnamed_files), walk_(walk) {}

    int status(const std::string& path, file_status& out, bool follow_link) override {
        struct stat info;
        const int result = follow_link ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
        if (result != 0)
            return last_error();
        fill(info, out);
        return 0;
    }

    int create_folder(const std::string& path) override {
        // The process's umask takes bits away from this mode: with 022 the folder gets 0755.
        return ::mkdir(path.c_str(), 0777) == 0 ? 0 : last_error();
    }

    int open_base(const std::string& path, std::unique_ptr<base_folder>& out) override {
        // Links are followed here, unlike below the base. O_CLOEXEC keeps the descriptor from
        // programs that this process starts.
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return last_error();
        out = std::make_unique<base_folder>(fd, path);
        return 0;
    }

    int status(const base_folder& base, const std::string& relative, file_status& out) override {
        located entry;
        struct stat info;
        if (const int error = locate_status(base, relative, entry, info); error != 0)
            return error;
        fill(info, out);
        return 0;
    }

    int clear_read_only(const base_folder& base, const std::string& relative) override {
        located entry;
        struct stat info;
        if (const int error = locate_status(base, relative, entry, info); error != 0)
            return error;
        if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
            return 0;
        // An entry that is already writable is left untouched, so its ctime does not move.
        if ((info.st_mode & S_IWUSR) != 0)
            return 0;
        // Refused for a link that took the entry's place meanwhile, so a link's target is never changed.
        return ::fchmodat(entry.folder, entry.name.c_str(), (info.st_mode & 07777) | S_IWUSR,
                          AT_SYMLINK_NOFOLLOW) == 0
                   ? 0
                   : last_error();
    }

    int set_time(const base_folder& base, const std::string& relative, const file_time& modified) override {
        located entry;
        if (const int error = locate(base, relative, walk_, entry); error != 0)
            return error;
        const timespec times[2] = {{0, UTIME_OMIT}, to_timespec(modified)};
        return ::utimensat(entry.folder, entry.name.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0
                                                                                              : last_error();
    }

    int rename(const base_folder& base, const std::string& from, const std::string& to) override {
        located source;
        located target;
        if (const int error = locate(base, from, walk_, source); error != 0)
            return error;
        if (const int error = locate(base, to, walk_, target); error != 0)
            return error;
        // Both parents stay open in source and target until the rename is done, so a folder
        // renamed meanwhile does not redirect it.
        return rename_no_replace(source.folder, source.name.c_str(), target.folder, target.name.c_str());
    }

    int remove_file(const base_folder& base, const std::string& relative) override {
        located entry;
        struct stat info;
        if (const int error = locate_status(base, relative, entry, info); error != 0)
            return error;
        if (S_ISDIR(info.st_mode))
            return EISDIR;
        // unlink checks the permissions of the folder and not those of the file, so the refusal
        // has to be made here. clear_read_only() lifts it.
        if (S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0)
            return EACCES;
        return ::unlinkat(entry.folder, entry.name.c_str(), 0) == 0 ? 0 : last_error();
    }

    int remove_folder(const base_folder& base, const std::string& relative) override {
        located entry;
        if (const int error = locate(base, relative, walk_, entry); error != 0)
            return error;
        // Removes an empty folder only; one with entries fails and keeps them.
        return ::unlinkat(entry.folder, entry.name.c_str(), AT_REMOVEDIR) == 0 ? 0 : last_error();
    }

    int create_folder(const base_folder& base, const std::string& relative) override {
        located entry;
        if (const int error = locate(base, relative, walk_, entry); error != 0)
            return error;
        return ::mkdirat(entry.folder, entry.name.c_str(), 0777) == 0 ? 0 : last_error();
    }

    int open_folder(const base_folder& base, const std::string& relative,
                    std::unique_ptr<folder_listing>& out) override {
        int fd = -1;
        // Opened for reading and not with O_PATH, because a folder's entries cannot be read
        // through an O_PATH descriptor.
        if (const int error = open_below(base.descriptor(), relative, O_RDONLY | O_DIRECTORY, walk_, fd);
            error != 0)
            return error;
        // On success the stream takes over fd. On failure fd still belongs to this function, and
        // the error is saved before the close can change errno.
        DIR* folder = ::fdopendir(fd);
        if (folder == nullptr) {
            const int error = last_error();
            ::close(fd);
            return error;
        }
        out = std::make_unique<system_listing>(folder);
        return 0;
    }

    int open_input(const base_folder& base, const std::string& relative,
                   std::unique_ptr<input_file>& out) override {
        int fd = -1;
        // Non-blocking, so that a FIFO without a writer does not hold the open; checked before any read.
        if (const int error =
                open_below(base.descriptor(), relative, O_RDONLY | O_NONBLOCK | O_NOCTTY, walk_, fd);
            error != 0)
            return error;
        // Owns fd from here on, so every early return below closes it.
        auto input = std::make_unique<system_input>(fd);
        file_status status;
        if (const int error = input->status(status); error != 0)
            return error;
        if (status.kind != entry_kind::file)
            return status.kind == entry_kind::folder ? EISDIR : EINVAL;
        // Once the entry is known to be a regular file, O_NONBLOCK is taken off again and the
        // other status flags are kept.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            return last_error();
        out = std::move(input);
        return 0;
    }

    int create_output(const base_folder& base, const std::string& folder,
                      std::unique_ptr<output_file>& out) override {
        int folder_fd = -1;
        if (const int error = open_below(base.descriptor(), folder, O_PATH | O_DIRECTORY, walk_, folder_fd);
            error != 0)
            return error;
        // Closes the folder on the error returns; release() passes it to the output once the file
        // is open. An O_PATH descriptor is enough, as it only serves as the starting folder of *at
        // calls.
        descriptor held(folder_fd);
        if (unnamed_files_) {
            const int fd = ::openat(folder_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            if (fd >= 0) {
                out = std::make_unique<system_output>(fd, held.release(), std::string());
                return 0;
            }
            // These codes are taken as "no unnamed files here" and lead on to a hidden name;
            // others, such as ENOSPC or EACCES, are returned as they are.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                return last_error();
        }
        // The file system has no unnamed files: a hidden name that nobody else picks.
        std::string name;
        const int fd = create_temporary_file(folder_fd, "", temporary_kind::copy, name);
        if (fd < 0)
            return last_error();
        out = std::make_unique<system_output>(fd, held.release(), std::move(name));
        return 0;
    }

    std::string message(int code) override {
        // strerror_r makes up a text for unknown codes, so this check is what gives the empty
        // answer for them.
        if (::strerrordesc_np(code) == nullptr)
            return std::string();
        char buffer[256];
        // The GNU form may return a fixed string and leave buffer unused, so the returned pointer
        // is read and not the buffer.
        const char* text = ::strerror_r(code, buffer, sizeof buffer);
        std::string result(text);
        while (!result.empty() && (result.back() == '\n' || result.back() == '\r'))
            result.pop_back();
        return result;
    }

  private:
    // The entry below the base and its own status, never a link's target.
    int locate_status(const base_folder& base, const std::string& relative, located& entry,
                      struct stat& info) const {
        if (const int error = locate(base, relative, walk_, entry); error != 0)
            return error;
        return ::fstatat(entry.folder, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? 0
                                                                                            : last_error();
    }

    bool unnamed_files_;
    bool walk_;
};

}  // namespace

files& system_files() {
    // Built on the first call, which C++ makes safe between threads, and shared by all callers
    // until the program ends.
    static system_files_type instance(true, false);
    return instance;
}

files& system_files_with_named_temporaries() {
    static system_files_type instance(false, false);
    return instance;
}

files& system_files_walking_paths() {
    // Unnamed files stay on here: only the look-up of paths differs from system_files().
    static system_files_type instance(true, true);
    return instance;
}

}  // namespace bv::platform
