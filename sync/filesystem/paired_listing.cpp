// The two sides of a folder pair listed at the same time: the second side is read on a thread of its
// own, which records every step of its listing; the calling thread lists the first side itself, then
// takes the second side's steps in their order and reports them as that side's own listing would.
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/console.hpp"
#include "sync/filesystem/local_directory.hpp"

namespace bv::sync::filesystem {

namespace {

struct listing_step {
    enum kind_type : std::uint8_t { file_found, folder_found, entry_done, level_done };
    folder_tree* level = nullptr;
    std::uint32_t kept = 0;  // entry_done: the nodes of the level so far
    unsigned depth = 0;
    kind_type kind = entry_done;
    bool failed = false;  // level_done
    bool traced = false;  // level_done: the next trace line is this level's
};

// Steps travel in batches, so that the two threads meet once per batch rather than once per entry.
struct step_batch {
    std::vector<listing_step> steps;
    std::vector<std::string> lines;
};

constexpr std::size_t batch_size = 1024;

}  // namespace

class local_directory::recording_sink : public listing_sink {
  public:
    void found(const listing_context& context, bool folder) override {
        push({nullptr, 0, context.depth, folder ? listing_step::folder_found : listing_step::file_found});
    }
    bool entry_done(const listing_context& context, folder_tree& level) override {
        push({&level, static_cast<std::uint32_t>(level.size()), context.depth, listing_step::entry_done});
        return stop.load(std::memory_order_relaxed);
    }
    void level_done(const listing_context& context, folder_tree& level, bool failed,
                    std::string line) override {
        const bool traced = !line.empty();
        if (traced)
            batch_.lines.push_back(std::move(line));
        push({&level, 0, context.depth, listing_step::level_done, failed, traced});
    }

    // The reading thread's end, also after a failure.
    void finish(std::exception_ptr error) {
        std::lock_guard guard(lock_);
        batches_.push_back(std::move(batch_));
        failure_ = std::move(error);
        finished_ = true;
        ready_.notify_one();
    }

    // The next batch; false once the reading thread has finished and every batch was taken.
    bool take(step_batch& out) {
        std::unique_lock guard(lock_);
        ready_.wait(guard, [this] { return finished_ || !batches_.empty(); });
        if (batches_.empty())
            return false;
        out = std::move(batches_.front());
        batches_.pop_front();
        return true;
    }

    std::exception_ptr failure() {
        std::lock_guard guard(lock_);
        return failure_;
    }

    std::atomic<bool> stop{false};

  private:
    void push(const listing_step& step) {
        batch_.steps.push_back(step);
        if (batch_.steps.size() < batch_size)
            return;
        std::lock_guard guard(lock_);
        batches_.push_back(std::move(batch_));
        batch_ = {};
        ready_.notify_one();
    }

    step_batch batch_;  // the reading thread's own
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<step_batch> batches_;
    bool finished_ = false;
    std::exception_ptr failure_;
};

void local_directory::list_with(local_directory& second, folder_tree& out, folder_tree& second_out,
                                bool recursive) {
    recording_sink recorder;
    std::thread reader([&] {
        std::exception_ptr error;
        try {
            second.list_folder({second.connected.path, "", recursive}, second_out, recorder);
        } catch (...) {
            error = std::current_exception();
        }
        recorder.finish(error);
    });
    // Whatever leaves this call, the reading thread is stopped and waited for first.
    struct joined {
        recording_sink& recorder;
        std::thread& reader;
        ~joined() {
            recorder.stop = true;
            if (reader.joinable())
                reader.join();
        }
    } guard{recorder, reader};

    if (recursive)
        list_recursive(out);
    else
        list(out);

    // The levels that the second tree keeps whole up to a count, and those whose listing failed: the
    // tree is the reading thread's until it has ended, so both are applied afterwards.
    std::vector<std::pair<folder_tree*, std::uint32_t>> cuts;
    std::vector<folder_tree*> failed_levels;
    unsigned skipped_from = UINT_MAX;  // after a true answer, the steps of that level and below it
    step_batch batch;
    while (recorder.take(batch)) {
        std::size_t line = 0;
        for (const listing_step& step : batch.steps) {
            const std::size_t trace = step.traced ? line++ : batch.lines.size();
            if (step.depth >= skipped_from)
                continue;
            skipped_from = UINT_MAX;
            if (step.kind == listing_step::file_found || step.kind == listing_step::folder_found) {
                second.report_found(step.kind == listing_step::folder_found);
            } else if (step.kind == listing_step::entry_done) {
                if (second.aborted()) {
                    recorder.stop = true;
                    cuts.emplace_back(step.level, step.kept);
                    skipped_from = step.depth;
                }
            } else {
                if (trace < batch.lines.size())
                    platform::console::write(platform::console::stream::output, batch.lines[trace]);
                if (step.failed)
                    failed_levels.push_back(step.level);
            }
        }
    }
    recorder.stop = true;
    reader.join();
    if (const std::exception_ptr error = recorder.failure())
        std::rethrow_exception(error);
    for (folder_tree* level : failed_levels)
        level->enumeration_failed = true;
    for (const auto& [level, kept] : cuts)
        level->keep_first(kept);
}

}  // namespace bv::sync::filesystem
