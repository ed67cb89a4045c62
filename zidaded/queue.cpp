#include "zidaded/queue.hpp"

#include <algorithm>
#include <chrono>

#include "core/log_channel.hpp"
#include "platform/console.hpp"

namespace bv::instant {

namespace {
constexpr auto idle_turn = std::chrono::seconds(2);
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
    if (std::any_of(waiting, queue.jobs.end(),
                    [&](const event& job) { return job.module == module && job.path == name; }))
        return;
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
    bool in_job = false;
    try {
        while (queue.running) {
            std::unique_lock<std::mutex> hold(queue.lock);
            if (!is_paused() && !queue.jobs.empty()) {
                const event job = queue.jobs.front();
                queue.processing = job.module;
                in_job = true;
                hold.unlock();
                process_job(job);
                hold.lock();
                queue.jobs.pop_front();
                queue.processing = nullptr;
                in_job = false;
                queue.changed.notify_all();
                continue;
            }
            queue.changed.wait_for(hold, idle_turn, [] { return !queue.running; });
        }
    } catch (...) {
        // Nothing may wait for the failed job: a proxy being deleted waits for its module's job.
        if (in_job) {
            const std::lock_guard<std::mutex> hold(queue.lock);
            queue.jobs.pop_front();
            queue.processing = nullptr;
        }
        queue.changed.notify_all();
        const char text[] = "zidaded: Thread was terminated unexpectedly...\n";
        platform::console::write(platform::console::stream::error, text, sizeof text - 1);
    }
    core::out << "zidaded: Thread has ended...\n";
}

}  // namespace bv::instant
