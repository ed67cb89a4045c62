// Times as 64-bit counts of seconds since 1970-01-01 00:00 UTC, and their local-time texts.
// Callable from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace bv::core {

using time_value = std::int64_t;

time_value current_time();
// strftime rules in local time; at most 1,023 characters ("" when the text would be longer).
std::string format_time(const std::string& format, time_value time);
std::string format_now(const std::string& format);
std::string now_text();                  // "%c" of now
std::string time_text(time_value time);  // "%c" of the time

// The local-time stamp that names a backup run's folder and a log file of one run ("2024.01.31 17.05").
constexpr const char* backup_stamp_format = "%Y.%m.%d %H.%M";
std::string backup_stamp(time_value time);
// True for a name of the stamp's form, whatever its digits.
bool is_backup_stamp(const std::string& name);

}  // namespace bv::core
