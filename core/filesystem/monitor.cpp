/*
 * Keeps one thread waiting on the handles of all registered monitors and turns the change records
 * it reads into signals and console lines. A monitor with a valid handle enters the registry map
 * in its constructor and leaves it in its destructor, both under the registry lock. The thread
 * holds the same lock while it waits and while it runs the slots, and takes it again almost at
 * once. A caller that wants the lock for a change therefore raises a counter first, and the thread
 * stands back until that counter drops to zero.
 */
#include "core/filesystem/monitor.hpp"

#include <chrono>
#include <exception>
#include <string_view>
#include <vector>

#include "core/log_channel.hpp"
#include "platform/console.hpp"
#include "platform/paths.hpp"
#include "platform/temporary_names.hpp"

namespace bv::core::filesystem {

namespace {

using namespace std::chrono_literals;
using platform::change_notify::action;

// The time limit of one wait, which is made with the registry lock held; it bounds how long a
// quiet turn delays a registry change or a stop.
constexpr auto wait_turn = 100ms;

// The program's own hidden names come and go with every copy and save it makes; none is a user's file.
bool is_own_temporary(const std::string& relative_name) {
    return platform::is_temporary_name(platform::leaf_of(relative_name));
}

}  // namespace

// The identifier named the system event of a monitor elsewhere; an inotify instance needs no name.
win32_monitor::win32_monitor(const std::string&, const std::string& path, bool recursive,
                             platform::change_notify::kernel& system)
    : path_(path), watcher_(path, recursive, system) {
    // A negative handle means there is nothing to wait on, so the monitor stays out of the map;
    // the destructor makes the same test before it erases.
    if (watcher_.handle() < 0)
        return;
    const auto lock = monitor_registry.lock_for_change();
    monitor_registry.monitors[watcher_.handle()] = this;
}

win32_monitor::~win32_monitor() {
    if (watcher_.handle() < 0)
        return;
    // Waits for a notification run in progress, since the thread uses the raw pointer from the map
    // under this lock. The entry goes before watcher_ is destroyed, so the thread does not wait on
    // the handle of a dead monitor.
    const auto lock = monitor_registry.lock_for_change();
    monitor_registry.monitors.erase(watcher_.handle());
}

void win32_monitor::start() {
    // Guards started_ and keeps watcher_.start() from running beside a read() on the monitoring
    // thread.
    const auto lock = monitor_registry.lock_for_change();
    active_ = true;
    // A second start only sets active_ again, as resume() does.
    if (started_)
        return;
    started_ = true;
    watcher_.start();
    report_limit_fault();
}

void win32_monitor::pause() {
    active_ = false;
}
void win32_monitor::resume() {
    active_ = true;
}
bool win32_monitor::is_active() const {
    return active_;
}

void win32_monitor::report_limit_fault() {
    if (watcher_.take_limit_fault())
        platform::console::write(platform::console::stream::error, "Monitor Fault: " + path_ + "\n");
}

void win32_monitor::process_notifications() {
    // Read while paused too: the watches of new and moved folders stay in step.
    const auto records = watcher_.read();
    report_limit_fault();
    // Records read during a pause are dropped here, not kept for resume().
    if (!active_)
        return;

    // The first half of a rename that waits for its second; empty means none is waiting. It lives
    // for one call, so halves that arrive in two separate reads are reported as a removal and an
    // addition.
    std::string old_name;
    auto report = [&](name_signal& signal, const std::string& name, const char* text) {
        platform::console::write(platform::console::stream::output, path_ + ": " + name + text + "\n");
        signal(name);
    };
    // A first half of a rename without its second is a removal, a second half without its first an
    // addition: no rename is reported with an empty name.
    auto report_lost_half = [&] {
        if (old_name.empty())
            return;
        const std::string name = std::move(old_name);
        // A moved-from string has no promised content, and an empty old_name is the mark that no
        // half is waiting.
        old_name.clear();
        if (!is_own_temporary(name))
            report(removed, name, " [file was removed from the directory]");
    };
    try {
        for (const auto& record : records) {
            // Any record but a second half settles the waiting one first: renamed_old "a" followed
            // by added "b" reports "a" removed, then "b" added.
            if (record.what != action::renamed_new)
                report_lost_half();
            const bool own = is_own_temporary(record.name);
            switch (record.what) {
                case action::added:
                    if (!own)
                        report(added, record.name, " [file was added to the directory]");
                    break;
                case action::removed:
                    if (!own)
                        report(removed, record.name, " [file was removed from the directory]");
                    break;
                case action::modified:
                    if (!own)
                        report(modified, record.name, " [file was modified]");
                    break;
                case action::renamed_old:
                    if (!own)
                        platform::console::write(
                            platform::console::stream::output,
                            path_ + ": " + record.name + " [file was renamed - Old name]\n");
                    // Kept for a hidden name too: the second half needs it to tell a save through
                    // a temporary file from a file that moved in.
                    old_name = record.name;
                    break;
                case action::renamed_new: {
                    if (old_name.empty()) {
                        if (!own)
                            report(added, record.name, " [file was added to the directory]");
                        break;
                    }
                    std::pair<std::string, std::string> names(std::move(old_name), record.name);
                    old_name.clear();
                    // A file written under a hidden name and then given its real one is a change of
                    // the real name; a real name given a hidden one is gone.
                    if (is_own_temporary(names.first)) {
                        if (!own)
                            report(modified, record.name, " [file was modified]");
                        break;
                    }
                    if (own) {
                        report(removed, names.first, " [file was removed from the directory]");
                        break;
                    }
                    platform::console::write(platform::console::stream::output,
                                             path_ + ": " + record.name + " [file was renamed - New name]\n" +
                                                 names.first + " [file was renamed to]" + record.name + "\n");
                    renamed(names);
                    break;
                }
            }
        }
        // A first half at the end of the batch, such as a file moved out of the folder, gets its
        // removal here.
        report_lost_half();
    } catch (...) {
        // An exception from a slot ends this batch and the records after it are lost, but the
        // monitor stays registered and the thread goes on.
        platform::console::write(platform::console::stream::error, "Monitor Fault: " + path_ + "\n");
    }
}

monitor* create_monitor(const std::string& identifier, const std::string& path, bool recursive) {
    // The caller owns the returned object and has to delete it, which also takes it out of the
    // registry.
    return new win32_monitor(identifier, path, recursive);
}

registry::~registry() {
    running = false;
    // Destroying a std::thread that is still joinable ends the process, so a thread that was not
    // stopped is joined here.
    if (thread && thread->joinable())
        thread->join();
}

std::unique_lock<std::mutex> registry::lock_for_change() {
    // Raised before blocking and lowered once the lock is held, so the thread can see a waiting
    // caller before it locks again.
    ++changes_waiting;
    std::unique_lock<std::mutex> held(lock);
    --changes_waiting;
    return held;
}

// Lookup and processing share one hold of the lock. A monitor may be destroyed between the wait
// and this call; its handle is then not found and is skipped.
void dispatch_notification(int handle) {
    const std::lock_guard<std::mutex> lock(monitor_registry.lock);
    const auto found = monitor_registry.monitors.find(handle);
    if (found != monitor_registry.monitors.end())
        found->second->process_notifications();
}

void monitoring_thread::procedure() {
    out << "monitor: Thread has started...\n";
    try {
        while (monitor_registry.running) {
            // The lock is taken again right after it is released; a waiting change would starve.
            while (monitor_registry.changes_waiting > 0 && monitor_registry.running)
                std::this_thread::sleep_for(1ms);
            std::vector<int> handles, ready;
            {
                std::unique_lock<std::mutex> lock(monitor_registry.lock);
                for (const auto& [handle, monitor] : monitor_registry.monitors)
                    handles.push_back(handle);
                if (handles.empty()) {
                    // Released before the sleep, so that the first monitor can register meanwhile.
                    lock.unlock();
                    std::this_thread::sleep_for(wait_turn);
                    continue;
                }
                ready = platform::change_notify::wait_readable(handles, wait_turn);
            }
            // The lock of the wait is already released here; dispatch_notification takes the same
            // non-recursive mutex for each handle.
            for (const int handle : ready)
                dispatch_notification(handle);
        }
    } catch (...) {
        // Reaching this handler ends monitoring for all folders; what slots throw is caught in
        // process_notifications and does not get this far.
        platform::console::write(platform::console::stream::error,
                                 "monitor: Thread was terminated unexpectedly...\n");
    }
    out << "monitor: Thread has ended...\n";
}

void start_monitoring_thread() {
    if (monitor_registry.thread)
        return;
    // Set before the thread exists; otherwise procedure() could read false and end at once.
    monitor_registry.running = true;
    monitor_registry.thread = std::make_unique<std::thread>(monitoring_thread::procedure);
}

void stop_monitoring_thread() {
    monitor_registry.running = false;
    if (!monitor_registry.thread)
        return;
    monitor_registry.thread->join();
    // Lets a later start create a new thread and leaves the registry's destructor nothing to join.
    monitor_registry.thread.reset();
}

}  // namespace bv::core::filesystem
