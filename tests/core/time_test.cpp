/*
 * Checks time formatting and the form of backup stamps; the expected texts hold only where local
 * time equals UTC.
 */
#include "core/time.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bv::core {
namespace {

TEST(time_text, formats_local_time_beyond_2038) {
    EXPECT_EQ(format_time("%Y.%m.%d %H.%M", 0), "1970.01.01 00.00");
    // Beyond 2147483647, the largest signed 32-bit time.
    EXPECT_EQ(format_time("%Y.%m.%d %H.%M", 4102444800), "2100.01.01 00.00");
    // A result that is too long comes back empty, not cut short.
    EXPECT_EQ(format_time(std::string(2000, 'x'), 0), "");
    EXPECT_FALSE(now_text().empty());
}

TEST(backup_stamp, names_a_run_by_its_minute_and_is_recognised_by_its_form) {
    EXPECT_EQ(backup_stamp(4102444800), "2100.01.01 00.00");
    EXPECT_TRUE(is_backup_stamp(backup_stamp(current_time())));
    // Only digits and separators are checked, so month 00 passes.
    for (const char* name : {"2024.01.31 17.05", "0000.00.00 00.00"})
        EXPECT_TRUE(is_backup_stamp(name)) << name;
    for (const char* name : {"", "2024.01.31 17.5", "2024.01.31 17.05 ", "2024-01-31 17.05",
                             "2024.01.31_17.05", "20x4.01.31 17.05", "P"})
        EXPECT_FALSE(is_backup_stamp(name)) << name;
}

}  // namespace
}  // namespace bv::core
