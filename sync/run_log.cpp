#include "sync/run_log.hpp"

#include <algorithm>
#include <system_error>

#include "core/time.hpp"
#include "platform/write_file.hpp"

namespace bv::sync {

namespace {

constexpr std::size_t block_size = 64 * 1024;

}  // namespace

void run_log_buffer::start() {
    const std::string header = std::string(46, '-') + "\nLog started at: " + core::now_text() + "\n\n\n\n";
    // The mutex is not recursive, so append_locked is called below instead of append. Emptying and
    // header share one hold, so no other thread's text can land between them.
    std::lock_guard guard(lock_);
    blocks_.clear();
    size_ = 0;
    append_locked(header);
}

void run_log_buffer::clear() {
    std::lock_guard guard(lock_);
    blocks_.clear();
    size_ = 0;
}

void run_log_buffer::append(const std::string& text) {
    std::lock_guard guard(lock_);
    append_locked(text);
}

// Fills the last block, then opens new ones: 100,000 bytes into an empty buffer make blocks of
// 65,536 and 34,464. Empty text opens none.
void run_log_buffer::append_locked(const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        if (blocks_.empty() || blocks_.back().size() == block_size) {
            blocks_.emplace_back();
            // count below never exceeds the room left, so a block stays within this reservation
            // and is not reallocated as it fills.
            blocks_.back().reserve(block_size);
        }
        std::string& block = blocks_.back();
        const std::size_t count = std::min(block_size - block.size(), text.size() - done);
        block.append(text, done, count);
        done += count;
    }
    size_ += text.size();
}

void run_log_buffer::append_stats(const stats::object& stats) {
    // A single append call keeps another thread's text out of the middle of the block.
    append("\n------------- Statistics -------------\n" + stats::write_text(stats) + "\n" +
           std::string(38, '-') + "\n");
}

void run_log_buffer::close() {
    append("\n\nLog closed at: " + core::now_text() + "\n" + std::string(38, '-') + "\n\n");
}

std::string run_log_buffer::text() const {
    std::lock_guard guard(lock_);
    std::string whole;
    // size_ equals the sum of the block lengths, so one allocation holds the whole text.
    whole.reserve(size_);
    for (const std::string& block : blocks_)
        whole += block;
    return whole;
}

bool run_log_buffer::empty() const {
    std::lock_guard guard(lock_);
    return size_ == 0;
}

std::string log_file_path(int log_mode, const std::string& log_folder, const std::string& profile,
                          const std::string& project, core::time_value now) {
    switch (log_mode) {
        case preferences::single_file:
            return log_folder + "/zarn." + profile + ".log";
        case preferences::per_project:
            return log_folder + "/zarn." + project + "." + profile + ".log";
        case preferences::per_run:
            return log_folder + "/zarn." + project + "." + profile + "." + core::backup_stamp(now) + ".log";
        default:
            return {};
    }
}

std::string project_zidaded_log_path(const std::string& log_folder, const std::string& project,
                                     const std::string& profile) {
    return log_folder + "/zarn." + project + "." + profile + ".zidaded.log";
}

std::string profile_zidaded_log_path(const std::string& log_folder, const std::string& profile) {
    return log_folder + "/zarn." + profile + ".zidaded.log";
}

bool write_log_file(const std::string& path, const std::string& text, bool replace, std::string* error) {
    const int failure = platform::write_file(path, text, replace);
    if (failure != 0 && error)
        *error = std::system_category().message(failure);
    return failure == 0;
}

}  // namespace bv::sync
