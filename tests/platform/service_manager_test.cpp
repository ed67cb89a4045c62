// The real seam to the user's service manager, through the stand-in systemctl that every test finds
// first on PATH: the argument vectors it gets and the status it answers.
#include "platform/service_manager.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_folder.hpp"

namespace bv::platform {
namespace {

TEST(systemctl_manager, asks_systemctl_user_and_answers_its_status) {
    const char* log = std::getenv("ZARN_SYSTEMCTL_LOG");
    ASSERT_NE(log, nullptr) << "run through ctest (tests/run_isolated.sh)";
    systemctl_manager manager;
    EXPECT_EQ(manager.daemon_reload(), 1);
    EXPECT_EQ(manager.enable_now("zarn-a\\x20b.timer"), 1);
    EXPECT_EQ(manager.disable_now("zarn-a\\x20b.timer"), 1);
    EXPECT_EQ(bv::testing::read_file(log),
              "--user daemon-reload\n--user enable --now zarn-a\\x20b.timer\n"
              "--user disable --now zarn-a\\x20b.timer\n");
}

TEST(systemctl_manager, answers_minus_one_when_systemctl_cannot_start) {
    const bv::testing::temp_folder empty;
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", empty.path().c_str(), 1);
    const int status = systemctl_manager().daemon_reload();
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(status, -1);
}

}  // namespace
}  // namespace bv::platform
