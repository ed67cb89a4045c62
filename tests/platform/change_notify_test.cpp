/*
 * Runs a real watcher over a small temporary tree, changes the tree with ordinary file calls, and
 * compares the records that come out. A test starts the watcher first, makes its change, and then
 * drains the watcher until it falls quiet, so the next drain holds only what happened later. Exact
 * lists are compared where order and number matter, as for renames and moves; elsewhere it is
 * enough that a record is among those seen. One test replaces the system calls by a kernel with a
 * low watch limit.
 */
#include "platform/change_notify.hpp"

#include "tests/support/limited_kernel.hpp"
#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace bv::platform::change_notify {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The stream is a temporary, so the file is closed by the end of the statement and its closing is
// part of the same change. An existing file is emptied first.
void write_file(const fs::path& path, const std::string& text = "x") {
    std::ofstream(path) << text;
}

// A temporary tree: "watched" with a.txt and d1/d2/deep.txt, and "outside" beside it.
class tree : public ::testing::Test {
  protected:
    // "outside/tree" is a filled folder kept ready to be moved into the watched one, to test
    // content that existed before it was watched.
    tree() : base_(folder_.path()) {
        fs::create_directories(watched() / "d1" / "d2");
        fs::create_directories(outside() / "tree" / "sub");
        write_file(watched() / "a.txt");
        write_file(watched() / "d1" / "d2" / "deep.txt");
        write_file(outside() / "tree" / "sub" / "inner.txt");
    }

    fs::path watched() const { return base_ / "watched"; }
    fs::path outside() const { return base_ / "outside"; }

    // Everything the watcher reports until it has been quiet for a while.
    static std::vector<record> drain(watcher& w) {
        // Waits up to 300 ms for something to read and stops at the first wait that brings
        // nothing. A call therefore takes at least that long, and a record that comes later falls
        // into the next call.
        std::vector<record> all;
        while (!wait_readable({w.handle()}, 300ms).empty())
            for (auto& r : w.read())
                all.push_back(std::move(r));
        return all;
    }
    // Ignores order, repeats and other records, for changes that may give more than one, such as a
    // new file that is added and then modified.
    static bool has(const std::vector<record>& records, action what, const std::string& name) {
        for (const auto& r : records)
            if (r.what == what && r.name == name)
                return true;
        return false;
    }

    // Must stay above base_, which is initialised from its path.
    testing::temp_folder folder_;
    fs::path base_;
};

TEST_F(tree, reports_changes_by_relative_name_at_any_depth) {
    watcher w(watched().string(), true);
    ASSERT_TRUE(w.start());
    struct step {
        std::function<void(const fs::path&)> change;
        action what;
        std::string name;
    };
    // The steps build on each other, so their order matters: a.txt is changed before it is
    // removed, and "later" is made and drained before a file is written in it. That file is seen
    // only if the new folder got a watch of its own.
    const std::vector<step> steps = {
        {[](const fs::path& p) { write_file(p / "b.txt"); }, action::added, "b.txt"},
        {[](const fs::path& p) { write_file(p / "a.txt", "longer"); }, action::modified, "a.txt"},
        {[](const fs::path& p) { fs::remove(p / "a.txt"); }, action::removed, "a.txt"},
        {[](const fs::path& p) { write_file(p / "d1/d2/new.txt"); }, action::added, "d1/d2/new.txt"},
        {[](const fs::path& p) { write_file(p / "d1/d2/deep.txt", "more"); }, action::modified,
         "d1/d2/deep.txt"},
        {[](const fs::path& p) { fs::remove(p / "d1/d2/deep.txt"); }, action::removed, "d1/d2/deep.txt"},
        {[](const fs::path& p) { fs::create_directory(p / "later"); }, action::added, "later"},
        {[](const fs::path& p) { write_file(p / "later/in.txt"); }, action::added, "later/in.txt"},
        {[](const fs::path& p) { write_file(p / "later/in.txt", "2"); }, action::modified, "later/in.txt"},
    };
    for (const auto& s : steps) {
        s.change(watched());
        EXPECT_TRUE(has(drain(w), s.what, s.name)) << s.name;
    }
}

TEST_F(tree, a_rename_is_an_adjacent_pair_and_moves_the_watches_of_a_folder) {
    watcher w(watched().string(), true);
    ASSERT_TRUE(w.start());
    fs::rename(watched() / "a.txt", watched() / "c.txt");
    EXPECT_EQ(drain(w),
              (std::vector<record>{{action::renamed_old, "a.txt"}, {action::renamed_new, "c.txt"}}));

    fs::rename(watched() / "d1/d2/deep.txt", watched() / "d1/d2/moved.txt");
    EXPECT_EQ(drain(w), (std::vector<record>{{action::renamed_old, "d1/d2/deep.txt"},
                                             {action::renamed_new, "d1/d2/moved.txt"}}));

    // A renamed folder gives one pair for itself and no records for what is in it. The write that
    // follows is two levels down, so it shows that the watch on d2 now reports under e1 as well.
    fs::rename(watched() / "d1", watched() / "e1");
    EXPECT_EQ(drain(w), (std::vector<record>{{action::renamed_old, "d1"}, {action::renamed_new, "e1"}}));
    write_file(watched() / "e1/d2/after.txt");
    EXPECT_TRUE(has(drain(w), action::added, "e1/d2/after.txt"));
}

TEST_F(tree, moves_across_the_tree_border_are_removals_and_additions) {
    watcher w(watched().string(), true);
    ASSERT_TRUE(w.start());
    fs::rename(watched() / "a.txt", outside() / "a.txt");
    EXPECT_EQ(drain(w), (std::vector<record>{{action::removed, "a.txt"}}));

    // One record for the folder stands for its whole content. Its watches must go too, or the
    // write to its new place would still be reported under the old name.
    fs::rename(watched() / "d1", outside() / "d1");
    EXPECT_EQ(drain(w), (std::vector<record>{{action::removed, "d1"}}));
    write_file(outside() / "d1/d2/gone.txt");
    EXPECT_TRUE(drain(w).empty()) << "a folder moved out is no longer watched";

    // A folder moved in is reported with all it holds, parents before children, because the kernel
    // tells only of the folder itself. The later write shows that "sub" is watched as well.
    fs::rename(outside() / "tree", watched() / "tree");
    EXPECT_EQ(drain(w), (std::vector<record>{{action::added, "tree"},
                                             {action::added, "tree/sub"},
                                             {action::added, "tree/sub/inner.txt"}}));
    write_file(watched() / "tree/sub/inner.txt", "changed");
    EXPECT_TRUE(has(drain(w), action::modified, "tree/sub/inner.txt"));
}

TEST_F(tree, a_file_still_being_written_is_reported_again_when_closed) {
    watcher w(watched().string(), true);
    ASSERT_TRUE(w.start());
    {
        // The stream stays open over both drains, which use up the records of the two writes. What
        // the last drain finds can then come only from the closing at the end of the block.
        std::ofstream out(watched() / "growing.txt");
        out << "first" << std::flush;
        drain(w);
        out << "second" << std::flush;
        drain(w);
    }
    EXPECT_TRUE(has(drain(w), action::modified, "growing.txt"));
}

// A file opened with O_TMPFILE has no name in the folder until linkat gives it one, through its
// entry in /proc/self/fd. Not each file system supports this, hence the skip.
TEST_F(tree, an_unnamed_file_is_reported_only_under_the_name_it_is_linked_to) {
    watcher w(watched().string(), true);
    ASSERT_TRUE(w.start());
    const int fd = ::open(watched().c_str(), O_TMPFILE | O_WRONLY, 0644);
    if (fd < 0)
        GTEST_SKIP() << "the file system has no unnamed files";
    ASSERT_EQ(::write(fd, "data", 4), 4);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    ASSERT_EQ(
        ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, (watched() / "linked.txt").c_str(), AT_SYMLINK_FOLLOW), 0);
    ::close(fd);
    const auto seen = drain(w);
    EXPECT_TRUE(has(seen, action::added, "linked.txt"));
    // The kernel gives such a file an inner name that begins with '#'; no record may carry it.
    for (const auto& r : seen)
        EXPECT_NE(r.name[0], '#') << r.name;
}

// Changes are made on both sides of the border: in an old subfolder, in a new one, and at the top.
// The new folder itself is reported, but a name with a slash would mean that something below the
// top was watched.
TEST_F(tree, without_recursion_only_the_top_folder_is_watched) {
    watcher w(watched().string(), false);
    ASSERT_TRUE(w.start());
    write_file(watched() / "d1/d2/deep.txt", "changed");
    fs::create_directory(watched() / "new");
    write_file(watched() / "new/x.txt");
    write_file(watched() / "top.txt");
    const auto seen = drain(w);
    EXPECT_TRUE(has(seen, action::added, "new"));
    EXPECT_TRUE(has(seen, action::added, "top.txt"));
    for (const auto& r : seen)
        EXPECT_EQ(r.name.find('/'), std::string::npos) << r.name;
}

// The second path exists but is a file. In both cases start() fails and read() still returns at
// once with nothing, so a caller may go on using the watcher.
TEST_F(tree, a_missing_folder_or_a_file_gives_a_watcher_that_never_reports) {
    for (const auto& path : {base_ / "missing", watched() / "a.txt"}) {
        watcher w(path.string(), true);
        EXPECT_FALSE(w.start());
        EXPECT_TRUE(w.read().empty());
    }
}

TEST_F(tree, the_watch_limit_is_reported_once_and_the_watched_part_goes_on) {
    testing::limited_kernel system(2);  // the root and d1
    watcher w(watched().string(), true, system);
    // The third folder, d2, gets no watch, yet the start succeeds with the two that fit.
    ASSERT_TRUE(w.start());
    // Taking the fault clears it. The folder "more" made below would need a further watch and is
    // refused one, but the fault is not raised a second time.
    EXPECT_TRUE(w.take_limit_fault());
    EXPECT_FALSE(w.take_limit_fault());
    fs::create_directory(watched() / "more");
    write_file(watched() / "d1/x.txt");
    const auto seen = drain(w);
    EXPECT_TRUE(has(seen, action::added, "more"));
    EXPECT_TRUE(has(seen, action::added, "d1/x.txt"));
    EXPECT_FALSE(w.take_limit_fault());
}

}  // namespace
}  // namespace bv::platform::change_notify
