#include "sync/filesystem/copy_queue.hpp"

#include <system_error>
#include <utility>

namespace bv::sync::filesystem {

void copy_job::run() const {
    if (refused != 0)
        throw refused;
    if (files != nullptr)
        copy_file(*files, *source_base, snapshot ? *snapshot : *source_base, relative, *target_base, relative,
                  mode, listed);
}

copy_queue::copy_queue(unsigned threads) : limit_(threads) {}

copy_queue::~copy_queue() {
    {
        std::lock_guard guard(lock_);
        closing_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void copy_queue::start(copy_job job) {
    started_.push_back(std::make_unique<slot>(std::move(job)));
    slot& copy = *started_.back();
    {
        std::lock_guard guard(lock_);
        waiting_.push_back(&copy);
        // A thread is started only when no idle one is left to take the copy.
        if (idle_ < waiting_.size() && threads_.size() < limit_) {
            try {
                // The new thread needs no wake-up: its first wait finds the copy in waiting_ once
                // this lock is released.
                threads_.emplace_back([this] { work(); });
                return;
            } catch (const std::system_error&) {
                // The threads already started take the copy, or with none this thread makes it.
            }
        }
        if (!threads_.empty()) {
            work_.notify_one();
            return;
        }
        // There are no threads here, so the last pointer is still this copy's.
        waiting_.pop_back();
    }
    // Without any thread of its own, the queue copies on the calling thread.
    run(copy);
    std::lock_guard guard(lock_);
    copy.done = true;
}

void copy_queue::run(slot& copy) {
    try {
        copy.job.run();
    } catch (error_code code) {
        copy.failure = code;
    } catch (...) {
        copy.error = std::current_exception();
    }
}

void copy_queue::work() {
    std::unique_lock guard(lock_);
    for (;;) {
        ++idle_;
        work_.wait(guard, [this] { return closing_ || !waiting_.empty(); });
        --idle_;
        if (closing_)
            return;
        slot* next = waiting_.front();
        waiting_.pop_front();
        guard.unlock();
        run(*next);
        guard.lock();
        // run has written the results before this, so whoever sees done under the lock also sees
        // them.
        next->done = true;
        ended_.notify_all();
    }
}

bool copy_queue::oldest_done() {
    std::lock_guard guard(lock_);
    return started_.front()->done;
}

error_code copy_queue::take_oldest() {
    const std::unique_ptr<slot> oldest = std::move(started_.front());
    started_.pop_front();
    {
        std::unique_lock guard(lock_);
        ended_.wait(guard, [&oldest] { return oldest->done; });
    }
    if (oldest->error)
        std::rethrow_exception(oldest->error);
    return oldest->failure;
}

}  // namespace bv::sync::filesystem
