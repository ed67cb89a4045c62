#include "sync/module_pooled_copies.hpp"

#include <utility>

#include "sync/filesystem/local_directory.hpp"

namespace bv::sync {

namespace {

// The copies made on the threads: those of small files, whose time goes to the calls around the data
// rather than to the data, and which leave each thread's buffer mostly untouched.
constexpr std::int64_t pooled_copy_size = 1024 * 1024;
// Copies started ahead of the oldest one that has not been reported, per thread: what an abort waits for.
constexpr std::size_t copies_ahead_per_thread = 8;

}  // namespace

pooled_copies::pooled_copies(filesystem::local_directory& left, filesystem::local_directory& right,
                             unsigned threads, lines_callback on_lines, report_callback on_report)
    : left_(left),
      right_(right),
      most_ahead_(copies_ahead_per_thread * threads),
      on_lines_(std::move(on_lines)),
      on_report_(std::move(on_report)),
      queue_(threads) {}

bool pooled_copies::start(const element& item) {
    const int direction = item.action & (element::copy_left_to_right | element::copy_right_to_left);
    if (direction != element::copy_left_to_right && direction != element::copy_right_to_left)
        return false;
    const bool to_right = direction == element::copy_left_to_right;
    const int replaced_side = to_right ? element::remove_right : element::remove_left;
    if ((item.action & (element::remove_left | element::remove_right) & ~replaced_side) != 0 ||
        (to_right ? item.left : item.right).size > pooled_copy_size)
        return false;
    filesystem::local_directory& source = to_right ? left_ : right_;
    filesystem::local_directory& target = to_right ? right_ : left_;
    if (source.is_directory(item.relative_path))
        return false;
    if (copies_.size() >= most_ahead_)
        report_oldest();
    copies_.push_back({&item, to_right});
    // Rule 1: with nothing before it left to report, the copy's lines are due now.
    if (copies_.size() == 1)
        on_lines_(item, to_right);
    target.start_copy(
        queue_, source, item.relative_path,
        (item.action & replaced_side) ? filesystem::copy_mode::replacement : filesystem::copy_mode::new_entry,
        (to_right ? item.right : item.left).version());
    return true;
}

void pooled_copies::report_ended() {
    while (!copies_.empty() && queue_.oldest_done())
        report_oldest();
}

void pooled_copies::report_all() {
    while (!copies_.empty())
        report_oldest();
}

void pooled_copies::report_oldest() {
    const copy oldest = copies_.front();
    copies_.pop_front();
    const filesystem::error_code code = queue_.take_oldest();
    on_report_(*oldest.item, oldest.to_right, code);
    // Rule 1: the next copy's lines follow the report of the one before it.
    if (!copies_.empty())
        on_lines_(*copies_.front().item, copies_.front().to_right);
}

}  // namespace bv::sync
