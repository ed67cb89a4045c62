// Directory change monitors: each reports the entries added, removed, modified or renamed below one
// folder by name relative to it. One process-wide monitoring thread serves them all and runs their
// slots itself, with the monitor registry's lock held; owners create, start, pause, resume and
// destroy monitors from their own thread. No slot may create or destroy a monitor.
#pragma once

#include <boost/signals2/signal.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/change_notify.hpp"

namespace bv::core::filesystem {

class monitor {
  public:
    using name_signal = boost::signals2::signal<void(const std::string&)>;
    using rename_signal = boost::signals2::signal<void(const std::pair<std::string, std::string>&)>;

    monitor() = default;
    monitor(const monitor&) = delete;
    monitor& operator=(const monitor&) = delete;

    virtual void start() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual bool is_active() const = 0;
    virtual ~monitor() = default;

    name_signal added;
    name_signal removed;
    name_signal modified;
    rename_signal renamed;  // (old name, new name)
};

// Watches one folder, with its subfolders when recursive. A folder that cannot be watched gives a
// monitor that never reports. The program's own hidden temporary names are never reported: a rename
// from one is a change of the new name, a rename to one the removal of the old.
class win32_monitor : public monitor {
  public:
    win32_monitor(const std::string& identifier, const std::string& path, bool recursive,
                  platform::change_notify::kernel& system = platform::change_notify::system_kernel());
    ~win32_monitor() override;

    void start() override;
    void pause() override;
    void resume() override;
    bool is_active() const override;

    // Run by the monitoring thread with the registry's lock held.
    void process_notifications();

  private:
    void report_limit_fault();

    const std::string path_;
    platform::change_notify::watcher watcher_;
    std::atomic<bool> active_{false};
    bool started_ = false;  // guarded by the registry's lock
};

monitor* create_monitor(const std::string& identifier, const std::string& path, bool recursive);

// The process-wide registry: the monitors by the handle they are waited on, and the monitoring thread.
struct registry {
    registry() = default;
    registry(const registry&) = delete;
    registry& operator=(const registry&) = delete;
    ~registry();

    // Takes the lock for a change of the registry; the monitoring thread lets such a caller in before
    // it waits again.
    std::unique_lock<std::mutex> lock_for_change();

    std::mutex lock;
    std::map<int, win32_monitor*> monitors;
    std::unique_ptr<std::thread> thread;
    std::atomic<bool> running{false};
    std::atomic<int> changes_waiting{0};
};
extern registry monitor_registry;

namespace monitoring_thread {
void procedure();
}

// Called by the main routine only, once each: start before the real-time worker starts, stop after it
// has stopped. Stop returns when the thread has ended.
void start_monitoring_thread();
void stop_monitoring_thread();

// Processes the notifications of the monitor waited on by handle, when it is still registered.
void dispatch_notification(int handle);

}  // namespace bv::core::filesystem
