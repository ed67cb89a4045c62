// The quicksync run through the built program, as a timer or a launcher starts it: `zarn
// --project=FILE` with the countdown shortened, offscreen, and on a real display when the test runs
// under Xvfb (the e2e_quicksync_display test).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/time.hpp"
#include "sync/preferences.hpp"
#include "tests/e2e/zarn_fixture.hpp"
#include "tests/support/scoped_env.hpp"

namespace bv::e2e {
namespace {

// Starts the built program on a stored project without --nogui and judges the run by what it
// leaves behind: exit status, standard error, the folder trees and the saved project record. The
// fixture puts its settings into the test process's own environment, so they must be there before
// the program is started and inherits them. Each test writes its trees, stores a project, runs the
// program on that file and reads everything back. A failed run (1) must leave the project file
// byte for byte as it was, while a run that went through, wholly (0) or in part (2), records its
// time there.
constexpr std::int64_t t0 = 1700000000;

class quicksync_run : public zarn_test {
  protected:
    void SetUp() override {
        zarn_test::SetUp();
        ::setenv("ZARN_QUICKSYNC_TICK_MS", "20", 1);
        // On a real display the variable stays as it was found, so that Qt opens its window there
        // and not offscreen.
        if (!std::getenv("ZARN_QUICKSYNC_DISPLAY"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Later tests in the same process would inherit these variables, so they are taken out again.
    void TearDown() override {
        ::unsetenv("ZARN_QUICKSYNC_TICK_MS");
        ::unsetenv("QT_QPA_PLATFORM");
        zarn_test::TearDown();
    }
    static sync::project::object load(const std::string& file) {
        sync::project::object record;
        // A fatal assertion cannot be used in a function that returns a value: a record that did
        // not read whole marks the test as failed, and the caller still goes on with what was
        // read.
        EXPECT_TRUE(sync::project::load_file(file, record).whole());
        return record;
    }
};

TEST_F(quicksync_run, a_rotating_mirror_runs_its_first_pair_and_is_saved_with_the_next) {
    if (!std::getenv("ZARN_QUICKSYNC_DISPLAY"))
        GTEST_SKIP() << "runs on a display, as e2e_quicksync_display";
    const fs::path r1 = root / "R1", r2 = root / "R2";
    write_tree(left, {{"a.txt", {false, "left", t0}}});
    write_tree(r1, {{"b.txt", {false, "one", t0}}});
    write_tree(r2, {{"c.txt", {false, "two", t0}}});
    sync::project::object record;
    record.name = "Rotating";
    record.sync_type = sync::project::mirror;
    record.left_folders = {left.string()};
    record.right_folders = {r1.string(), r2.string()};
    record.folder_mode = sync::project::first_with_each;
    record.rotation = true;
    // The index picks one pair of the rotation: 0 is left with R1, 1 is left with R2. The run
    // takes pair 0 and stores 1 for the next run.
    record.rotation_index = 0;
    record.recursive = true;
    const core::application::project_store store(core::application::profile());
    store.save(record.name, record);
    const std::string file = store.path(record.name);
    // Taken before the run, so that a last_sync at or after it can only come from this run.
    // Equality is allowed, as both may fall on the same clock value.
    const std::int64_t before = core::current_time();

    const auto result = zarn({"--project=" + file});
    EXPECT_EQ(result.status, 0) << result.err;
    // On a first run no history says that a name was deleted, so Mirror copies both ways: a.txt
    // goes to R1 and b.txt comes to the left. c.txt staying in R2 alone shows that the second pair
    // was not run.
    const tree mirrored = {{"a.txt", {false, "left", t0}}, {"b.txt", {false, "one", t0}}};
    EXPECT_EQ(read_tree(left), mirrored);
    EXPECT_EQ(read_tree(r1), mirrored);
    EXPECT_EQ(read_tree(r2), (tree{{"c.txt", {false, "two", t0}}}));
    const auto saved = load(file);
    EXPECT_GE(saved.last_sync, before);
    EXPECT_EQ(saved.rotation_index, 1);
}

TEST_F(quicksync_run, a_failed_run_says_so_and_ends_with_status_1) {
    write_tree(left, {{"a.txt", {false, "left", t0}}});
    // The right side is a plain file where a folder is needed, which fails the whole run and not
    // just one entry.
    write_file(root / "plain", "P", t0);
    const std::string file =
        save_project("Plain", sync::project::mirror, {left.string()}, {(root / "plain").string()});
    // Comparing all bytes also catches a changed last_sync or rotation index, which a failed run
    // must not store.
    const std::string bytes = read_file(file);
    const auto result = zarn({"--project=" + file});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Quicksync of 'Plain' failed: "), std::string::npos) << result.err;
    EXPECT_EQ(read_file(file), bytes);
    EXPECT_EQ(read_file(root / "plain"), "P");
}

TEST_F(quicksync_run, an_entry_left_unsynchronised_ends_with_status_2_and_the_project_saved) {
    // The same name is a file on the left and a folder on the right, so neither can be copied over
    // the other.
    write_tree(left, {{"clash", {false, "left", t0}}});
    write_tree(right, {{"clash/inside.txt", {false, "right", t0}}});
    const std::string file = save_project("Clash", sync::project::mirror);
    const auto result = zarn({"--project=" + file});
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_GT(load(file).last_sync, 0);
}

TEST_F(quicksync_run, a_log_file_that_cannot_be_written_is_named_with_the_reason) {
    write_tree(left, {{"a.txt", {false, "left", t0}}});
    write_tree(right, {});
    sync::preferences::object prefs;
    prefs.log_mode = 1;
    // The log folder is itself a file, so opening a log below it fails with ENOTDIR. The pair is
    // synchronised all the same, a.txt included.
    prefs.log_folder = (left / "a.txt").string();
    core::application::preferences_store(core::application::profile()).save("globals", prefs);
    const std::string file = save_project("Logged", sync::project::mirror);
    const auto result = zarn({"--project=" + file});
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find("The log file " + prefs.log_folder + "/zarn." + core::application::profile() +
                              ".log could not be written: " + std::strerror(ENOTDIR) + "\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(read_tree(right), (tree{{"a.txt", {false, "left", t0}}}));
}

// What a timer meets on a display without a desktop: each start on a fresh Xvfb with no other
// client (no window manager, no -noreset), where an X server whose last client leaves resets and
// refuses connections for a moment. Every start opens its window and runs to its end.
TEST_F(quicksync_run, every_start_on_a_bare_display_runs_to_its_end) {
    const char* starts = std::getenv("ZARN_QUICKSYNC_BARE_STARTS");
    if (!starts)
        GTEST_SKIP() << "starts displays of its own, as e2e_quicksync_bare_display";
    write_tree(left, {{"a.txt", {false, "left", t0}}});
    write_tree(right, {});
    const std::string file = save_project("Bare", sync::project::mirror);
    const std::int64_t before = core::current_time();
    // Replaces the offscreen platform of SetUp, under which no X server would be needed. It ends
    // with the test body, before TearDown unsets the variable.
    const testing::scoped_env platform("QT_QPA_PLATFORM", "xcb");
    // Text that is no number gives 0: no start is made, and the check of the right tree below then
    // fails, as nothing was copied.
    const int count = std::atoi(starts);
    int ran = 0;
    for (int start = 1; start <= count; ++start) {
        // With -a, xvfb-run looks for a free display number, so starts do not collide with servers
        // already running.
        const auto result = testing::run_program({"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24",
                                                  std::getenv("ZARN_BINARY"), "--project=" + file});
        EXPECT_EQ(result.status, 0) << "start " << start << " of " << count << ":\n" << result.err;
        ran += result.status == 0;
    }
    EXPECT_EQ(ran, count);
    // The first start copies a.txt and the later ones find both sides equal, so the tree is the
    // same after any number of starts.
    EXPECT_EQ(read_tree(right), (tree{{"a.txt", {false, "left", t0}}}));
    EXPECT_GE(load(file).last_sync, before);
}

// What a timer meets when it fires outside a graphical session, and the main window run started there.
TEST_F(quicksync_run, without_a_display_a_run_says_so_and_touches_nothing) {
    write_tree(left, {{"a.txt", {false, "left", t0}}});
    write_tree(right, {});
    const std::string file = save_project("Dark", sync::project::mirror);
    const std::string bytes = read_file(file);
    const testing::scoped_env platform("QT_QPA_PLATFORM", "xcb");
    for (const char* display : {":9999", ""}) {
        SCOPED_TRACE(display);
        const testing::scoped_env unreachable("DISPLAY", display);
        const auto quicksync = zarn({"--project=" + file});
        EXPECT_EQ(quicksync.status, 1) << quicksync.err;
        EXPECT_NE(quicksync.err.find("Quicksync of 'Dark' failed: no display is available"),
                  std::string::npos)
            << quicksync.err;
        // Without a project the program opens its main window, which reports the missing display
        // with a status of its own.
        const auto window = zarn({});
        EXPECT_EQ(window.status, 255) << window.err;
        EXPECT_NE(window.err.find("Zarnwell cannot open its window: no display is available"),
                  std::string::npos)
            << window.err;
    }
    // Checked after all the attempts: neither kind of start may have written to the project or
    // copied a.txt.
    EXPECT_EQ(read_file(file), bytes);
    EXPECT_EQ(read_tree(right), tree{});
}

}  // namespace
}  // namespace bv::e2e
