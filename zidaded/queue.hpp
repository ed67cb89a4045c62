// The real-time job queue: the monitors' slots append jobs from the monitoring thread (with the
// monitor registry's lock held, so that lock always comes first), the one real-time worker takes them
// oldest first, and proxies drop theirs from the GUI thread. The pause flag holds the worker back
// while jobs keep queuing; it is set and cleared from the GUI thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace bv::sync {
class module;
}

namespace bv::instant {

// One job: a change of one entry, or a rename.
struct event {
    enum : int { change = 0, rename = 1 };

    int kind = change;
    sync::module* module = nullptr;             // of the proxy that queued it; not owned
    std::string path;                           // a change's name relative to the watched folder
    std::pair<std::string, std::string> names;  // a rename's old and new relative names

    // Brings the entry in line (or applies the rename) with the job's module. Run by the worker only.
    void process() const;
};

struct job_queue {
    job_queue() = default;
    job_queue(const job_queue&) = delete;
    job_queue& operator=(const job_queue&) = delete;
    ~job_queue();

    std::mutex lock;
    std::condition_variable changed;  // a job was done, or the worker is asked to stop
    std::list<event> jobs;            // oldest first; the job being processed stays first until done
    sync::module* processing = nullptr;

    std::atomic<bool> running{false};
    std::unique_ptr<std::thread> worker;
};
extern job_queue queue;

extern std::atomic<bool> pause_flag;
void set_paused(bool paused);
bool is_paused();

// Queues a change of name, unless a waiting job of the same module already has that path and no
// rename of that name (or of a folder above it) waits behind it: jobs that share a name keep their
// order. Another project's job of that name is about other folders. The job being processed does not
// count: it may have read the entry before this change.
void queue_change(sync::module* module, const std::string& name);
// Queues a rename; renames are never dropped.
void queue_rename(sync::module* module, const std::pair<std::string, std::string>& names);
// Removes every waiting job of module and waits until the worker has finished a job of it that it is
// processing. Called without the monitor registry's lock.
void drop_jobs(sync::module* module);

namespace thread {
using job_processor = std::function<void(const event&)>;

// Started by the main routine after the monitoring thread, stopped before it. The processor is the
// jobs' own processing unless a test replaces it.
void start();
void start(job_processor process_job);
void stop();
// A job that throws is reported by one line on the standard error; the worker goes on with the next.
void procedure(const job_processor& process_job);
}  // namespace thread

}  // namespace bv::instant
