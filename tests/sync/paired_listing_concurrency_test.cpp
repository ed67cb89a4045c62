#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake_files.hpp"
#include "sync/filesystem/local_directory.hpp"
#include "tests/platform/files_fixture.hpp"

namespace bv::sync::filesystem {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// A tree in its order: each entry with its kind and listed status, each failed level marked.
void describe(const folder_tree& level, std::string& out) {
    if (level.enumeration_failed)
        out += "  (not read whole)\n";
    for (const auto& node : level) {
        out += node.value.relative_path + (node.value.is_folder ? "/ " : " ") + node.value.full_path + " " +
               std::to_string(node.value.listed.time) + " " + std::to_string(node.value.listed.size) + "\n";
        describe(node.children, out);
    }
}

struct listing_run {
    std::string left_tree;
    std::string right_tree;
    std::string events;  // found callbacks and abort queries of both sides, in the order they came
    std::string output;  // the traces on the standard output
};

class paired_listing : public bv::testing::folder_fixture {
  protected:
    paired_listing() {
        for (const std::string side : {"left", "right"}) {
            write(side + "/top.txt", side);
            write(side + "/a/b.txt", "b");
            write(side + "/a/deep/d.txt", "dd");
            write(side + "/a/deep/e.txt", "eee");
            write(side + "/x/y/z.txt", "z");
            folder(side + "/empty");
            folder(side + "/shut/inner");
            for (int i = 0; i < 6; ++i)
                write(side + "/cut/f" + std::to_string(i), std::string(i, 'c'));
        }
        write("right/only/r.txt", "r");
        // Folders that cannot be opened, or whose listing fails after some entries, on both sides.
        fake.open_folder_errors[path("left/shut")] = EACCES;
        fake.open_folder_errors[path("right/shut/inner")] = EIO;
        fake.listing_errors[path("left/cut")] = {2, EIO};
        fake.listing_errors[path("right/cut")] = {3, EIO};
        fake.listing_errors[path("right/x/y")] = {0, EIO};
    }

    // Lists both sides one after the other or through list_with. The abort query, shared by both
    // sides, answers true from its abort_at-th asking on (never for 0). A callback on another thread
    // than the caller's shows among the events.
    listing_run run(bool together, int abort_at, bool recursive = true) {
        listing_run result;
        local_directory left(fake);
        local_directory right(fake);
        int asked = 0;
        for (auto [side, name] : {std::pair{&left, "L"}, std::pair{&right, "R"}}) {
            const std::string tag = name;
            const auto caller = std::this_thread::get_id();
            const auto where = [caller] {
                return std::this_thread::get_id() == caller ? "" : " on another thread";
            };
            side->file_found = [&result, tag, where] { result.events += tag + " file" + where() + "\n"; };
            side->folder_found = [&result, tag, where] { result.events += tag + " folder" + where() + "\n"; };
            side->set_abort_query([&result, &asked, abort_at, tag, where] {
                ++asked;
                result.events += tag + " asked " + std::to_string(asked) + where() + "\n";
                return abort_at > 0 && asked >= abort_at;
            });
            side->connect({path(tag == "L" ? "left" : "right"), "", ""});
            if (prepare)
                prepare(*side);
        }
        folder_tree left_tree;
        folder_tree right_tree;
        CaptureStdout();
        if (together) {
            left.list_with(right, left_tree, right_tree, recursive);
        } else if (recursive) {
            left.list_recursive(left_tree);
            right.list_recursive(right_tree);
        } else {
            left.list(left_tree);
            right.list(right_tree);
        }
        result.output = GetCapturedStdout();
        describe(left_tree, result.left_tree);
        describe(right_tree, result.right_tree);
        return result;
    }

    void expect_alike(int abort_at, bool recursive = true) {
        const listing_run alone = run(false, abort_at, recursive);
        const listing_run together = run(true, abort_at, recursive);
        EXPECT_EQ(together.left_tree, alone.left_tree) << "abort at " << abort_at;
        EXPECT_EQ(together.right_tree, alone.right_tree) << "abort at " << abort_at;
        EXPECT_EQ(together.events, alone.events) << "abort at " << abort_at;
        EXPECT_EQ(together.output, alone.output) << "abort at " << abort_at;
    }

    platform::fake_files fake;
    // Applied to both sides after they connect.
    std::function<void(local_directory&)> prepare;
};

TEST_F(paired_listing, gives_the_trees_order_reports_and_traces_of_the_sequential_listing) {
    const listing_run alone = run(false, 0);
    // The fixture's failures show in the sequential listing itself.
    EXPECT_NE(alone.output.find(path("left/shut")), std::string::npos);
    EXPECT_NE(alone.output.find(path("right/shut/inner")), std::string::npos);
    EXPECT_NE(alone.right_tree.find("(not read whole)"), std::string::npos);
    EXPECT_NE(alone.right_tree.find("only/r.txt"), std::string::npos);
    expect_alike(0);
    expect_alike(0, false);
}

// Every query of either side in turn is the first to answer true: on the left, while the right is
// still being read, and at every depth of the right.
TEST_F(paired_listing, an_abort_at_any_query_ends_both_trees_where_the_sequential_listing_ends_them) {
    const listing_run whole = run(false, 0);
    int queries = 0;
    for (std::size_t at = whole.events.find("asked"); at != std::string::npos;
         at = whole.events.find("asked", at + 1))
        ++queries;
    ASSERT_GT(queries, 30);
    for (int abort_at = 1; abort_at <= queries + 1; ++abort_at)
        expect_alike(abort_at);
    expect_alike(3, false);
}

// Several levels deep and wide, with a folder larger than a batch of entries, names that the listing
// leaves out (a copy's leftover, a link, names the filters exclude) and failing folders at every depth.
class pooled_listing : public paired_listing {
  protected:
    pooled_listing() {
        for (const std::string side : {"left", "right"}) {
            grow(side + "/w", 3);
            for (int i = 0; i < 300; ++i)
                write(side + "/wide/n" + std::to_string(i), "");
            write(side + "/w/w1/.zarn-copy-1-0123456789abcdef", "partial");
            write(side + "/w/w2/w0/old.skip", "s");
            folder(side + "/w/w2/skipped/inside");
            std::filesystem::create_symlink(path(side + "/top.txt"), path(side + "/w/w0/link"));
        }
        write("right/w/w0/w1/w2/only.txt", "o");
        fake.open_folder_errors[path("left/w/w1/w2")] = EACCES;
        fake.open_folder_errors[path("right/w/w3")] = EIO;
        fake.listing_errors[path("left/w/w0/w0")] = {1, EIO};
        fake.listing_errors[path("right/wide")] = {270, EIO};
        prepare = [](local_directory& side) { side.set_filters("", "", "*.skip", "skipped"); };
    }

    // Three files and four sub-folders a level, down to the given depth.
    void grow(const std::string& folder, int depth) {
        for (int i = 0; i < 3; ++i)
            write(folder + "/f" + std::to_string(i) + ".txt", std::string(i, 'x'));
        for (int i = 0; depth > 1 && i < 4; ++i)
            grow(folder + "/w" + std::to_string(i), depth - 1);
    }
};

TEST_F(pooled_listing, deep_and_wide_trees_come_out_as_the_sequential_listing_gives_them) {
    const listing_run alone = run(false, 0);
    EXPECT_NE(alone.left_tree.find("w/w3/w3/f2.txt"), std::string::npos);
    EXPECT_NE(alone.right_tree.find("wide/n"), std::string::npos);
    EXPECT_EQ(alone.left_tree.find("skip"), std::string::npos);
    EXPECT_EQ(alone.left_tree.find("link"), std::string::npos);
    EXPECT_NE(alone.output.find(path("left/w/w1/w2")), std::string::npos);
    expect_alike(0);
    expect_alike(0, false);
}

TEST_F(pooled_listing, a_names_only_listing_reads_no_status_and_keeps_no_full_paths) {
    const listing_run whole = run(true, 0);
    prepare = [previous = prepare](local_directory& side) {
        previous(side);
        side.read_listed_status = false;
    };
    const listing_run names = run(true, 0);
    EXPECT_EQ(names.events, whole.events);
    EXPECT_EQ(names.output, whole.output);
    EXPECT_NE(names.right_tree.find("w/w0/w1/w2/only.txt  0 0\n"), std::string::npos);
    EXPECT_EQ(names.left_tree.find(root), std::string::npos);
    EXPECT_EQ(names.right_tree.find(root), std::string::npos);
    expect_alike(0);
}

// Queries on either side at every depth: the first ones, where a side begins or ends, after names that
// were left out or at a level's end, and a spread through the rest, the large folders included.
TEST_F(pooled_listing, an_abort_at_chosen_queries_ends_both_trees_where_the_sequential_listing_ends_them) {
    const listing_run whole = run(false, 0);
    std::vector<int> chosen;
    int queries = 0;
    std::string previous;
    for (std::size_t at = 0, end; at < whole.events.size(); at = end + 1) {
        end = whole.events.find('\n', at);
        const std::string event = whole.events.substr(at, end - at);
        if (event.find("asked") == std::string::npos) {
            previous = event;
            continue;
        }
        ++queries;
        // A query after another one follows a name left out, or ends a level.
        if (queries <= 4 || queries % 41 == 0 || previous.find("asked") != std::string::npos ||
            event[0] != previous[0])
            chosen.push_back(queries);
        previous = event;
    }
    ASSERT_GT(queries, 500);
    for (int back = 0; back < 3; ++back)
        chosen.push_back(queries + 1 - back);
    for (const int abort_at : chosen)
        expect_alike(abort_at);
}

// Threads that may read only one entry ahead wait for the reporting thread after every folder they
// read, and it reads the levels none of them has taken.
TEST_F(pooled_listing, threads_held_back_by_the_reporting_give_what_the_sequential_listing_gives) {
    prepare = [previous = prepare](local_directory& side) {
        previous(side);
        side.read_ahead = 1;
    };
    for (const int abort_at : {0, 1, 150, 400, 700})
        expect_alike(abort_at);
}

}  // namespace
}  // namespace bv::sync::filesystem
