/*
 * Runs the environment, path, command and lock helpers against the real process and file system.
 * Commands leave their results in files under TMPDIR, which the tests read back, and the lock
 * shows as a file under XDG_RUNTIME_DIR. Environment variables and signal handling are shared by
 * the whole program, so HOME and the SIGPIPE handler are put back after use.
 */
#include "core/system.hpp"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace bv::core {
namespace {

namespace fs = boost::filesystem;

// A missing file gives an empty string, the same as an empty file.
std::string read_file(const fs::path& path) {
    std::ifstream in(path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(environment, home_path_prefers_homedrive_and_homepath_then_home) {
    ::setenv("HOMEDRIVE", "C:", 1);
    ::setenv("HOMEPATH", "\\Users\\ann", 1);
    EXPECT_EQ(home_path(), "C:\\Users\\ann");
    ::unsetenv("HOMEDRIVE");
    // The path counts without a drive too; HOME is reached only when both are unset.
    EXPECT_EQ(home_path(), "\\Users\\ann");
    ::unsetenv("HOMEPATH");
    EXPECT_EQ(home_path(), get_env("HOME"));
    // Saved before HOME is removed, so that later tests find it again.
    const std::string home = get_env("HOME");
    ::unsetenv("HOME");
    EXPECT_FALSE(home_path().empty());  // the account's home
    ::setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(get_env("ZARN_SURELY_UNSET"), "");
}

TEST(environment, the_data_folder_and_its_levels_lie_in_the_home_folder) {
    EXPECT_EQ(data_folder(), home_path() + "/.brevan.zarn.2.0");
    EXPECT_EQ(data_folder({"work", "projects"}), home_path() + "/.brevan.zarn.2.0/work/projects");
}

TEST(module_path, is_this_test_program) {
    EXPECT_EQ(fs::path(module_path()).filename().string(), "core_tests");
}

TEST(run_command, waits_for_the_user_command_line_through_the_shell) {
    const fs::path out = fs::path(get_env("TMPDIR")) / "run_command.txt";
    // The sleep makes a call that fails to wait visible, as the file would not be there yet.
    // printf adds no line break, so the text compares exactly.
    run_command("sleep 0.2; printf '%s' \"done here\" > '" + out.string() + "'", true);
    EXPECT_EQ(read_file(out), "done here");
}

TEST(run_command, does_not_wait_without_the_flag_and_leaves_no_zombie) {
    const fs::path out = fs::path(get_env("TMPDIR")) / "later.txt";
    const auto start = std::chrono::steady_clock::now();
    run_command("sleep 1; echo late 2>/dev/null > '" + out.string() + "'", false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_FALSE(fs::exists(out));
    // With no children waitpid fails with -1; 0 would mean one still running, and a positive
    // number a zombie just collected.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);  // no child of ours is left to reap
}

// The program ignores SIGPIPE for its own sockets; the user's commands must not inherit that, or a
// pipeline such as "yes | head" would see write errors in place of a quiet end.
TEST(run_command, the_users_command_gets_sigpipe_back_as_the_default) {
    const fs::path out = fs::path(get_env("TMPDIR")) / "sigignore.txt";
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    run_command("grep SigIgn /proc/$$/status > '" + out.string() + "'", true);
    std::signal(SIGPIPE, previous);
    const std::string line = read_file(out);
    ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
    // The seven characters of "SigIgn:" are cut off and the rest is a hexadecimal mask. Signal n
    // has bit n - 1, so SIGPIPE, 13 on Linux, is 0x1000.
    const unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u);
}

TEST(run_command, a_command_that_cannot_start_returns_at_once) {
    run_command("/no/such/program --flag 2>/dev/null", true);
    // Far longer than a file name may be, so the shell cannot start it.
    run_command(std::string(5000, 'x') + " 2>/dev/null", true);
    SUCCEED();
}

TEST(run_command, answers_whether_the_command_started_and_a_waited_for_one_ended_with_status_zero) {
    EXPECT_TRUE(run_command("true", true));
    EXPECT_FALSE(run_command("exit 3", true));
    EXPECT_FALSE(run_command("/no/such/program 2>/dev/null", true));
    EXPECT_TRUE(run_command("exit 3", false));  // not waited for: it started
}

TEST(named_mutex, second_holder_sees_it_exists_until_the_first_is_gone) {
    {
        named_mutex first("Global\\bv_zarn");
        EXPECT_FALSE(first.already_exists());
        // A second object in the same process counts as a second holder.
        named_mutex second("Global\\bv_zarn");
        EXPECT_TRUE(second.already_exists());
        // The "Global\" prefix is not part of the file name.
        EXPECT_TRUE(fs::exists(fs::path(get_env("XDG_RUNTIME_DIR")) / "bv_zarn.lock"));
    }
    named_mutex again("Global\\bv_zarn");
    EXPECT_FALSE(again.already_exists());
}

}  // namespace
}  // namespace bv::core
