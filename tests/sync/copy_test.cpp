/*
 * Runs local_directory copies between two real folders and checks the results on disk. The
 * directories work through fake_files, which counts reads, injects failures and calls hooks in the
 * middle of a copy, and through a snapshot object that can redirect reads. Failures arrive as
 * thrown error codes, which copy_between turns into return values. After a failed copy the tests
 * also check that the target folder holds nothing new.
 */
#include "sync/filesystem/copy.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/fake_files.hpp"
#include "platform/fake_libvss.hpp"
#include "sync/filesystem/local_directory.hpp"
#include "tests/platform/files_fixture.hpp"

namespace bv::sync::filesystem {
namespace {

// Copies between the folders "left" and "right" of a temporary folder.
class copy_test : public bv::testing::folder_fixture {
  protected:
    // The folders are made first and connected afterwards. The body runs once the members below
    // are built, so both directories are ready for connect.
    copy_test() {
        folder("left");
        folder("right");
        left.connect({path("left"), "", ""});
        right.connect({path("right"), "", ""});
    }

    // The error code that copying the relative path throws, 0 when it succeeds.
    static error_code copy_between(directory& target, const directory& source, const std::string& relative) {
        // Only a thrown error_code is turned into a result; another exception leaves this function
        // and fails the test.
        try {
            target.copy_from(source, relative);
        } catch (error_code code) {
            return code;
        }
        return 0;
    }
    error_code copy(const std::string& relative) { return copy_between(right, left, relative); }

    struct timespec modified(const std::string& relative) const {
        // Zeroed first, so that a failed stat gives the time 0 and not leftover memory.
        struct stat info {};
        ::stat(path(relative).c_str(), &info);
        return info.st_mtim;
    }

    // The order of these members matters: the directories are built from fake and shadow, and
    // shadow from library, so those must come first and be destroyed last.
    platform::fake_files fake;
    platform::libvss::fake_library library;
    vss shadow{library};
    local_directory left{fake, shadow};
    local_directory right{fake, shadow};
};

TEST_F(copy_test, copies_data_and_the_last_write_time_and_clears_read_only) {
    // The end of the source is found by a read that returns nothing, which adds one read to those
    // that carry data. 100 bytes take 2 reads, a full buffer takes 2 as well, and one byte more
    // takes 3.
    const struct {
        const char* name;
        std::size_t size;
        int reads;
    } cases[] = {
        {"empty", 0, 1},
        {"small", 100, 2},
        {"exact", copy_buffer_size, 2},
        {"longer", copy_buffer_size + 1, 3},
    };
    for (const auto& c : cases) {
        std::string data(c.size, '\0');
        // i * 7 alone repeats every 256 bytes, which would make all 4096-byte blocks equal. The
        // second term shifts each block by one: byte 0 is 0 and byte 4096 is 1, so swapped
        // neighbouring blocks show up.
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>(i * 7 + i / 4096);
        write(std::string("left/") + c.name, data);
        // UTIME_OMIT leaves the access time alone. The odd nanoseconds show whether the copy keeps
        // the full precision of the write time.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1300000000, 987654321}};
        ::utimensat(AT_FDCWD, path(std::string("left/") + c.name).c_str(), times, 0);
        set_read_only(std::string("left/") + c.name);
        // The counter runs on across the cases, so it is reset just before the copy.
        fake.reads = 0;

        EXPECT_EQ(copy(c.name), 0u) << c.name;
        EXPECT_EQ(fake.reads, c.reads) << c.name;
        EXPECT_TRUE(read(std::string("right/") + c.name) == data) << c.name;
        EXPECT_EQ(modified(std::string("right/") + c.name).tv_sec, 1300000000) << c.name;
        EXPECT_EQ(modified(std::string("right/") + c.name).tv_nsec, 987654321) << c.name;
        // The source loses its read-only mark too, not just the copy.
        EXPECT_FALSE(read_only(std::string("left/") + c.name)) << c.name;
        EXPECT_FALSE(read_only(std::string("right/") + c.name)) << c.name;
    }
}

TEST_F(copy_test, an_existing_target_is_never_overwritten) {
    write("left/f.txt", "new");
    write("right/f.txt", "old");
    set_read_only("left/f.txt");
    set_read_only("right/f.txt");
    EXPECT_EQ(copy("f.txt"), static_cast<error_code>(EEXIST));
    EXPECT_EQ(read("left/f.txt"), "new");
    EXPECT_EQ(read("right/f.txt"), "old");
    // Both marks are still set: the refusal must come before the step that clears them.
    EXPECT_TRUE(read_only("left/f.txt"));
    EXPECT_TRUE(read_only("right/f.txt"));
    EXPECT_EQ(names("right"), std::vector<std::string>{"f.txt"});
}

TEST_F(copy_test, a_missing_source_or_target_folder_throws_its_code) {
    EXPECT_EQ(copy("missing.txt"), static_cast<error_code>(ENOENT));
    // The folder "sub" exists on the left only. copy_from does not create it on the right and
    // fails; backup_from, tested further down, does.
    write("left/sub/f.txt", "x");
    EXPECT_EQ(copy("sub/f.txt"), static_cast<error_code>(ENOENT));
    folder("left/folder");
    EXPECT_EQ(copy("folder"), static_cast<error_code>(EISDIR));
    EXPECT_TRUE(names("right").empty());
}

TEST_F(copy_test, a_failed_step_throws_its_code_and_leaves_no_file_behind) {
    // Longer than one buffer, so that the copy is already under way when the read failure strikes
    // after copy_buffer_size bytes.
    const std::string data(copy_buffer_size + 1000, 'x');
    write("left/big", data);
    const struct {
        const char* step;
        platform::fake_files::failure read;
        platform::fake_files::failure write;
        int publish;
        int expected;
    } cases[] = {
        {"read after 4 MiB", {copy_buffer_size, EIO}, {}, 0, EIO},
        {"disk full", {}, {1024 * 1024, ENOSPC}, 0, ENOSPC},
        {"final link refused", {}, {}, EPERM, EPERM},
    };
    // Also where the file system has no unnamed files and the data goes to a hidden name first.
    platform::fake_files named(platform::system_files_with_named_temporaries());
    // A second pair over the same two folders, so the checks on "left" and "right" hold for both
    // layers.
    local_directory named_left{named, shadow};
    local_directory named_right{named, shadow};
    named_left.connect({path("left"), "", ""});
    named_right.connect({path("right"), "", ""});
    const struct {
        platform::fake_files& files;
        local_directory& source;
        local_directory& target;
    } layers[] = {{fake, left, right}, {named, named_left, named_right}};
    for (const auto& layer : layers) {
        for (const auto& c : cases) {
            // All three settings are assigned for every case: the empty ones switch off the
            // failure of the case before.
            layer.files.read_failure = c.read;
            layer.files.write_failure = c.write;
            layer.files.publish_error = c.publish;
            EXPECT_EQ(copy_between(layer.target, layer.source, "big"), static_cast<error_code>(c.expected))
                << c.step;
            EXPECT_TRUE(names("right").empty()) << c.step;
            EXPECT_EQ(read("left/big"), data) << c.step;
        }
    }
}

// What was read of a file being written may be no version that ever existed: it must not count as a copy.
TEST_F(copy_test, a_source_that_changes_during_its_copy_is_not_published) {
    const struct {
        const char* change;
        std::function<void()> during;
    } cases[] = {
        {"grown", [&] { std::ofstream(path("left/f"), std::ios::app) << "more"; }},
        {"rewritten in place, time put back",
         [&] {
             // Taken before the write, since the write moves it. Once it is put back, size and
             // write time look untouched; the status change time still differs, as utimensat
             // cannot set it.
             const struct timespec before = modified("left/f");
             // Opening for input and output does not truncate, so only the first byte changes and
             // the length stays.
             std::fstream(path("left/f"), std::ios::in | std::ios::out | std::ios::binary) << "Y";
             const struct timespec times[2] = {{0, UTIME_OMIT}, before};
             ::utimensat(AT_FDCWD, path("left/f").c_str(), times, 0);
         }},
    };
    for (const auto& c : cases) {
        write("left/f", std::string(copy_buffer_size + 10, 'x'));
        // Limits the change to the first read. Without it the "grown" case would append after
        // every read and the copy might never reach an end.
        bool changed = false;
        fake.after_read = [&](std::size_t) {
            if (!changed)
                c.during();
            changed = true;
        };
        EXPECT_EQ(copy("f"), static_cast<error_code>(source_changed_error)) << c.change;
        EXPECT_TRUE(names("right").empty()) << c.change;
        // The hook refers to variables of this round, so it is removed before they go; the second
        // copy then sees a quiet source and succeeds.
        fake.after_read = nullptr;
        EXPECT_EQ(copy("f"), 0u) << c.change;
        EXPECT_EQ(read("right/f"), read("left/f")) << c.change;
        // copy_from refuses an existing target, so the file must go before the next case.
        std::filesystem::remove(path("right/f"));
    }
}

TEST_F(copy_test, a_source_that_is_no_regular_file_fails_without_blocking) {
    // Opening a FIFO for reading normally waits for a writer, and there is none here: a plain open
    // would hang the test.
    ASSERT_EQ(::mkfifo(path("left/fifo").c_str(), 0644), 0);
    EXPECT_EQ(copy("fifo"), static_cast<error_code>(EINVAL));
    std::filesystem::create_symlink(path("left/fifo"), path("left/link"));
    // ELOOP and not EINVAL: the link itself is refused and the FIFO behind it is not reached.
    EXPECT_EQ(copy("link"), static_cast<error_code>(ELOOP));
    EXPECT_TRUE(names("right").empty());
}

// A folder of either side swapped for a link after the listing: the copy neither reads nor writes
// through it.
TEST_F(copy_test, a_copy_never_goes_through_a_link_below_a_base) {
    write("outside/f.txt", "outside");
    std::filesystem::create_directory_symlink(path("outside"), path("left/in"));
    std::filesystem::create_directory_symlink(path("outside"), path("right/out"));
    // Here "out" is a real folder on the left and a link on the right, so this case tests the
    // target side, while "in" tests the source side.
    write("left/out/f.txt", "left");
    EXPECT_EQ(copy("in/f.txt"), static_cast<error_code>(ELOOP));
    EXPECT_EQ(copy("out/f.txt"), static_cast<error_code>(ELOOP));
    try {
        right.replace_from(left, "out/f.txt");
        ADD_FAILURE() << "replaced through a link";
    } catch (error_code code) {
        EXPECT_EQ(code, static_cast<error_code>(ELOOP));
    }
    EXPECT_EQ(names("outside"), std::vector<std::string>{"f.txt"});
    EXPECT_EQ(read("outside/f.txt"), "outside");
}

TEST_F(copy_test, a_replacement_that_fails_keeps_the_old_file_whole) {
    write("left/f", std::string(copy_buffer_size + 10, 'n'));
    write("right/f", "old contents");
    // The read-only mark does not stop a replacement: the second attempt below succeeds.
    set_read_only("right/f");
    fake.write_failure = {1000, ENOSPC};
    try {
        right.replace_from(left, "f");
        ADD_FAILURE() << "the copy went through";
    } catch (error_code code) {
        EXPECT_EQ(code, static_cast<error_code>(ENOSPC));
    }
    EXPECT_EQ(read("right/f"), "old contents");
    EXPECT_EQ(names("right"), std::vector<std::string>{"f"});
    fake.write_failure = {};
    right.replace_from(left, "f");
    EXPECT_EQ(read("right/f"), read("left/f"));
    EXPECT_EQ(names("right"), std::vector<std::string>{"f"});
}

TEST_F(copy_test, backup_from_creates_the_parent_folders_first) {
    write("left/a/b/c.txt", "c");
    right.backup_from(left, "a/b/c.txt");
    EXPECT_EQ(read("right/a/b/c.txt"), "c");
    write("left/top.txt", "t");
    right.backup_from(left, "top.txt");
    EXPECT_EQ(read("right/top.txt"), "t");
}

TEST_F(copy_test, reads_through_the_snapshot_while_one_is_active) {
    write("left/f.txt", "live");
    // The snapshot path is this prefix followed by the absolute live path, which is where the next
    // line puts the "frozen" file.
    library.snapshot_prefix = path("snapshot");
    write("snapshot" + path("left/f.txt"), "frozen");
    shadow.prepare({"/"});
    ASSERT_TRUE(shadow.active());
    EXPECT_EQ(copy("f.txt"), 0u);
    EXPECT_EQ(read("right/f.txt"), "frozen");
}

TEST_F(copy_test, a_copy_killed_halfway_leaves_no_file_under_the_target_name) {
    write("left/big", std::string(4 * copy_buffer_size, 'k'));
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set after the fork, so only the child's copy of the object has the hook.
        fake.before_write = [&](std::size_t written) {
            if (written >= 2 * copy_buffer_size) {
                const char halfway = 'h';
                [[maybe_unused]] auto ignored = ::write(pipe_fds[1], &halfway, 1);
                // pause returns after a handled signal; the loop keeps the child stopped in
                // mid-copy until it is killed.
                for (;;)
                    ::pause();
            }
        };
        // Comes back only when the halfway point was never reached. _exit then ends the child
        // without running the destructors or the remaining tests of its parent.
        copy("big");
        ::_exit(0);
    }
    // Only the child holds the writing end: a child that ends early ends the wait instead of hanging it.
    ::close(pipe_fds[1]);
    char signal_byte = 0;
    // Waits for the child's byte, giving 1, or for the closed pipe, giving 0.
    const auto got = ::read(pipe_fds[0], &signal_byte, 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipe_fds[0]);
    // Checked only after the kill and the wait, so a failed assertion leaves no child behind.
    ASSERT_EQ(got, 1) << "the copy ended before its middle";
    EXPECT_TRUE(WIFSIGNALED(status));
    // SIGKILL cannot be caught, so no cleanup ran in the child: the half-written data must never
    // have had a name in the folder.
    EXPECT_FALSE(present("right/big"));
    EXPECT_TRUE(names("right").empty());
}

}  // namespace
}  // namespace bv::sync::filesystem
