// The due-day rule of jobs that run every N days or weeks, on civil dates.
#include "core/due_date.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace bv::core {
namespace {

TEST(due_date, days_and_weeks_across_month_and_year_ends_and_the_leap_day) {
    struct row {
        due_period period;
        int every;
        civil_date begin, day;
        bool due;
    };
    const row table[] = {
        // Across a month end: 30 January + 2, 4 ... is 1 and 3 February.
        {due_period::days, 2, {2025, 1, 30}, {2025, 2, 1}, true},
        {due_period::days, 2, {2025, 1, 30}, {2025, 2, 2}, false},
        {due_period::days, 3, {2025, 1, 31}, {2025, 2, 3}, true},
        // Across a year end.
        {due_period::days, 2, {2024, 12, 31}, {2025, 1, 2}, true},
        {due_period::days, 2, {2024, 12, 31}, {2025, 1, 1}, false},
        {due_period::days, 7, {2024, 12, 25}, {2025, 1, 1}, true},
        // 29 February counts as a day: 28 Feb + 2 is 1 March in a leap year, 2 March otherwise.
        {due_period::days, 2, {2024, 2, 28}, {2024, 3, 1}, true},
        {due_period::days, 2, {2024, 2, 28}, {2024, 2, 29}, false},
        {due_period::days, 2, {2023, 2, 28}, {2023, 3, 2}, true},
        {due_period::days, 2, {2023, 2, 28}, {2023, 3, 1}, false},
        {due_period::days, 366, {2024, 1, 1}, {2025, 1, 1}, true},
        // The begin date itself is due, the day before it never is.
        {due_period::days, 2, {2025, 3, 10}, {2025, 3, 10}, true},
        {due_period::days, 2, {2025, 3, 10}, {2025, 3, 8}, false},
        {due_period::days, 1, {2025, 3, 10}, {2025, 3, 9}, false},
        {due_period::weeks, 2, {2025, 3, 10}, {2025, 3, 9}, false},
        // Weeks run Sunday to Saturday from the one holding the begin date (Wednesday 2025-01-01).
        {due_period::weeks, 2, {2025, 1, 1}, {2025, 1, 4}, true},     // Saturday of the same week
        {due_period::weeks, 2, {2025, 1, 1}, {2025, 1, 5}, false},    // the next Sunday
        {due_period::weeks, 2, {2025, 1, 1}, {2025, 1, 11}, false},   // that week's Saturday
        {due_period::weeks, 2, {2025, 1, 1}, {2025, 1, 12}, true},    // two weeks on
        {due_period::weeks, 2, {2024, 12, 29}, {2025, 1, 12}, true},  // a week across the year end
        {due_period::weeks, 3, {2024, 2, 26}, {2024, 3, 18}, true},   // three weeks across 29 February
        {due_period::weeks, 3, {2024, 2, 26}, {2024, 3, 11}, false},
        {due_period::weeks, 1, {2025, 1, 1}, {2025, 1, 8}, true},
    };
    for (const row& r : table)
        EXPECT_EQ(is_due(r.period, r.every, r.begin, r.day), r.due)
            << (r.period == due_period::days ? "days " : "weeks ") << r.every << " " << date_text(r.begin)
            << " on " << date_text(r.day);
}

TEST(due_date, dates_read_only_in_their_one_form_and_only_when_real) {
    EXPECT_EQ(read_date("2024-02-29"), (civil_date{2024, 2, 29}));
    for (const char* text : {"2023-02-29", "2030-13-01", "2030-02-30", "2030-00-10", "2030-1-01",
                             "2030-01-01x", " 2030-01-01", "0000-01-01", "abcd-01-01", ""})
        EXPECT_FALSE(read_date(text)) << text;
    EXPECT_EQ(date_text({987, 3, 4}), "0987-03-04");
    EXPECT_EQ(day_number({1970, 1, 1}), 0);
    EXPECT_EQ(day_number({2000, 3, 1}) - day_number({2000, 2, 28}), 2);
    EXPECT_EQ(day_number({1900, 3, 1}) - day_number({1900, 2, 28}), 1);
}

// Local midnight to local midnight around the changes is 23 and 25 hours long: counting seconds
// would slip a day, counting civil dates does not.
TEST(due_date, a_daylight_saving_change_moves_no_day) {
    const char* saved = std::getenv("TZ");
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    // 2024-03-31 02:00 CET jumps to 03:00 CEST; 2024-10-27 03:00 CEST falls back to 02:00 CET.
    const civil_date begin{2024, 3, 30};
    struct row {
        time_value time;  // UTC seconds
        civil_date local;
        bool due;  // every 2 days from the begin date
    };
    const row table[] = {
        {1711839600, {2024, 3, 31}, false},   // 2024-03-30 23:00 UTC, 00:00 CET on 31 March
        {1711926000, {2024, 4, 1}, true},     // 2024-03-31 23:00 UTC, 01:00 CEST on 1 April
        {1711922400, {2024, 4, 1}, true},     // 2024-03-31 22:00 UTC, 00:00 CEST on 1 April
        {1711918800, {2024, 3, 31}, false},   // 2024-03-31 21:00 UTC, 23:00 CEST on 31 March
        {1729980000, {2024, 10, 27}, false},  // 2024-10-26 22:00 UTC, 00:00 CEST on 27 October
        {1730070000, {2024, 10, 28}, true},   // 2024-10-27 23:00 UTC, 00:00 CET on 28 October
        {1730066400, {2024, 10, 27}, false},  // 2024-10-27 22:00 UTC, 23:00 CET on 27 October
    };
    for (const row& r : table) {
        EXPECT_EQ(local_date(r.time), r.local) << r.time;
        EXPECT_EQ(is_due(due_period::days, 2, begin, local_date(r.time)), r.due) << r.time;
    }
    if (saved)
        ::setenv("TZ", saved, 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
}  // namespace bv::core
