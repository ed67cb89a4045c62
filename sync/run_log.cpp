#include "sync/run_log.hpp"

#include <fstream>

#include "core/time.hpp"

namespace bv::sync {

void run_log_buffer::start() {
    const std::string header = std::string(46, '-') + "\nLog started at: " + core::now_text() + "\n\n\n\n";
    std::lock_guard guard(lock_);
    text_ = header;
}

void run_log_buffer::clear() {
    std::lock_guard guard(lock_);
    text_.clear();
}

void run_log_buffer::append(const std::string& text) {
    std::lock_guard guard(lock_);
    text_ += text;
}

void run_log_buffer::append_stats(const stats::object& stats) {
    append("\n------------- Statistics -------------\n" + stats::write_text(stats) + "\n" +
           std::string(38, '-') + "\n");
}

void run_log_buffer::close() {
    append("\n\nLog closed at: " + core::now_text() + "\n" + std::string(38, '-') + "\n\n");
}

std::string run_log_buffer::text() const {
    std::lock_guard guard(lock_);
    return text_;
}

bool run_log_buffer::empty() const {
    std::lock_guard guard(lock_);
    return text_.empty();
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

bool write_log_file(const std::string& path, const std::string& text, bool replace) {
    std::ofstream file(path, std::ios::binary | (replace ? std::ios::trunc : std::ios::app));
    if (!file)
        return false;
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    return !file.fail();
}

}  // namespace bv::sync
