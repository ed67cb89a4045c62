// A window's post function replaced by a queue of the test's own, under a mutex: the worker thread
// posts into it, the test thread takes the events and runs them. Values cross between the threads
// only through this lock.
#pragma once

#include <QCoreApplication>
#include <QEvent>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "gui/events.hpp"

namespace bv::testing {

class event_queue {
  public:
    ~event_queue() {
        for (QEvent* event : events_)
            delete event;
    }

    gui::post_function poster() {
        return [this](QObject*, QEvent* event) {
            std::unique_lock<std::mutex> held(lock_);
            events_.push_back(event);
            ++posted_;
            changed_.notify_all();
            if (hold_posts_)
                changed_.wait(held, [&] { return taken_ >= posted_; });
        };
    }

    // The worker's post returns only once the test has taken and run its event.
    void hold_posts() { hold_posts_ = true; }

    // The next event, or null when none comes within the time.
    std::unique_ptr<QEvent> take(std::chrono::milliseconds within = std::chrono::minutes(1)) {
        std::unique_lock<std::mutex> held(lock_);
        if (!changed_.wait_for(held, within, [&] { return !events_.empty(); }))
            return nullptr;
        std::unique_ptr<QEvent> front(events_.front());
        events_.pop_front();
        return front;
    }
    // Marks the last taken event as done with, for a held post.
    void done() {
        std::lock_guard<std::mutex> held(lock_);
        ++taken_;
        changed_.notify_all();
    }
    bool empty() {
        std::lock_guard<std::mutex> held(lock_);
        return events_.empty();
    }
    // Runs every event until `until`, asked before each one, holds with the queue empty, or a minute
    // without events passes. What the window posts to itself meanwhile (the rows of a compare reach
    // its list in steps) runs too.
    template <class Until>
    bool run_until(Until until) {
        auto last_event = std::chrono::steady_clock::now();
        for (;;) {
            QCoreApplication::sendPostedEvents();
            const bool reached = until();
            if (reached && empty())
                return true;
            std::unique_ptr<QEvent> event = take(std::chrono::milliseconds(10));
            if (!event) {
                if (std::chrono::steady_clock::now() - last_event > std::chrono::minutes(1))
                    return false;
                continue;
            }
            last_event = std::chrono::steady_clock::now();
            if (auto* posted = dynamic_cast<gui::events::custom_event*>(event.get()))
                posted->execute();
            done();
        }
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<QEvent*> events_;
    long posted_ = 0;
    long taken_ = 0;
    bool hold_posts_ = false;
};

}  // namespace bv::testing
