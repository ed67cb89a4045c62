/*
 * Runs local_directory on a real folder tree and checks its listings, its single-entry operations
 * and the text it prints. GoogleTest builds a new fixture for each test, so the tree, the fake
 * file layer and dir start afresh every time. A test first plants errors in the fake layer by full
 * path, then calls dir, and then compares the resulting tree, the disk or the captured output.
 * Listings are flattened into sets of relative paths, because the order in which the system
 * enumerates a folder is not fixed. The second fixture adds a bound connection for tests of
 * operations on single paths.
 */
#include "sync/filesystem/directory.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "platform/fake_files.hpp"
#include "sync/filesystem/local_directory.hpp"
#include "tests/platform/files_fixture.hpp"

namespace bv::sync::filesystem {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// Every entry of a tree by relative path, folders marked with a trailing '/'.
std::set<std::string> paths_of(const folder_tree& tree) {
    // Relative paths count from the base at every depth, so the names found below a folder are
    // merged as they are, without a prefix.
    std::set<std::string> result;
    for (const auto& node : tree) {
        result.insert(node.value.relative_path + (node.value.is_folder ? "/" : ""));
        for (const auto& below : paths_of(node.children))
            result.insert(below);
    }
    return result;
}

// Holds the sample tree that the expected sets spell out: nine entries below base, of which four
// are folders. Changing an entry here means changing those sets too.
class directory_test : public bv::testing::folder_fixture {
  protected:
    directory_test() {
        // Every file of the tree holds a single byte, which the size checks further down rely on.
        write("base/a/b.txt", "b");
        write("base/a/c.tmp", "c");
        write("base/a/deep/d.txt", "d");
        write("base/top.txt", "t");
        write("base/skip/s.txt", "s");
        folder("base/empty");
    }

    void connect(directory& dir, const std::string& relative = "base") {
        dir.connect({path(relative), "", ""});
    }

    // Declared before dir, which is constructed with a reference to it: members are built in this
    // order and destroyed in reverse, so the fake outlives its user.
    platform::fake_files fake;
    local_directory dir{fake};
};

TEST_F(directory_test, connect_binds_an_existing_base_quietly) {
    CaptureStdout();
    connect(dir);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(dir.connected.path, path("base"));
}

// The first attempt to open the base fails and is printed, then the question receives the full
// path. On yes, both missing levels, new and new/deeper, are created and the connection is bound.
TEST_F(directory_test, a_missing_base_is_created_when_the_question_answers_yes) {
    std::string asked;
    dir.missing_folder_query = [&](const std::string& base) {
        asked = base;
        return true;
    };
    CaptureStdout();
    connect(dir, "new/deeper");
    EXPECT_EQ(GetCapturedStdout(), "Connect Error: No such file or directory\n");
    EXPECT_EQ(asked, path("new/deeper"));
    EXPECT_TRUE(std::filesystem::is_directory(path("new/deeper")));
    EXPECT_EQ(dir.connected.path, path("new/deeper"));
}

// Goes through the ways in which connect gives up. The connection must stay unbound after all four
// attempts, which the last check confirms.
TEST_F(directory_test, connect_failures_throw_bad_connection_with_their_texts) {
    const auto message_of = [&](const std::string& relative) -> std::string {
        CaptureStdout();
        try {
            connect(dir, relative);
        } catch (const bad_connection& e) {
            // GoogleTest allows one stdout capture at a time, so it must be ended on this path as
            // well, or the next call of message_of would abort the test program.
            GetCapturedStdout();
            return e.message();
        }
        GetCapturedStdout();
        return "connected";
    };
    EXPECT_EQ(message_of("missing"), "Path does not exist!");  // the default question answers no

    // The question's listener puts a file where the parent folder should be created.
    dir.missing_folder_query = [&](const std::string&) {
        // The file appears only once the question is asked. Had it been there from the start,
        // opening blocked/new would fail with "Not a directory", which connect accepts without
        // throwing, as the next test shows.
        write("blocked", "file");
        return true;
    };
    EXPECT_EQ(message_of("blocked/new"), "Error creating path!");

    fake.open_folder_errors[path("base")] = EACCES;
    EXPECT_EQ(message_of("base"), "Path cannot be read!");
    EXPECT_EQ(message_of("base/top.txt"), "Path cannot be read!");
    EXPECT_EQ(dir.connected.path, "");
}

// Here connect prints the error but does not throw, so the failure surfaces in the listing. One
// capture spans both calls, hence the two messages in the expected text.
TEST_F(directory_test, a_base_below_a_file_is_bound_and_its_listing_is_marked_failed) {
    CaptureStdout();
    connect(dir, "base/top.txt/x");
    folder_tree tree;
    dir.list(tree);
    EXPECT_EQ(GetCapturedStdout(), "Connect Error: Not a directory\nError: Not a directoryPath is: " +
                                       path("base/top.txt/x") + "\n");
    EXPECT_TRUE(tree.empty());
    EXPECT_TRUE(tree.enumeration_failed);
}

TEST_F(directory_test, list_gives_the_top_level_and_list_recursive_the_whole_tree) {
    // The two links and the fifo are there to be left out: neither the expected sets nor the
    // counts of the callbacks include them.
    std::filesystem::create_symlink(path("base/a"), path("base/link"));
    std::filesystem::create_symlink(path("base/top.txt"), path("base/file_link"));
    ASSERT_EQ(::mkfifo(path("base/fifo").c_str(), 0644), 0);
    int files = 0, folders = 0;
    dir.file_found = [&] { ++files; };
    dir.folder_found = [&] { ++folders; };
    connect(dir);

    folder_tree top;
    dir.list(top);
    EXPECT_EQ(paths_of(top), (std::set<std::string>{"a/", "empty/", "skip/", "top.txt"}));
    // The counters are read before list_recursive runs, since that call reports its entries
    // through the same callbacks and would raise them.
    EXPECT_EQ(files, 1);
    EXPECT_EQ(folders, 3);
    EXPECT_FALSE(top.enumeration_failed);
    const auto top_file = top.find_name("top.txt");
    ASSERT_NE(top_file, top.end());
    EXPECT_EQ(top_file->value.full_path, path("base/top.txt"));
    EXPECT_FALSE(top_file->value.is_folder);
    EXPECT_FALSE(top_file->value.matched);
    // The file holds one byte, yet size and time are 0: the listing leaves these two fields
    // unfilled and keeps what it read in the separate listed member.
    EXPECT_EQ(top_file->value.size, 0);
    EXPECT_EQ(top_file->value.time, 0);
    EXPECT_TRUE(top.find_name("a")->children.empty());

    folder_tree all;
    dir.list_recursive(all);
    EXPECT_EQ(paths_of(all), (std::set<std::string>{"a/", "a/b.txt", "a/c.tmp", "a/deep/", "a/deep/d.txt",
                                                    "empty/", "skip/", "skip/s.txt", "top.txt"}));
    const auto deep = all.find_path("a/deep/d.txt");
    ASSERT_TRUE(deep.found());
    EXPECT_EQ(deep.position->value.name, "d.txt");
    EXPECT_EQ(deep.position->value.full_path, path("base/a/deep/d.txt"));
    // The level of a search result is the very tree object that holds the found node, not a copy,
    // so the addresses are compared.
    EXPECT_EQ(deep.level, &all.find_name("a")->children.find_name("deep")->children);
}

TEST_F(directory_test, relative_paths_do_not_depend_on_a_trailing_separator_of_the_base) {
    // With the extra separator, the paths must still come out as a/b.txt and base/a/b.txt, with no
    // leading or doubled slash.
    dir.connect({path("base") + "/", "", ""});
    folder_tree tree;
    dir.list_recursive(tree);
    const auto found = tree.find_path("a/b.txt");
    ASSERT_TRUE(found.found());
    EXPECT_EQ(found.position->value.relative_path, "a/b.txt");
    EXPECT_EQ(found.position->value.full_path, path("base/a/b.txt"));
}

// A colon separates masks, and case matters: "*.TXT" with "A" finds nothing. In the second row
// skip/s.txt fits "*.txt" but is missing because its folder was rejected. In the third row the
// include mask "a" is tested at each depth, so a/deep drops out as well.
TEST_F(directory_test, filters_apply_to_leaf_names_and_a_rejected_folder_is_not_entered) {
    const struct {
        const char* include_files;
        const char* include_folders;
        const char* exclude_files;
        const char* exclude_folders;
        std::set<std::string> expected;
    } cases[] = {
        {"",
         "",
         "*.tmp",
         "",
         {"a/", "a/b.txt", "a/deep/", "a/deep/d.txt", "empty/", "skip/", "skip/s.txt", "top.txt"}},
        {"*.txt", "", "", "skip:deep", {"a/", "a/b.txt", "empty/", "top.txt"}},
        {"", "a", "", "", {"a/", "a/b.txt", "a/c.tmp", "top.txt"}},
        {"*.TXT", "A", "", "", {}},
        {"",
         "",
         "",
         "",
         {"a/", "a/b.txt", "a/c.tmp", "a/deep/", "a/deep/d.txt", "empty/", "skip/", "skip/s.txt", "top.txt"}},
    };
    connect(dir);
    for (const auto& c : cases) {
        // The same dir serves every row, so this call has to replace the masks of the row before:
        // a/c.tmp, excluded in the first row, is listed again in the last.
        dir.set_filters(c.include_files, c.include_folders, c.exclude_files, c.exclude_folders);
        folder_tree tree;
        dir.list_recursive(tree);
        EXPECT_EQ(paths_of(tree), c.expected) << c.include_files << " " << c.include_folders << " "
                                              << c.exclude_files << " " << c.exclude_folders;
    }
}

// The query is asked once an entry, including whatever lies below it, has been dealt with. The
// first file gets a no, the second a yes, and each of the three outer levels then asks again and
// stops, which makes five questions.
TEST_F(directory_test, the_abort_query_stops_the_listing_after_the_current_entry_at_every_depth) {
    // One folder per level, so that the order of the enumeration does not matter.
    write("chain/x/y/z/f1", "1");
    write("chain/x/y/z/f2", "2");
    write("chain/x/y/z/f3", "3");
    connect(dir, "chain");
    int asked = 0;
    bool answered_true = false;
    bool listed_after_abort = false;
    dir.set_abort_query([&] {
        // False for the first question and true from the second on, so the levels above also get a
        // yes when they ask.
        answered_true = ++asked >= 2;
        return answered_true;
    });
    // Both callbacks share this check: an entry reported after the query has said yes turns the
    // flag on for good.
    dir.file_found = dir.folder_found = [&] { listed_after_abort = listed_after_abort || answered_true; };
    folder_tree tree;
    dir.list_recursive(tree);
    EXPECT_FALSE(listed_after_abort);
    // x, y, z and two files; then z's level stops and y's, x's and the base's each ask once more.
    EXPECT_EQ(paths_of(tree).size(), 5u);
    EXPECT_EQ(asked, 5);
    // Stopping on request is not an error, so the tree does not carry the failure mark.
    EXPECT_FALSE(tree.enumeration_failed);
}

TEST_F(directory_test, a_folder_that_cannot_be_listed_is_marked_and_traced) {
    fake.open_folder_errors[path("base/a")] = EACCES;
    // The pair means how many entries are delivered before the error comes: here none, so skip
    // looks empty and only its mark tells it from the folder empty.
    fake.listing_errors[path("base/skip")] = {0, EIO};
    connect(dir);
    CaptureStdout();
    folder_tree tree;
    dir.list_recursive(tree);
    EXPECT_EQ(GetCapturedStdout(), "Error: Permission deniedPath is: " + path("base/a") + "\n");
    // The mark belongs to the level that could not be read. The base itself was enumerated to its
    // end, and its other entries are listed as usual.
    EXPECT_FALSE(tree.enumeration_failed);
    EXPECT_TRUE(tree.find_name("a")->children.enumeration_failed);
    EXPECT_TRUE(tree.find_name("skip")->children.enumeration_failed);
    EXPECT_FALSE(tree.find_name("empty")->children.enumeration_failed);
    EXPECT_EQ(paths_of(tree), (std::set<std::string>{"a/", "empty/", "skip/", "top.txt"}));

    // Now one entry is delivered before the error. It stays in the tree, so a marked level may be
    // partly filled and must not be taken as complete.
    fake.listing_errors[path("base")] = {1, EIO};
    folder_tree cut;
    dir.list(cut);
    EXPECT_TRUE(cut.enumeration_failed);
    EXPECT_EQ(cut.size(), 1u);
}

TEST_F(directory_test, the_listing_leaves_out_the_programs_own_temporary_names) {
    write("base/.zarn-copy-4242-0123456789abcdef", "leftover of a killed copy");
    write("base/a/.zarn-save-17-89abcdef", "leftover of a killed save");
    // Shares its beginning with a temporary name but lacks the number and the hexadecimal part, so
    // the prefix alone must not hide a file.
    write("base/.zarn-copy-mine", "a user's file");
    connect(dir);
    folder_tree tree;
    dir.list_recursive(tree);
    EXPECT_EQ(paths_of(tree),
              (std::set<std::string>{".zarn-copy-mine", "a/", "a/b.txt", "a/c.tmp", "a/deep/", "a/deep/d.txt",
                                     "empty/", "skip/", "skip/s.txt", "top.txt"}));
}

// The single-entry operations, which report nothing and never throw.
class directory_operations_test : public directory_test {
  protected:
    // The base class constructor has already written the tree at this point, so the connection
    // finds an existing folder and asks no question.
    directory_operations_test() { connect(dir); }
};

// Note the two kinds of argument: exists and is_directory take a path relative to the base, while
// the time and size calls take a full path. A folder and a missing path give the same time and
// size, so those answers cannot tell whether an entry exists.
TEST_F(directory_operations_test, tests_times_and_sizes) {
    EXPECT_TRUE(dir.exists("top.txt"));
    EXPECT_TRUE(dir.exists("a"));
    EXPECT_FALSE(dir.exists("nothing"));
    EXPECT_TRUE(dir.is_directory("a"));
    EXPECT_FALSE(dir.is_directory("top.txt"));
    EXPECT_FALSE(dir.is_directory("nothing"));
    std::filesystem::create_directory_symlink(path("base/a"), path("base/link"));
    EXPECT_FALSE(dir.is_directory("link"));

    dir.set_time(path("base/top.txt"), 1234567890);
    EXPECT_EQ(dir.get_time(path("base/top.txt")), 1234567890);
    EXPECT_EQ(dir.get_time(path("base/a")), -11644473600);
    EXPECT_EQ(dir.get_time(path("base/nothing")), -11644473600);
    EXPECT_EQ(dir.get_size(path("base/top.txt")), 1);
    EXPECT_EQ(dir.get_size(path("base/a")), 0);
    EXPECT_EQ(dir.get_size(path("base/nothing")), 0);
    EXPECT_EQ(dir.full_path("a/b.txt"), path("base/a/b.txt"));
    EXPECT_EQ(dir.leaf(path("base/a/b.txt")), "b.txt");
}

// The analysis takes times and sizes from the listing: they must be what get_time and get_size answer,
// while the entry's own fields stay 0.
TEST_F(directory_operations_test, the_listing_keeps_the_time_and_size_that_get_time_and_get_size_answer) {
    dir.set_time(path("base/top.txt"), 1234567890);
    write("base/a/empty.txt", "");
    // Makes reading the status fail for this entry during the listing. The entry must still
    // appear, with its values marked as read.
    fake.listed_status_errors[path("base/a/b.txt")] = EIO;
    folder_tree tree;
    dir.list_recursive(tree);
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> listed;
    // A std::function rather than a plain lambda, because the body calls itself by name to descend
    // into the children.
    const std::function<void(const folder_tree&)> gather = [&](const folder_tree& level) {
        for (const auto& node : level) {
            EXPECT_TRUE(node.value.listed.read) << node.value.relative_path;
            EXPECT_EQ(node.value.time, 0);
            EXPECT_EQ(node.value.size, 0);
            listed[node.value.relative_path] = {node.value.listed.time, node.value.listed.size};
            gather(node.children);
        }
    };
    gather(tree);
    for (const auto& [relative, read] : listed) {
        // Checked separately below: its listed values are those of a missing entry, although the
        // file is still on disk.
        if (relative == "a/b.txt")
            continue;
        EXPECT_EQ(read.first, dir.get_time(path("base/" + relative))) << relative;
        EXPECT_EQ(read.second, dir.get_size(path("base/" + relative))) << relative;
    }
    EXPECT_EQ(listed.at("top.txt"), std::make_pair(std::int64_t{1234567890}, std::int64_t{1}));
    EXPECT_EQ(listed.at("a"), std::make_pair(std::int64_t{-11644473600}, std::int64_t{0}));
    EXPECT_EQ(listed.at("a/empty.txt").second, 0);
    // An entry whose status cannot be read answers as a missing one.
    EXPECT_EQ(listed.at("a/b.txt"), std::make_pair(std::int64_t{-11644473600}, std::int64_t{0}));
}

// Only files and folders are entries of a pair, as in the listing.
TEST_F(directory_operations_test, a_link_fifo_or_socket_counts_as_absent) {
    std::filesystem::create_directory_symlink(path("base/a"), path("base/folder_link"));
    std::filesystem::create_symlink(path("base/top.txt"), path("base/file_link"));
    ASSERT_EQ(::mkfifo(path("base/fifo").c_str(), 0644), 0);
    // The last path names an ordinary file that is reachable as a/b.txt, but it counts as absent
    // because the way to it leads through a link.
    for (const char* other : {"folder_link", "file_link", "fifo", "folder_link/b.txt"}) {
        platform::file_status status;
        EXPECT_NE(dir.status(other, status), 0) << other;
        EXPECT_FALSE(dir.exists(other)) << other;
        EXPECT_FALSE(dir.is_directory(other)) << other;
    }
    platform::file_status status;
    EXPECT_EQ(dir.status("a/b.txt", status), 0);
    EXPECT_EQ(status.kind, platform::entry_kind::file);
}

// A folder swapped for a link to an outside folder after the listing: every operation by full or
// relative path stops at the link.
TEST_F(directory_operations_test, nothing_below_a_link_in_the_base_is_touched) {
    write("outside/b.txt", "outside");
    write("outside/deep/d.txt", "outside");
    // Both remove and rename clear this flag on a file they handle, so finding it still set at the
    // end shows that neither reached the outside file.
    set_read_only("outside/b.txt");
    // The swap happens after connect has bound the base, so the check has to be made by each
    // operation and not just once at the start.
    std::filesystem::remove_all(path("base/a"));
    std::filesystem::create_directory_symlink(path("outside"), path("base/a"));

    EXPECT_NE(dir.remove(path("base/a/b.txt")), 0u);
    dir.remove_relative("a/b.txt");
    CaptureStdout();
    dir.remove_tree(path("base/a/deep"));
    GetCapturedStdout();
    dir.create_path(path("base/a/new/level"));
    dir.create_relative("a/other");
    dir.set_time(path("base/a/b.txt"), 1000);
    dir.rename({"a/b.txt", "moved.txt"});
    EXPECT_EQ(dir.get_time(path("base/a/b.txt")), -11644473600);
    EXPECT_EQ(dir.get_size(path("base/a/b.txt")), 0);
    EXPECT_EQ(names("outside"), (std::vector<std::string>{"b.txt", "deep"}));
    EXPECT_EQ(read("outside/b.txt"), "outside");
    EXPECT_TRUE(read_only("outside/b.txt"));
    EXPECT_EQ(read("outside/deep/d.txt"), "outside");
    struct stat info;
    // Looks at the outside file directly, without dir, to see that set_time did not reach it
    // through the link.
    ASSERT_EQ(::stat(path("outside/b.txt").c_str(), &info), 0);
    EXPECT_NE(info.st_mtim.tv_sec, 1000);
    EXPECT_FALSE(present("base/moved.txt"));

    folder_tree below;
    CaptureStdout();
    dir.list_subtree("a", below);
    EXPECT_EQ(GetCapturedStdout(),
              "Error: Too many levels of symbolic linksPath is: " + path("base/a") + "\n");
    // The result is empty and marked as failed, so that a caller can tell it from a folder without
    // entries.
    EXPECT_TRUE(below.empty());
    EXPECT_TRUE(below.enumeration_failed);
}

TEST_F(directory_operations_test, rename_clears_read_only_and_never_replaces) {
    set_read_only("base/top.txt");
    dir.rename({"top.txt", "moved.txt"});
    EXPECT_EQ(read("base/moved.txt"), "t");
    EXPECT_FALSE(present("base/top.txt"));
    EXPECT_FALSE(read_only("base/moved.txt"));

    // The target exists by now, so nothing moves: both files keep their contents, "t" and "b".
    dir.rename({"a/b.txt", "moved.txt"});
    EXPECT_EQ(read("base/moved.txt"), "t");
    EXPECT_EQ(read("base/a/b.txt"), "b");
}

TEST_F(directory_operations_test, remove_takes_files_read_only_ones_too_and_only_empty_folders) {
    set_read_only("base/top.txt");
    dir.remove(path("base/top.txt"));
    EXPECT_FALSE(present("base/top.txt"));
    // The folder still has contents, so the call leaves it and everything in it in place.
    dir.remove(path("base/a"));
    EXPECT_TRUE(present("base/a/b.txt"));
    dir.remove_relative("empty");
    EXPECT_FALSE(present("base/empty"));
    std::filesystem::create_directory_symlink(path("base/a"), path("base/link"));
    // Removes the link itself; the folder it points to keeps its files.
    dir.remove(path("base/link"));
    EXPECT_FALSE(present("base/link"));
    EXPECT_TRUE(present("base/a/b.txt"));
}

TEST_F(directory_operations_test, folders_are_created_level_by_level) {
    dir.create_directory(path("base/one"));
    EXPECT_TRUE(std::filesystem::is_directory(path("base/one")));
    dir.create_relative("two/three/four");
    EXPECT_TRUE(std::filesystem::is_directory(path("base/two/three/four")));
    dir.create_path(path("base/x/y/z"));
    EXPECT_TRUE(std::filesystem::is_directory(path("base/x/y/z")));
    // A file stands where a folder would be needed. The call returns without throwing and leaves
    // the file as it was.
    dir.create_path(path("base/top.txt/no"));
    EXPECT_EQ(read("base/top.txt"), "t");
}

TEST_F(directory_operations_test, remove_tree_empties_and_removes_a_folder) {
    CaptureStdout();
    dir.remove_tree(path("base/a"));
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_FALSE(present("base/a"));
}

// Unlike remove, remove_tree does not clear the read-only flag. The file d.txt therefore stays and
// keeps deep and a in place, while the other files in a are still deleted.
TEST_F(directory_operations_test, remove_tree_keeps_a_read_only_file_with_its_folders) {
    set_read_only("base/a/deep/d.txt");
    dir.remove_tree(path("base/a"));
    EXPECT_TRUE(present("base/a/deep/d.txt"));
    EXPECT_FALSE(present("base/a/b.txt"));
    EXPECT_FALSE(present("base/a/c.tmp"));
}

// A link inside the tree is deleted as an entry, so the tree can be emptied. A link given as the
// root is refused with a message, and its target is left alone.
TEST_F(directory_operations_test, remove_tree_removes_links_without_following_them) {
    write("outside/keep.txt", "k");
    std::filesystem::create_directory_symlink(path("outside"), path("base/a/link"));
    dir.remove_tree(path("base/a"));
    EXPECT_FALSE(present("base/a"));
    EXPECT_EQ(read("outside/keep.txt"), "k");

    std::filesystem::create_directory_symlink(path("outside"), path("base/tree_link"));
    CaptureStdout();
    dir.remove_tree(path("base/tree_link"));
    EXPECT_EQ(GetCapturedStdout(), "Invalid file handle. Error is: Too many levels of symbolic links\n");
    EXPECT_EQ(read("outside/keep.txt"), "k");
}

TEST_F(directory_operations_test, remove_tree_traces_a_failed_enumeration) {
    // The error comes before the first entry, so d.txt is not seen and survives. The removal
    // carries on with the rest of a, and the failure is printed once.
    fake.listing_errors[path("base/a/deep")] = {0, EIO};
    CaptureStdout();
    dir.remove_tree(path("base/a"));
    EXPECT_EQ(GetCapturedStdout(), "Dir List Error: Input/output error\n");
    EXPECT_TRUE(present("base/a/deep/d.txt"));
    EXPECT_FALSE(present("base/a/b.txt"));
}

}  // namespace
}  // namespace bv::sync::filesystem
