// The file API under the directory layer: the POSIX calls it needs, each answering 0 or an errno code.
// `system_files()` is the real layer; tests wrap it with a fake that fails chosen calls. The real layer
// keeps no state and may be used from any thread; handles belong to the thread that opened them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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
    std::uint64_t device = 0;  // the file system that holds the entry
};

// An open folder; next() answers 0 with an empty name at the normal end.
class folder_listing {
  public:
    virtual ~folder_listing() = default;
    virtual int next(std::string& name, entry_kind& kind) = 0;
};

class input_file {
  public:
    virtual ~input_file() = default;
    // Reads up to size bytes; got is 0 at the end of the file.
    virtual int read(char* buffer, std::size_t size, std::size_t& got) = 0;
    virtual int status(file_status& out) = 0;
};

// A new file without a name until publish() links it, complete, to its name (never replacing an
// existing entry). Destroyed unpublished, it leaves nothing behind.
class output_file {
  public:
    virtual ~output_file() = default;
    // Writes all the bytes or answers the error that stopped it.
    virtual int write(const char* data, std::size_t size) = 0;
    virtual int set_time(const file_time& modified) = 0;
    virtual int publish(const std::string& path) = 0;
};

class files {
  public:
    virtual ~files() = default;

    // Reads the entry itself; with follow_link, what a symbolic link points to.
    virtual int status(const std::string& path, file_status& out, bool follow_link = false) = 0;
    // Adds the owner's write bit to a file or folder; links and other entries are left alone.
    virtual int clear_read_only(const std::string& path) = 0;
    virtual int set_time(const std::string& path, const file_time& modified) = 0;
    // Never replaces an existing entry (EEXIST).
    virtual int rename(const std::string& from, const std::string& to) = 0;
    // Any entry but a folder; a read-only file is refused with EACCES, also for root.
    virtual int remove_file(const std::string& path) = 0;
    virtual int remove_folder(const std::string& path) = 0;
    virtual int create_folder(const std::string& path) = 0;
    // Lists a folder without "." and ".."; a link in the last place is followed only with follow_link.
    virtual int open_folder(const std::string& path, std::unique_ptr<folder_listing>& out,
                            bool follow_link = false) = 0;
    virtual int open_input(const std::string& path, std::unique_ptr<input_file>& out) = 0;
    // An unnamed file in the folder, see output_file.
    virtual int create_output(const std::string& folder, std::unique_ptr<output_file>& out) = 0;
    // The system's message for an errno code; empty when the system has none.
    virtual std::string message(int code) = 0;
};

files& system_files();
// The real layer as it works where the file system has no unnamed files: new files are written
// under a hidden temporary name in the target folder.
files& system_files_with_named_temporaries();

}  // namespace bv::platform
