// The file API under the directory layer: the POSIX calls it needs, each answering 0 or an errno code.
// `system_files()` is the real layer; tests wrap it with a fake that fails chosen calls. The real layer
// keeps no state but whether the kernel has openat2 and may be used from any thread; handles belong to
// the thread that opened them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace bv::platform {

// What a pair synchronises is files and folders; links, sockets, FIFOs and devices are "other".
enum class entry_kind { file, folder, other };

struct file_time {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
};

struct file_status {
    entry_kind kind = entry_kind::other;
    bool read_only = false;  // the owner's write bit is missing
    std::int64_t size = 0;
    file_time modified;
    file_time changed;         // the last change of the data or of the entry's own record (ctime)
    std::uint64_t device = 0;  // the file system that holds the entry
    std::uint64_t inode = 0;   // the entry's number on that file system
    std::uint32_t owner = 0;   // the owning user's id
};

// An open base folder, opened following links as the user named it. Every call that takes one
// resolves its relative path from it, never through a symbolic link and never out of it: a link met on
// the way fails (ELOOP), and so does a path that climbs out (EXDEV). The empty path is the base itself.
class base_folder {
  public:
    base_folder(int descriptor, std::string path) : descriptor_(descriptor), path_(std::move(path)) {}
    base_folder(const base_folder&) = delete;
    base_folder& operator=(const base_folder&) = delete;
    ~base_folder();
    int descriptor() const { return descriptor_; }
    // As it was opened, for messages and for fakes that pick failures by path.
    const std::string& path() const { return path_; }

  private:
    int descriptor_;
    std::string path_;
};

// An open folder; next() answers 0 with an empty name at the normal end.
class folder_listing {
  public:
    virtual ~folder_listing() = default;
    virtual int next(std::string& name, entry_kind& kind) = 0;
    // An entry of this folder by its name, read from the open folder itself: no path is looked up
    // again and no link is followed.
    virtual int status(const std::string& name, file_status& out) = 0;
};

class input_file {
  public:
    virtual ~input_file() = default;
    // Reads up to size bytes; got is 0 at the end of the file.
    virtual int read(char* buffer, std::size_t size, std::size_t& got) = 0;
    virtual int status(file_status& out) = 0;
};

// A new file without a name in its folder until publish() links it, complete, to a name there (never
// replacing an existing entry) or replace() puts it in place of the entry of that name. Destroyed
// before either, it leaves nothing behind.
class output_file {
  public:
    virtual ~output_file() = default;
    // Writes all the bytes or answers the error that stopped it.
    virtual int write(const char* data, std::size_t size) = 0;
    virtual int set_time(const file_time& modified) = 0;
    virtual int publish(const std::string& name) = 0;
    // One rename over the old entry, after the data has reached the disk: the old file stays whole
    // until the new one is. A replacement killed halfway may leave a hidden temporary name beside it.
    virtual int replace(const std::string& name) = 0;
};

class files {
  public:
    virtual ~files() = default;

    // A complete path, for the base folders themselves and what lies above them.
    // Reads the entry itself; with follow_link, what a symbolic link points to.
    virtual int status(const std::string& path, file_status& out, bool follow_link = false) = 0;
    virtual int create_folder(const std::string& path) = 0;
    virtual int open_base(const std::string& path, std::unique_ptr<base_folder>& out) = 0;

    // Paths below a base folder (see base_folder). The entry itself is read, never a link's target.
    virtual int status(const base_folder& base, const std::string& relative, file_status& out) = 0;
    // Adds the owner's write bit to a file or folder; links and other entries are left alone.
    virtual int clear_read_only(const base_folder& base, const std::string& relative) = 0;
    virtual int set_time(const base_folder& base, const std::string& relative, const file_time& modified) = 0;
    // Never replaces an existing entry (EEXIST).
    virtual int rename(const base_folder& base, const std::string& from, const std::string& to) = 0;
    // Any entry but a folder; a read-only file is refused with EACCES, also for root.
    virtual int remove_file(const base_folder& base, const std::string& relative) = 0;
    virtual int remove_folder(const base_folder& base, const std::string& relative) = 0;
    virtual int create_folder(const base_folder& base, const std::string& relative) = 0;
    // Lists a folder without "." and "..".
    virtual int open_folder(const base_folder& base, const std::string& relative,
                            std::unique_ptr<folder_listing>& out) = 0;
    // A regular file only: anything else is refused without waiting for it (EISDIR for a folder,
    // EINVAL for a FIFO, socket or device).
    virtual int open_input(const base_folder& base, const std::string& relative,
                           std::unique_ptr<input_file>& out) = 0;
    // An unnamed file in the folder, see output_file.
    virtual int create_output(const base_folder& base, const std::string& folder,
                              std::unique_ptr<output_file>& out) = 0;

    // The system's message for an errno code; empty when the system has none.
    virtual std::string message(int code) = 0;
};

files& system_files();
// The real layer as it works where the file system has no unnamed files: new files are written
// under a hidden temporary name in the target folder.
files& system_files_with_named_temporaries();
// The real layer as it works on kernels without openat2: a path below a base is walked one folder at a
// time, each opened without following a link.
files& system_files_walking_paths();

}  // namespace bv::platform
