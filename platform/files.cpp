#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/temporary_names.hpp"

namespace bv::platform {
namespace {

int last_error() {
    return errno != 0 ? errno : EIO;
}

entry_kind kind_of(mode_t mode) {
    if (S_ISREG(mode))
        return entry_kind::file;
    if (S_ISDIR(mode))
        return entry_kind::folder;
    return entry_kind::other;
}

void fill(const struct stat& info, file_status& out) {
    out.kind = kind_of(info.st_mode);
    out.read_only = (info.st_mode & S_IWUSR) == 0;
    out.size = out.kind == entry_kind::file ? static_cast<std::int64_t>(info.st_size) : 0;
    out.modified = {static_cast<std::int64_t>(info.st_mtim.tv_sec),
                    static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
    out.device = static_cast<std::uint64_t>(info.st_dev);
}

timespec to_timespec(const file_time& t) {
    timespec result{};
    result.tv_sec = static_cast<time_t>(t.seconds);
    result.tv_nsec = static_cast<long>(t.nanoseconds);
    return result;
}

// The rename that refuses to replace: renameat2 where the file system has it, else a link (files)
// or a checked rename (folders, whose race with another creator is accepted there).
int rename_no_replace(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return last_error();
    struct stat info;
    if (::lstat(from, &info) != 0)
        return last_error();
    if (!S_ISDIR(info.st_mode)) {
        if (::link(from, to) != 0)
            return last_error();
        return ::unlink(from) == 0 ? 0 : last_error();
    }
    if (::lstat(to, &info) == 0)
        return EEXIST;
    return ::rename(from, to) == 0 ? 0 : last_error();
}

class system_listing : public folder_listing {
  public:
    explicit system_listing(DIR* folder) : folder_(folder) {}
    system_listing(const system_listing&) = delete;
    system_listing& operator=(const system_listing&) = delete;
    ~system_listing() override { ::closedir(folder_); }

    int next(std::string& name, entry_kind& kind) override {
        for (;;) {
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

  private:
    DIR* folder_;
};

class descriptor {
  public:
    explicit descriptor(int fd) : fd_(fd) {}
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    ~descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and answers the error that the close reported, 0 when none.
    int close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : last_error();
    }

  private:
    int fd_;
};

class system_input : public input_file {
  public:
    explicit system_input(int fd) : fd_(fd) {}

    int read(char* buffer, std::size_t size, std::size_t& got) override {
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
// temporary name that the destructor removes unless it was published.
class system_output : public output_file {
  public:
    system_output(int fd, std::string temporary_name) : fd_(fd), temporary_(std::move(temporary_name)) {}
    system_output(const system_output&) = delete;
    system_output& operator=(const system_output&) = delete;
    ~system_output() override {
        if (!temporary_.empty())
            ::unlink(temporary_.c_str());
    }

    int write(const char* data, std::size_t size) override {
        while (size > 0) {
            const ssize_t n = ::write(fd_.get(), data, size);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return last_error();
            }
            if (n == 0)
                return ENOSPC;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return 0;
    }

    int set_time(const file_time& modified) override {
        const timespec times[2] = {{0, UTIME_OMIT}, to_timespec(modified)};
        return ::futimens(fd_.get(), times) == 0 ? 0 : last_error();
    }

    int publish(const std::string& path) override {
        if (temporary_.empty()) {
            char proc_path[64];
            std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd_.get());
            if (::linkat(AT_FDCWD, proc_path, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return 0;
            if (errno != ENOENT)
                return last_error();
            // No /proc: the direct form, which needs the capability to read any folder.
            return ::linkat(fd_.get(), "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0 ? 0 : last_error();
        }
        // Some file systems (NFS among them) report a failed write only when the file is closed: the
        // data must be known whole before the file gets its name.
        if (const int error = fd_.close(); error != 0)
            return error;
        const int error = rename_no_replace(temporary_.c_str(), path.c_str());
        if (error == 0)
            temporary_.clear();
        return error;
    }

  private:
    descriptor fd_;
    std::string temporary_;
};

class system_files_type : public files {
  public:
    explicit system_files_type(bool unnamed_files) : unnamed_files_(unnamed_files) {}

    int status(const std::string& path, file_status& out, bool follow_link) override {
        struct stat info;
        const int result = follow_link ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
        if (result != 0)
            return last_error();
        fill(info, out);
        return 0;
    }

    int clear_read_only(const std::string& path) override {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0)
            return last_error();
        if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
            return 0;
        if ((info.st_mode & S_IWUSR) != 0)
            return 0;
        return ::chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR) == 0 ? 0 : last_error();
    }

    int set_time(const std::string& path, const file_time& modified) override {
        const timespec times[2] = {{0, UTIME_OMIT}, to_timespec(modified)};
        return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : last_error();
    }

    int rename(const std::string& from, const std::string& to) override {
        return rename_no_replace(from.c_str(), to.c_str());
    }

    int remove_file(const std::string& path) override {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0)
            return last_error();
        if (S_ISDIR(info.st_mode))
            return EISDIR;
        if (S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0)
            return EACCES;
        return ::unlink(path.c_str()) == 0 ? 0 : last_error();
    }

    int remove_folder(const std::string& path) override {
        return ::rmdir(path.c_str()) == 0 ? 0 : last_error();
    }

    int create_folder(const std::string& path) override {
        return ::mkdir(path.c_str(), 0777) == 0 ? 0 : last_error();
    }

    int open_folder(const std::string& path, std::unique_ptr<folder_listing>& out,
                    bool follow_link) override {
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW);
        const int fd = ::open(path.c_str(), flags);
        if (fd < 0)
            return last_error();
        DIR* folder = ::fdopendir(fd);
        if (folder == nullptr) {
            const int error = last_error();
            ::close(fd);
            return error;
        }
        out = std::make_unique<system_listing>(folder);
        return 0;
    }

    int open_input(const std::string& path, std::unique_ptr<input_file>& out) override {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return last_error();
        out = std::make_unique<system_input>(fd);
        return 0;
    }

    int create_output(const std::string& folder, std::unique_ptr<output_file>& out) override {
        if (unnamed_files_) {
            const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            if (fd >= 0) {
                out = std::make_unique<system_output>(fd, std::string());
                return 0;
            }
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                return last_error();
        }
        return create_hidden_output(folder, out);
    }

    std::string message(int code) override {
        if (::strerrordesc_np(code) == nullptr)
            return std::string();
        char buffer[256];
        const char* text = ::strerror_r(code, buffer, sizeof buffer);
        std::string result(text);
        while (!result.empty() && (result.back() == '\n' || result.back() == '\r'))
            result.pop_back();
        return result;
    }

  private:
    // The file system has no unnamed files: a hidden name that nobody else picks, created with the
    // mode an ordinary new file gets.
    static int create_hidden_output(const std::string& folder, std::unique_ptr<output_file>& out) {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const unsigned long long bits = (static_cast<unsigned long long>(random()) << 32) | random();
            std::string name =
                (folder.empty() || folder.back() == '/' ? folder : folder + "/") + copy_temporary_name(bits);
            const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0) {
                out = std::make_unique<system_output>(fd, std::move(name));
                return 0;
            }
            if (errno != EEXIST)
                return last_error();
        }
        return EEXIST;
    }

    bool unnamed_files_;
};

}  // namespace

files& system_files() {
    static system_files_type instance(true);
    return instance;
}

files& system_files_with_named_temporaries() {
    static system_files_type instance(false);
    return instance;
}

}  // namespace bv::platform
