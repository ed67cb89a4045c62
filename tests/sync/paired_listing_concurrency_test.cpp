#include <gtest/gtest.h>

#include <cerrno>
#include <string>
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
    // sides, answers true from its abort_at-th asking on (never for 0).
    listing_run run(bool together, int abort_at, bool recursive = true) {
        listing_run result;
        local_directory left(fake);
        local_directory right(fake);
        int asked = 0;
        for (auto [side, name] : {std::pair{&left, "L"}, std::pair{&right, "R"}}) {
            const std::string tag = name;
            side->file_found = [&result, tag] { result.events += tag + " file\n"; };
            side->folder_found = [&result, tag] { result.events += tag + " folder\n"; };
            side->set_abort_query([&result, &asked, abort_at, tag] {
                ++asked;
                result.events += tag + " asked " + std::to_string(asked) + "\n";
                return abort_at > 0 && asked >= abort_at;
            });
            side->connect({path(tag == "L" ? "left" : "right"), "", ""});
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

}  // namespace
}  // namespace bv::sync::filesystem
