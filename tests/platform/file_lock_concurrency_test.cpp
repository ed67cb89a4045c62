/*
 * Exercises file_lock against a competing thread and a killed process, each test on a lock file in
 * its own temporary folder. Contention is set up by handshakes, a counter raised by the waiting
 * callback in one test and a pipe byte in the other, so that the lock is known to be held before
 * the checks that depend on it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/file_lock.hpp"
#include "tests/support/eventually.hpp"
#include "tests/support/temp_folder.hpp"

namespace bv::platform {
namespace {

using namespace std::chrono_literals;

class file_lock_test : public ::testing::Test {
  protected:
    testing::temp_folder temp{"zarn-lock."};
    // Built from temp, so it must stay declared after it; the file itself does not exist until a
    // test creates it.
    std::string path = (temp.path() / "pair.zarn.lock").string();
};

TEST_F(file_lock_test, a_second_holder_waits_says_so_once_and_gets_it_when_the_first_lets_go) {
    auto first = std::make_unique<file_lock>(path, true);
    ASSERT_EQ(first->error(), 0);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    std::atomic<int> told{0};
    std::atomic<bool> held{false};
    std::thread second([&] {
        const file_lock lock(
            path, false, [&told] { ++told; }, 20ms);
        EXPECT_EQ(lock.error(), 0);
        held = true;
    });
    // The callback shows that the second holder met the lock, so held being false next means
    // blocked, not merely unstarted.
    ASSERT_TRUE(testing::eventually([&] { return told == 1; }));
    EXPECT_FALSE(held);
    first.reset();
    second.join();
    EXPECT_TRUE(held);
    EXPECT_EQ(told, 1);
}

TEST_F(file_lock_test, a_missing_file_is_made_only_when_asked) {
    // Must precede the creating call below, which would leave the file in place.
    EXPECT_EQ(file_lock(path, false).error(), ENOENT);
    EXPECT_EQ(file_lock((temp.path() / "no folder" / "pair.zarn.lock").string(), true).error(), ENOENT);
    EXPECT_EQ(file_lock(path, true).error(), 0);
}

// The kernel lets go of a killed holder's lock: the next one takes it at once, without waiting.
TEST_F(file_lock_test, a_lock_of_a_killed_process_does_not_block) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            ::_exit(1);
        const char byte = 1;
        if (::write(ready[1], &byte, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    // Blocks until the child has the lock.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    {
        const int fd = ::open(path.c_str(), O_RDWR);
        // flock belongs to the open file description, so this fresh open conflicts; LOCK_NB makes
        // it fail instead of hanging.
        EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the child holds it";
        ::close(fd);
    }
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    // Once reaped, the child has closed its descriptors, so the lock is already free below.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    bool waited = false;
    const file_lock lock(
        path, false, [&waited] { waited = true; }, 0ms);
    EXPECT_EQ(lock.error(), 0);
    EXPECT_FALSE(waited);
}

}  // namespace
}  // namespace bv::platform
