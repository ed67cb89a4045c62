// The two sides of a folder pair listed at the same time by a small pool of threads. A thread reads one
// whole folder at a time (its names, their status and the filters) and hands on its sub-folders as new
// levels to read; the calling thread takes the levels in the order of the sequential listing, makes their
// entries and reports them as that listing would, so the threads may run ahead but never decide what is
// reported. The entries' texts are made on the calling thread, which keeps them: made by the reading
// threads, they would be left in those threads' own heaps and raise the peak of the whole run.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "sync/filesystem/local_directory.hpp"

namespace bv::sync::filesystem {

namespace {

// A few threads per side: the reading waits on the kernel, and the calling thread only makes and reports
// the entries.
constexpr unsigned threads_per_side = 3;
// Entries handed on at once, so that a large folder is reported while it is still being read.
constexpr std::size_t batch_size = 256;

}  // namespace

class local_directory::listing_pool {
    using order_type = std::vector<std::uint32_t>;

  public:
    listing_pool(local_directory& first, local_directory& second, bool recursive)
        : first_(add(first, listing_context{first.connected.path, "", recursive}, order_type(), sides_[0])),
          second_(
              add(second, listing_context{second.connected.path, "", recursive}, order_type(), sides_[1])) {
        sides_[0].read_ahead = first.read_ahead;
        sides_[1].read_ahead = second.read_ahead;
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        try {
            for (unsigned i = 0; i < std::min(2 * threads_per_side, cores); ++i)
                threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // With fewer threads, or none, this thread reads every level that no thread has taken.
        }
    }
    listing_pool(const listing_pool&) = delete;
    listing_pool& operator=(const listing_pool&) = delete;
    ~listing_pool() {
        for (side_state& side : sides_)
            side.stopped = true;
        {
            std::lock_guard guard(lock_);
            closing_ = true;
        }
        work_ready_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    // Both sides' trees in turn. Where the abort query ends the first, the second is still reported
    // up to its own first query, as the sequential listing of one side after the other does.
    void report(folder_tree& first_out, folder_tree& second_out) {
        report_level(first_, first_out);
        report_level(second_, second_out);
    }

  private:
    struct level_job;
    struct earlier {
        bool operator()(const level_job* first, const level_job* second) const {
            return first->order < second->order;
        }
    };
    // No thread starts another folder of a side while its read_ahead entries wait to be reported.
    struct side_state {
        std::size_t read_ahead = 0;
        std::atomic<bool> stopped{false};
        // Under the pool's lock:
        std::set<level_job*, earlier> pending;  // not taken by any thread yet
        std::size_t unreported = 0;             // entries read and not yet taken by the reporting thread
        // Set when the side reached read_ahead: the threads are woken again only once half of it has
        // been taken, not after every batch, which would wake them all for each one.
        bool held_back = false;
    };
    // An entry of a level, or only names passed over at its end (kept false). Each name passed over
    // is still followed by an abort query.
    struct listed {
        listed_name value;
        level_job* below = nullptr;     // the level of a folder of a recursive listing
        std::uint32_t passed_over = 0;  // the names before this entry that the listing left out
        bool kept = true;
    };
    struct level_job {
        level_job(local_directory& d, listing_context c, order_type o, side_state& s)
            : side(d), context(std::move(c)), order(std::move(o)), state(s) {}
        local_directory& side;
        const listing_context context;
        // The level's place in its side's sequential listing: the index of each folder on the way.
        const order_type order;
        side_state& state;
        // Under the pool's lock:
        std::vector<listed> ready;  // read, not yet taken by the reporting thread
        bool finished = false;
        bool failed = false;
        std::string line;
        std::exception_ptr error;
    };
    // Under the lock or before the threads start.
    template <class... Arguments>
    level_job& add(Arguments&&... arguments) {
        level_job& added = jobs_.emplace_back(std::forward<Arguments>(arguments)...);
        added.state.pending.insert(&added);
        return added;
    }

    void work() {
        for (;;) {
            std::unique_lock guard(lock_);
            side_state* side = nullptr;
            work_ready_.wait(guard, [this, &side] {
                for (side_state& candidate : sides_) {
                    if (side == nullptr && !candidate.pending.empty() &&
                        candidate.unreported < candidate.read_ahead)
                        side = &candidate;
                }
                return closing_ || side != nullptr;
            });
            if (closing_)
                return;
            level_job& job = **side->pending.begin();
            side->pending.erase(side->pending.begin());
            guard.unlock();
            read(job);
        }
    }

    // One folder whole, handed on in batches, until its side is stopped; also after a failure, so the
    // reporting thread never waits in vain.
    void read(level_job& job) {
        bool failed = false;
        std::string line;
        std::exception_ptr error;
        std::vector<listed> batch;
        try {
            std::unique_ptr<platform::folder_listing> listing;
            const int code = job.state.stopped ? 0 : job.side.open_level(job.context, listing);
            if (code != 0) {
                failed = true;
                line = job.side.unopened_line(job.context, code);
            } else if (listing) {
                std::uint32_t folders = 0;
                std::uint32_t passed_over = 0;
                while (!job.state.stopped.load(std::memory_order_relaxed)) {
                    listed found;
                    const next_entry read = job.side.read_next(job.context, *listing, found.value);
                    if (read == next_entry::end || read == next_entry::failed) {
                        failed = read == next_entry::failed;
                        if (passed_over > 0)
                            batch.push_back({{}, nullptr, passed_over, false});
                        break;
                    }
                    if (read == next_entry::passed_over) {
                        ++passed_over;
                        continue;
                    }
                    found.passed_over = std::exchange(passed_over, 0);
                    if (found.value.is_folder && job.context.recursive)
                        found.below = add_below(job, found.value.name, folders++);
                    batch.push_back(std::move(found));
                    if (batch.size() == batch_size)
                        hand_on(job, batch);
                }
            }
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard guard(lock_);
            move_into(job, batch);
            job.failed = failed;
            job.line = std::move(line);
            job.error = std::move(error);
            job.finished = true;
        }
        level_ready_.notify_one();
    }

    level_job* add_below(const level_job& parent, const std::string& folder, std::uint32_t index) {
        order_type order = parent.order;
        order.push_back(index);
        level_job* added;
        {
            std::lock_guard guard(lock_);
            added = &add(parent.side, below(parent.context, folder), std::move(order), parent.state);
        }
        work_ready_.notify_one();
        return added;
    }

    void hand_on(level_job& job, std::vector<listed>& batch) {
        {
            std::lock_guard guard(lock_);
            move_into(job, batch);
        }
        level_ready_.notify_one();
    }

    // Under the lock.
    static void move_into(level_job& job, std::vector<listed>& from) {
        std::vector<listed>& to = job.ready;
        job.state.unreported += from.size();
        if (job.state.unreported >= job.state.read_ahead)
            job.state.held_back = true;
        if (to.empty())
            to.swap(from);
        else
            std::move(from.begin(), from.end(), std::back_inserter(to));
        from.clear();
    }

    // The next entries of a level that is read, or is read here when no thread has taken it yet; false
    // at the level's end.
    bool take(level_job& job, std::vector<listed>& out) {
        std::unique_lock guard(lock_);
        std::set<level_job*, earlier>& pending = job.state.pending;
        if (const auto waiting = pending.find(&job); waiting != pending.end()) {
            pending.erase(waiting);
            guard.unlock();
            read(job);
            guard.lock();
        }
        level_ready_.wait(guard, [&job] { return job.finished || !job.ready.empty(); });
        out.clear();
        out.swap(job.ready);
        job.state.unreported -= out.size();
        if (job.state.held_back &&
            job.state.unreported < std::max<std::size_t>(job.state.read_ahead / 2, 1)) {
            job.state.held_back = false;
            guard.unlock();
            work_ready_.notify_all();
        }
        return !out.empty();
    }

    // The steps of list_folder, on the entries the threads read; true when the abort query ended it.
    bool report_level(level_job& job, folder_tree& level) {
        local_directory& side = job.side;
        const auto ended = [&job] {
            job.state.stopped = true;
            return true;
        };
        std::vector<listed> entries;
        while (take(job, entries)) {
            for (listed& found : entries) {
                for (std::uint32_t name = 0; name < found.passed_over; ++name) {
                    if (side.aborted())
                        return ended();
                }
                if (!found.kept)
                    continue;
                side.report_found(found.value.is_folder);
                const auto node = level.append(side.make_entry(job.context, found.value));
                const bool ended_below = found.below != nullptr && report_level(*found.below, node->children);
                // The sequential listing asks again on each level it returns through; whatever the
                // query answers there, nothing more was read below.
                if (side.aborted() || ended_below)
                    return ended();
            }
        }
        // The reading has ended: what it left in the level is this thread's alone from here on.
        if (job.error)
            std::rethrow_exception(job.error);
        end_level(level, job.failed, job.line);
        return false;
    }

    std::mutex lock_;
    std::condition_variable work_ready_;
    std::condition_variable level_ready_;  // only the reporting thread waits on it
    std::deque<level_job> jobs_;           // stable addresses
    side_state sides_[2];
    bool closing_ = false;
    level_job& first_;
    level_job& second_;
    std::vector<std::thread> threads_;
};

void local_directory::list_with(local_directory& second, folder_tree& out, folder_tree& second_out,
                                bool recursive) {
    listing_pool pool(*this, second, recursive);
    pool.report(out, second_out);
}

}  // namespace bv::sync::filesystem
