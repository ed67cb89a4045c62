#include "zidaded/queue.hpp"

#include <algorithm>
#include <chrono>
#include <exception>

#include "core/exception.hpp"
#include "core/log_channel.hpp"
#include "platform/console.hpp"
#include "platform/paths.hpp"

namespace bv::instant {

namespace {
constexpr auto idle_turn = std::chrono::seconds(2);

// One job's failure (a base folder that vanished for a moment) ends that job only: every project's
// replication goes on with the next one.
void process_reporting_failure(const thread::job_processor& process_job, const event& job) {
    const auto report = [&job](const char* message) {
        const std::string name =
            job.kind == event::rename ? job.names.first + " -> " + job.names.second : job.path;
        platform::console::write(platform::console::stream::error,
                                 "zidaded: Job failed -> " + name + ": " + message + "\n");
    };
    try {
        process_job(job);
    } catch (const core::exception& e) {
        report(e.message());
    } catch (const std::exception& e) {
        report(e.what());
    } catch (...) {
        report("Unknown exception");
    }
}

}  // namespace

job_queue::~job_queue() {
    thread::stop();
}

void set_paused(bool paused) {
    pause_flag = paused;
}
bool is_paused() {
    return pause_flag;
}

void queue_change(sync::module* module, const std::string& name) {
    const std::lock_guard<std::mutex> hold(queue.lock);
    auto waiting = queue.jobs.begin();
    if (queue.processing != nullptr && waiting != queue.jobs.end())
        ++waiting;
    // The latest waiting job of the module that touches the name decides: a change of it already takes
    // this one along, but a later rename of it (or of a folder above it) must run before this change.
    for (auto job = queue.jobs.end(); job != waiting;) {
        --job;
        if (job->module != module)
            continue;
        if (job->kind == event::change && job->path == name)
            return;
        if (job->kind == event::rename &&
            (platform::is_within(name, job->names.first) || platform::is_within(name, job->names.second)))
            break;
    }
    queue.jobs.push_back({event::change, module, name, {}});
}

void queue_rename(sync::module* module, const std::pair<std::string, std::string>& names) {
    const std::lock_guard<std::mutex> hold(queue.lock);
    queue.jobs.push_back({event::rename, module, {}, names});
}

void drop_jobs(sync::module* module) {
    std::unique_lock<std::mutex> hold(queue.lock);
    auto waiting = queue.jobs.begin();
    if (queue.processing != nullptr && waiting != queue.jobs.end())
        ++waiting;
    queue.jobs.erase(
        std::remove_if(waiting, queue.jobs.end(), [&](const event& job) { return job.module == module; }),
        queue.jobs.end());
    queue.changed.wait(hold, [&] { return queue.processing != module; });
}

void thread::start(job_processor process_job) {
    if (queue.worker)
        return;
    queue.running = true;
    queue.worker = std::make_unique<std::thread>(procedure, std::move(process_job));
}

void thread::stop() {
    {
        const std::lock_guard<std::mutex> hold(queue.lock);
        queue.running = false;
    }
    queue.changed.notify_all();
    if (!queue.worker)
        return;
    queue.worker->join();
    queue.worker.reset();
}

void thread::procedure(const job_processor& process_job) {
    core::out << "zidaded: Thread has started...\n";
    try {
        while (queue.running) {
            std::unique_lock<std::mutex> hold(queue.lock);
            if (!is_paused() && !queue.jobs.empty()) {
                const event job = queue.jobs.front();
                queue.processing = job.module;
                hold.unlock();
                process_reporting_failure(process_job, job);
                hold.lock();
                queue.jobs.pop_front();
                queue.processing = nullptr;
                queue.changed.notify_all();
                continue;
            }
            queue.changed.wait_for(hold, idle_turn, [] { return !queue.running; });
        }
    } catch (...) {
        // Only the worker's own steps get here, never a job: nothing is being processed.
        queue.changed.notify_all();
        platform::console::write(platform::console::stream::error,
                                 "zidaded: Thread was terminated unexpectedly...\n");
    }
    core::out << "zidaded: Thread has ended...\n";
}

}  // namespace bv::instant
