// Test helper: records what a monitor's four signals report, as "added:name" or "renamed:old>new",
// from whichever thread raises them, and lets a test wait for a report.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "core/filesystem/monitor.hpp"

namespace bv::testing {

// connections_ is the last member and so the first to be destroyed: the slots are cut before the
// lock and the list they use. The slots point to this object, and its mutex keeps it from being
// copied or moved.
class monitor_recorder {
  public:
    explicit monitor_recorder(core::filesystem::monitor& watched) {
        connections_.emplace_back(
            watched.added.connect([this](const std::string& n) { note("added:" + n); }));
        connections_.emplace_back(
            watched.removed.connect([this](const std::string& n) { note("removed:" + n); }));
        connections_.emplace_back(
            watched.modified.connect([this](const std::string& n) { note("modified:" + n); }));
        connections_.emplace_back(
            watched.renamed.connect([this](const std::pair<std::string, std::string>& n) {
                note("renamed:" + n.first + ">" + n.second);
            }));
    }

    // Returns a copy, so the caller can compare it while further reports arrive.
    std::vector<std::string> seen() {
        const std::lock_guard<std::mutex> hold(lock_);
        return seen_;
    }
    // Checks the stored reports before it waits, so one that came earlier counts at once and a
    // limit of zero makes a plain lookup. A match stays in the list and would satisfy a second
    // call too.
    bool wait_for(const std::string& report, std::chrono::seconds limit = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(
            hold, limit, [&] { return std::find(seen_.begin(), seen_.end(), report) != seen_.end(); });
    }
    void clear() {
        const std::lock_guard<std::mutex> hold(lock_);
        seen_.clear();
    }

  private:
    void note(std::string report) {
        const std::lock_guard<std::mutex> hold(lock_);
        seen_.push_back(std::move(report));
        // Wakes all waiters, since each may look for a different report.
        changed_.notify_all();
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> seen_;
    std::vector<boost::signals2::scoped_connection> connections_;
};

}  // namespace bv::testing
