// The run log of a synchronisation: the text that the engine gathers from the log channels during a
// run, closed by time stamps and written to the log files. Appends are safe from any thread (the
// channels call them on the writing thread); the engine's thread reads, starts and closes it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/time.hpp"
#include "sync/preferences.hpp"
#include "sync/stats.hpp"

namespace bv::sync {

class run_log_buffer {
  public:
    run_log_buffer() = default;
    run_log_buffer(const run_log_buffer&) = delete;
    run_log_buffer& operator=(const run_log_buffer&) = delete;

    // Empties the text and writes the opening lines: dashes, "Log started at: " and the "%c" time.
    void start();
    void clear();
    void append(const std::string& text);
    // The statistics block of one folder pair between its two separator lines.
    void append_stats(const stats::object& stats);
    // "Log closed at: ", the "%c" time and a line of dashes.
    void close();

    std::string text() const;
    bool empty() const;

  private:
    void append_locked(const std::string& text);

    mutable std::mutex lock_;
    // The text in blocks of a fixed size: a long run grows by one block at a time, never by copying the
    // whole text into a buffer twice its size.
    std::vector<std::string> blocks_;
    std::size_t size_ = 0;
};

// The log file that the preferences' log mode names, "" for none: mode 1 the profile's file, 2 the
// project's, 3 one file per run named with the given time (core::backup_stamp); mode 3 replaces a file
// of the same name, the others append.
std::string log_file_path(int log_mode, const std::string& log_folder, const std::string& profile,
                          const std::string& project, core::time_value now);
inline bool log_file_replaced(int log_mode) {
    return log_mode == preferences::per_run;
}

// The project's and the profile's real-time log files, in the order they are written.
std::string project_zidaded_log_path(const std::string& log_folder, const std::string& project,
                                     const std::string& profile);
std::string profile_zidaded_log_path(const std::string& log_folder, const std::string& profile);

// Writes the text as it is (line feeds stay line feeds); a file that cannot be opened is skipped.
// Answers whether the whole text was written; when not, error (if given) gets the system's text.
bool write_log_file(const std::string& path, const std::string& text, bool replace,
                    std::string* error = nullptr);

}  // namespace bv::sync
