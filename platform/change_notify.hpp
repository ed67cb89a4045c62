// Directory change notification on inotify: one watcher reports the changes below one folder as
// records with names relative to it ('/' between levels), keeping a watch per subfolder in step with
// the tree. A watcher is used by one thread at a time; its owner serialises start and read.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bv::platform::change_notify {

// The inotify calls a watcher makes. Tests derive from it to make the kernel refuse a watch.
class kernel {
  public:
    virtual ~kernel() = default;
    virtual int init();
    virtual int add_watch(int handle, const std::string& path, std::uint32_t mask);
    virtual int remove_watch(int handle, int watch);
    virtual ssize_t read(int handle, void* buffer, std::size_t size);
};
kernel& system_kernel();

// What happened to one entry; the numbers are those the monitor's reports are designed around.
enum class action : int { added = 1, removed = 2, modified = 3, renamed_old = 4, renamed_new = 5 };

struct record {
    action what;
    std::string name;
    bool operator==(const record&) const = default;
};

// The bytes one read takes at most.
inline constexpr std::size_t buffer_size = 16384;

class watcher {
  public:
    explicit watcher(std::string root, bool recursive, kernel& system = system_kernel());
    ~watcher();
    watcher(const watcher&) = delete;
    watcher& operator=(const watcher&) = delete;

    // The descriptor that becomes readable when changes are pending; -1 when the instance could not
    // be created.
    int handle() const { return handle_; }

    // Watches the root folder and, when recursive, every folder below it. False when the root cannot
    // be watched: the watcher then never reports.
    bool start();

    // Takes what is pending (one buffer) without blocking and answers the records in order. A rename
    // is a renamed_old record followed at once by its renamed_new record; a move out of the tree is a
    // removal and a move into it an addition, so no record has an empty name. New and moved-in
    // folders are watched and their contents reported as additions.
    std::vector<record> read();

    // True once, after the system's limit on watches first refused a folder.
    bool take_limit_fault();

  private:
    struct raw_event;
    void read_into(std::vector<char>& bytes);
    std::vector<raw_event> parse(const std::vector<char>& bytes) const;
    bool watch_tree(const std::string& relative, std::vector<record>* found);
    bool watch(const std::string& relative);
    void forget_tree(const std::string& relative);
    void move_tree(const std::string& from, const std::string& to);
    std::string full_path(const std::string& relative) const;

    std::string root_;
    bool recursive_;
    kernel& system_;
    int handle_;
    std::map<int, std::string> folders_;  // watch descriptor -> folder relative to the root
    bool limit_reached_ = false;
    bool limit_reported_ = false;
};

// Waits until one of the handles is readable or the time-out has passed; answers the readable ones.
// A wait that fails counts as a time-out.
std::vector<int> wait_readable(const std::vector<int>& handles, std::chrono::milliseconds timeout);

}  // namespace bv::platform::change_notify
