// Civil dates and the due-day rule of the scheduled jobs that run every N days or weeks: a calendar
// expression names the days a timer fires on, and this rule lets through only the days that are a
// whole number of periods after the begin date. Dates are counted as calendar days, never as
// seconds, so a daylight-saving change or the time zone never moves a day. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/time.hpp"

namespace bv::core {

struct civil_date {
    int year = 1970;
    int month = 1;
    int day = 1;
    bool operator==(const civil_date&) const = default;
};

// A real day of the proleptic Gregorian calendar, with a year of four digits.
bool real_date(int year, int month, int day);
// Days since 1970-01-01 (negative before).
std::int64_t day_number(const civil_date& date);
// "YYYY-MM-DD", and back; the reading takes exactly that form of a real date.
std::string date_text(const civil_date& date);
std::optional<civil_date> read_date(const std::string& text);
// The local date of a time.
civil_date local_date(time_value time);

enum class due_period { days, weeks };

// Whether the day is due: on or after the begin date, and a multiple of every periods after it. For
// weeks, Sunday-to-Saturday weeks are counted from the one that holds the begin date. every >= 1.
bool is_due(due_period period, int every, const civil_date& begin, const civil_date& day);

}  // namespace bv::core
