// The copies of the module's files pass that are the whole work of their elements, made on copy
// threads while the pass goes on through the list. Used by the module's thread alone, within one pass;
// its callbacks run on that thread, and the copy threads touch nothing but the files of their copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

#include "sync/element.hpp"
#include "sync/filesystem/copy_queue.hpp"

namespace bv::sync {

namespace filesystem {
class local_directory;
}

// The pass with its pool logs and reports exactly what the pass alone would, but for a copy whose wait
// rethrows (rule 3), by three rules:
//  1. A copy's lines come out only once every element before it has been reported: the lines of a
//     copy that starts as the oldest one at once, those of each later copy when the one before it
//     has been reported.
//  2. An element with any other work waits for the copies before it: the pass calls report_all before
//     it works on the element. The elements that never ask the pool wait as well: one that backs a
//     file up, and one under a folder that pass 1 could not make, whose error comes after the reports
//     of the copies before it. For any other, start answers false.
//  3. After an abort no copy starts, and the copies already started are reported whole: the pass
//     asks the abort query before each start, and calls report_all at its end, whether the list or
//     the abort ended it. Not so when a copy's wait rethrows what the copy threw (anything but an
//     error code): that exception ends the pass and leaves the module's run before the pair's history
//     is saved. That copy and every later one stay unreported, and none after it has its lines
//     written; the pool's destruction drops the copies that no thread has begun and waits for the
//     others, which are made, where the pass alone would have made none of them.
//
//   pass, for each element                          copy threads
//     report_ended()    the ended copies at the front are reported
//     abort query?      yes: report_all(), the pass ends
//     start(element)    true: the copy is queued  ------> copy_file
//                       false, or not asked: report_all(), then the element's own work
//   end of the pass: report_all()
//   a report: the copy's result -> on_report(element, to_right, code) -> on_lines(next copy)
class pooled_copies {
  public:
    // Writes the lines of the copy of an element, to the right side or to the left one.
    using lines_callback = std::function<void(const element& item, bool to_right)>;
    // Reports the copy that has ended, 0 or the code of its failure.
    using report_callback = std::function<void(const element& item, bool to_right, std::uint32_t code)>;

    // Copies between the two directories of the pair on at most that many threads (at least one).
    pooled_copies(filesystem::local_directory& left, filesystem::local_directory& right, unsigned threads,
                  lines_callback on_lines, report_callback on_report);
    pooled_copies(const pooled_copies&) = delete;
    pooled_copies& operator=(const pooled_copies&) = delete;

    // Starts the element's copy when one file copied to one side, small and not a folder, is its whole
    // work (the caller has checked that it backs nothing up); false leaves the element to the pass.
    bool start(const element& item);
    // Reports the oldest copies as far as they have ended.
    void report_ended();
    // Waits for every copy started and reports it.
    void report_all();

  private:
    struct copy {
        const element* item;
        bool to_right;
    };

    void report_oldest();

    filesystem::local_directory& left_;
    filesystem::local_directory& right_;
    std::size_t most_ahead_;
    lines_callback on_lines_;
    report_callback on_report_;
    filesystem::copy_queue queue_;
    std::deque<copy> copies_;  // started and not yet reported, in the list's order
};

}  // namespace bv::sync
