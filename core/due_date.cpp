/*
 * Decides whether a job that repeats every few days or weeks is due on a given day. Dates become
 * plain day counts through day_number, so the intervals are simple subtractions. Text enters
 * through read_date, which lets only real dates pass, and local_date takes the same way by
 * formatting the time first.
 */
#include "core/due_date.hpp"

#include <cstdio>

namespace bv::core {

namespace {

// 2000 is a leap year, 1900 is not.
bool leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : lengths[month - 1];
}

}  // namespace

// The month is checked before days_in_month runs, because that function uses it as an array index.
bool real_date(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= days_in_month(year, month);
}

// Eras of 400 years, each of 146097 days, with March as the first
// month so that the leap day ends the year.
std::int64_t day_number(const civil_date& date) {
    // January and February count as the last months of the year before.
    const std::int64_t year = date.month <= 2 ? date.year - 1 : date.year;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t year_of_era = year - era * 400;
    const std::int64_t month_from_march = date.month > 2 ? date.month - 3 : date.month + 9;
    // Days before the month, counted from 1 March: April gives (153 + 2) / 5 = 31 and May (306 +
    // 2) / 5 = 61.
    const std::int64_t day_of_year = (153 * month_from_march + 2) / 5 + date.day - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // The last term moves the zero to 1970-01-01; earlier days are negative.
    return era * 146097 + day_of_era - 719468;
}

std::string date_text(const civil_date& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::optional<civil_date> read_date(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    // A character that is not a digit gives -1, which real_date then refuses, as year, month and
    // day all start at 1.
    const auto number = [&text](std::size_t from, std::size_t length) {
        int value = 0;
        for (std::size_t i = from; i < from + length; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const civil_date date{number(0, 4), number(5, 2), number(8, 2)};
    if (!real_date(date.year, date.month, date.day))
        return std::nullopt;
    return date;
}

civil_date local_date(time_value time) {
    return read_date(format_time("%Y-%m-%d", time)).value_or(civil_date{});
}

bool is_due(due_period period, int every, const civil_date& begin, const civil_date& day) {
    const std::int64_t first = day_number(begin);
    const std::int64_t today = day_number(day);
    // This also keeps the remainders below from dividing by zero. The first day itself is due, as
    // its distance is 0.
    if (every < 1 || today < first)
        return false;
    if (period == due_period::days)
        return (today - first) % every == 0;
    // 1970-01-01 was a Thursday: weekday 0 is Sunday.
    const std::int64_t weekday = ((first + 4) % 7 + 7) % 7;
    // Weeks are counted from the Sunday on or before the first day, so all days of a due week
    // answer true. From Thursday 1970-01-01 with every 2, Sunday 4 January gives (3 + 4) / 7 = 1,
    // not due, and Sunday 11 January gives 14 / 7 = 2, due.
    const std::int64_t weeks = (today - (first - weekday)) / 7;
    return weeks % every == 0;
}

}  // namespace bv::core
