// The built zarn-due as systemd runs it for a job's condition: its exit status for today.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "core/due_date.hpp"

namespace bv::e2e {
namespace {

// Answers the exit status, or -1 when the program is not set or did not exit normally. std::system
// gives an encoded wait status, so it has to be taken apart first. The shell splits the arguments.
int zarn_due(const std::string& arguments) {
    const char* binary = std::getenv("ZARN_DUE_BINARY");
    EXPECT_NE(binary, nullptr) << "run through ctest";
    if (!binary)
        return -1;
    const int status = std::system(("'" + std::string(binary) + "' " + arguments).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(zarn_due, today_and_tomorrow_and_what_it_cannot_read) {
    // Read once, so both dates derive from the same moment.
    const core::time_value now = core::current_time();
    const std::string today = core::date_text(core::local_date(now));
    const std::string tomorrow = core::date_text(core::local_date(now + 24 * 3600));
    // The start date itself is due, whatever the interval.
    EXPECT_EQ(zarn_due("days 2 " + today), 0);
    EXPECT_EQ(zarn_due("weeks 3 " + today), 0);
    // A start still ahead is not due, which is status 1.
    EXPECT_EQ(zarn_due("days 2 " + tomorrow), 1);
    EXPECT_EQ(zarn_due("weeks 1 " + tomorrow), 1);
    // Unreadable input gets 255, distinct from the 1 of a job that is not due.
    for (const char* unreadable :
         {"days 2 2030-13-01", "days 0 2024-01-01", "days -1 2024-01-01", "months 2 2024-01-01",
          "days 2x 2024-01-01", "days 2", "days 2 2024-01-01 x"})
        EXPECT_EQ(zarn_due(unreadable), 255) << unreadable;
}

}  // namespace
}  // namespace bv::e2e
