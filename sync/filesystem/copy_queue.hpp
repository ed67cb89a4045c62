// Copies of files made on a few threads of the queue's own: each is the crash-safe copy of copy_file,
// prepared by a directory on the calling thread, and the calling thread takes their results in the
// order it started them. The queue is used by one thread; its threads touch nothing but the files of
// their copies.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.hpp"
#include "sync/filesystem/copy.hpp"
#include "sync/filesystem/error_text.hpp"

namespace bv::sync::filesystem {

// One copy_file call with the bases it reads and writes, which outlive it.
struct copy_job {
    platform::files* files = nullptr;  // none: there is nothing to copy
    const platform::base_folder* source_base = nullptr;
    std::unique_ptr<platform::base_folder> snapshot;  // the source's base in the active snapshot
    const platform::base_folder* target_base = nullptr;
    std::string relative;
    copy_mode mode = copy_mode::new_entry;
    file_version listed;     // of the file that a replacement takes the place of, when known
    error_code refused = 0;  // a failure found before anything was touched

    // Throws the error_code of the step that failed.
    void run() const;
};

class copy_queue {
  public:
    // At most that many threads, started as copies wait for one; without any, start makes the copy.
    explicit copy_queue(unsigned threads);
    copy_queue(const copy_queue&) = delete;
    copy_queue& operator=(const copy_queue&) = delete;
    // Waits for the copies under way; those that no thread has begun are dropped unbegun.
    ~copy_queue();

    void start(copy_job job);
    // Whether the oldest of them has ended, so that take_oldest answers at once.
    bool oldest_done();
    // Waits for the oldest copy to end; answers 0 or the code of its failure, and rethrows whatever
    // else it threw.
    error_code take_oldest();

  private:
    struct slot {
        copy_job job;
        bool done = false;  // under lock_; once true, the copy's thread has set the results below
        error_code failure = 0;
        std::exception_ptr error;
    };
    void work();
    static void run(slot& copy);

    unsigned limit_;
    std::deque<std::unique_ptr<slot>> started_;  // the calling thread's own
    std::mutex lock_;                            // guards what follows and the slots' results
    std::condition_variable work_;
    std::condition_variable ended_;
    std::deque<slot*> waiting_;  // started, not yet begun by a thread
    unsigned idle_ = 0;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace bv::sync::filesystem
