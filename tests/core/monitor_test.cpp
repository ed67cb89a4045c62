// The monitor's reports and console lines, dispatched by the test itself (no monitoring thread).
#include "core/filesystem/monitor.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "platform/temporary_names.hpp"
#include "tests/core/monitor_recorder.hpp"
#include "tests/support/captured_fd.hpp"
#include "tests/support/limited_kernel.hpp"
#include "tests/support/temp_folder.hpp"

namespace bv::core::filesystem {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using bv::testing::captured_fd;
using bv::testing::monitor_recorder;
using bv::testing::write_file;

// Dispatches every registered monitor's notifications until all have been quiet for a while.
void pump() {
    // The handles are gathered anew in each round, so a monitor that came or went in between is
    // taken into account.
    for (;;) {
        std::vector<int> handles;
        {
            // The lock covers only the copying; it is free again during the wait and while the
            // slots run.
            const std::lock_guard<std::mutex> hold(monitor_registry.lock);
            for (const auto& [handle, monitor] : monitor_registry.monitors)
                handles.push_back(handle);
        }
        // An empty answer means that 300 ms passed with nothing to read. Each dispatch starts a
        // new wait, so the quiet time counts from the last notification and a test pays it once
        // per pump.
        const auto ready = platform::change_notify::wait_readable(handles, 300ms);
        if (ready.empty())
            return;
        for (const int handle : ready)
            dispatch_notification(handle);
    }
}

class monitor_test : public ::testing::Test {
  protected:
    // root is taken from folder, which must therefore stay declared before it. a.txt exists before
    // any monitor does, so its creation is not reported.
    monitor_test() : root(folder.path().string()) { write_file(folder.path() / "a.txt"); }
    bv::testing::temp_folder folder;
    std::string root;
};

TEST_F(monitor_test, each_change_prints_its_line_and_raises_its_signal) {
    std::unique_ptr<monitor> m(create_monitor("project", root, true));
    monitor_recorder seen(*m);
    m->start();
    captured_fd console(STDOUT_FILENO);
    fs::create_directory(folder.path() / "sub");
    // Dispatching after each change keeps the reports in a known order. Here it also lets the
    // monitor take in the new folder before sub/x.txt is written into it.
    pump();
    fs::rename(folder.path() / "a.txt", folder.path() / "c.txt");
    pump();
    write_file(folder.path() / "sub/x.txt", "1");
    pump();
    fs::remove(folder.path() / "sub/x.txt");
    pump();
    // Writing a new file with content gives one added and two modified reports, while the rename
    // gives a single one that holds both names.
    EXPECT_EQ(seen.seen(),
              (std::vector<std::string>{"added:sub", "renamed:a.txt>c.txt", "added:sub/x.txt",
                                        "modified:sub/x.txt", "modified:sub/x.txt", "removed:sub/x.txt"}));
    const std::string prefix = root + ": ";
    // The single rename signal has three console lines: the old name, the new name, and a joined
    // line that lacks the folder prefix.
    EXPECT_EQ(console.text(),
              prefix + "sub [file was added to the directory]\n" + prefix +
                  "a.txt [file was renamed - Old name]\n" + prefix + "c.txt [file was renamed - New name]\n" +
                  "a.txt [file was renamed to]c.txt\n" + prefix +
                  "sub/x.txt [file was added to the directory]\n" + prefix +
                  "sub/x.txt [file was modified]\n" + prefix + "sub/x.txt [file was modified]\n" + prefix +
                  "sub/x.txt [file was removed from the directory]\n");
}

TEST_F(monitor_test, nothing_is_reported_before_start_or_while_paused) {
    std::unique_ptr<monitor> m(create_monitor("project", root, true));
    monitor_recorder seen(*m);
    EXPECT_FALSE(m->is_active());
    // Written before the start, this file must stay unreported even after the monitor runs; the
    // list at the end does not contain it.
    write_file(folder.path() / "before.txt");
    pump();
    m->start();
    EXPECT_TRUE(m->is_active());
    m->pause();
    EXPECT_FALSE(m->is_active());
    write_file(folder.path() / "paused.txt");
    fs::create_directory(folder.path() / "paused");
    // Takes in the changes while the monitor is still paused. They are dropped and not saved up
    // for resume, as the final list has only after.txt.
    pump();
    EXPECT_TRUE(seen.seen().empty());
    m->resume();
    // The folder made while paused is watched all the same.
    write_file(folder.path() / "paused/after.txt");
    pump();
    EXPECT_EQ(seen.seen(), (std::vector<std::string>{"added:paused/after.txt", "modified:paused/after.txt",
                                                     "modified:paused/after.txt"}));
}

TEST_F(monitor_test, without_recursion_subfolders_are_not_watched) {
    fs::create_directory(folder.path() / "sub");
    std::unique_ptr<monitor> m(create_monitor("project", root, false));
    monitor_recorder seen(*m);
    m->start();
    // Written before top.txt, so a report about it would have arrived by the time the pump
    // returns.
    write_file(folder.path() / "sub/x.txt");
    write_file(folder.path() / "top.txt");
    pump();
    EXPECT_EQ(seen.seen(),
              (std::vector<std::string>{"added:top.txt", "modified:top.txt", "modified:top.txt"}));
}

TEST_F(monitor_test, a_failing_slot_writes_a_fault_line_and_the_monitor_goes_on) {
    std::unique_ptr<monitor> m(create_monitor("project", root, true));
    bool fail = true;
    // Connected before the recorder, so its exception ends the signal call before the recorder's
    // slot is reached.
    m->added.connect([&](const std::string&) {
        if (fail)
            throw std::runtime_error("slot failed");
    });
    monitor_recorder seen(*m);
    m->start();
    {
        captured_fd errors(STDERR_FILENO);
        write_file(folder.path() / "b.txt");
        pump();
        // One line in all: the modified reports for b.txt have no failing slot and go through.
        EXPECT_EQ(errors.text(), "Monitor Fault: " + root + "\n");
    }
    fail = false;
    write_file(folder.path() / "later.txt");
    pump();
    // pump has already dispatched everything on this thread, so a limit of zero is enough.
    EXPECT_TRUE(seen.wait_for("added:later.txt", 0s));
}

// A copy or a save first writes under the program's hidden name and then gives the file its real one.
TEST_F(monitor_test, the_programs_own_hidden_names_are_never_reported_and_a_rename_from_one_is_a_change) {
    fs::create_directory(folder.path() / "sub");
    std::unique_ptr<monitor> m(create_monitor("project", root, true));
    monitor_recorder seen(*m);
    m->start();
    captured_fd console(STDOUT_FILENO);
    // One hidden name lies in a subfolder and one at the top, so the names must be recognised at
    // either depth.
    const auto copy = folder.path() / "sub" / platform::copy_temporary_name(0x0123456789abcdefULL);
    const auto save = folder.path() / platform::save_temporary_name(0x89abcdefU);
    write_file(copy, "copied");
    write_file(save, "saved");
    pump();
    fs::rename(copy, folder.path() / "sub/real.txt");
    pump();
    fs::rename(save, folder.path() / "a.txt");  // over an existing file, as an editor saves
    pump();
    // The reverse direction: for an observer the real file disappears, so this must be reported as
    // a removal and not as a rename.
    fs::rename(folder.path() / "sub/real.txt", copy);
    pump();
    fs::remove(copy);
    pump();
    // Of the two writes, three renames and one removal, just the renames show. Arriving from a
    // hidden name is a modification, whether or not the target existed before, and leaving for one
    // is a removal.
    EXPECT_EQ(seen.seen(),
              (std::vector<std::string>{"modified:sub/real.txt", "modified:a.txt", "removed:sub/real.txt"}));
    // The rename to the hidden name prints the old-name line and then the removal; the hidden name
    // itself appears nowhere.
    EXPECT_EQ(console.text(), root + ": sub/real.txt [file was modified]\n" + root +
                                  ": a.txt [file was modified]\n" + root +
                                  ": sub/real.txt [file was renamed - Old name]\n" + root +
                                  ": sub/real.txt [file was removed from the directory]\n");
}

TEST_F(monitor_test, a_folder_that_cannot_be_watched_gives_a_silent_monitor) {
    // One path does not exist and the other is a file. In both cases create_monitor and start must
    // still work, and the change beside the path must not be reported.
    for (const auto& path : {folder.path() / "missing", folder.path() / "a.txt"}) {
        std::unique_ptr<monitor> m(create_monitor("project", path.string(), true));
        monitor_recorder seen(*m);
        m->start();
        write_file(folder.path() / "b.txt");
        pump();
        EXPECT_TRUE(seen.seen().empty());
    }
}

TEST_F(monitor_test, the_watch_limit_gives_one_fault_line_and_the_top_folder_is_still_watched) {
    fs::create_directories(folder.path() / "sub/deeper");
    // The root, sub and sub/deeper would need three watches, but the limit is 1. The test expects
    // the top folder to get it.
    bv::testing::limited_kernel system(1);
    // Set up before the monitor is built, so that a fault line from its constructor is caught as
    // well as one from start.
    captured_fd errors(STDERR_FILENO);
    // Built directly, and not through create_monitor, in order to pass in the limited kernel. That
    // is declared earlier and so outlives the monitor.
    win32_monitor m("project", root, true, system);
    monitor_recorder seen(m);
    m.start();
    // A further folder that cannot be watched either; it must not add a second fault line.
    fs::create_directory(folder.path() / "other");
    write_file(folder.path() / "top.txt");
    pump();
    EXPECT_EQ(errors.text(), "Monitor Fault: " + root + "\n");
    EXPECT_TRUE(seen.wait_for("added:top.txt", 0s));
}

}  // namespace
}  // namespace bv::core::filesystem
