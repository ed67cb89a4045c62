/*
 * Tests the run log in memory and the files it ends up in. The buffer is taken through start,
 * append, append_stats and close, and its whole text is then checked for content and order. The
 * file side is tested apart from it: one function derives the path from the log mode, another
 * appends to a file or replaces it.
 */
#include "sync/run_log.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/temp_folder.hpp"

namespace bv::sync {
namespace {

using bv::testing::read_file;

TEST(run_log, lifecycle_writes_header_text_statistics_and_closing_lines) {
    run_log_buffer log;
    // Text from before start has to be gone afterwards, which the search for "old run" checks.
    log.append("old run\n");
    log.start();
    log.append("Copying 'a' ...\n");
    stats::object counts;
    counts.files_copied = 2;
    counts.errors = 1;
    log.append_stats(counts);
    log.close();
    const std::string text = log.text();

    // The opening rule is 46 dashes wide, the closing one 38.
    const std::string dashes46(46, '-'), dashes38(38, '-');
    ASSERT_EQ(text.rfind(dashes46 + "\nLog started at: ", 0), 0u);
    const auto opened = text.find("\n\n\n\nCopying 'a' ...\n");
    ASSERT_NE(opened, std::string::npos);
    EXPECT_EQ(text.find("old run"), std::string::npos);
    const std::string block = "\n------------- Statistics -------------\nFiles Copied:\t2 files.\n";
    const auto stats_at = text.find(block);
    ASSERT_NE(stats_at, std::string::npos);
    EXPECT_GT(stats_at, opened);
    // The spelling in this line belongs to the expected output, so the text must match it exactly.
    EXPECT_NE(text.find("Errors encounterd:\t1 errors.\n\n" + dashes38 + "\n\n\nLog closed at: "),
              std::string::npos);
    // 41 characters are one line feed, 38 dashes and two more line feeds, so nothing may follow
    // the closing rule.
    EXPECT_EQ(text.substr(text.size() - 41), "\n" + dashes38 + "\n\n");

    log.clear();
    EXPECT_TRUE(log.empty());
}

// Texts of any length, also across the buffer's inner blocks, come back whole and in their order.
TEST(run_log, long_texts_keep_every_byte_in_order) {
    run_log_buffer log;
    std::string expected;
    // The first two lengths add up to exactly 65536, 200000 is more than three times that, and 0
    // checks that an empty append changes nothing.
    for (std::size_t length : {std::size_t{1}, std::size_t{65535}, std::size_t{2}, std::size_t{200000},
                               std::size_t{0}, std::size_t{65536}, std::size_t{7}}) {
        std::string piece(length, '\0');
        // The letter depends on the offset in the whole text: the second piece starts at offset 1
        // and so with 'b'. A lost or moved byte therefore breaks the sequence.
        for (std::size_t i = 0; i < length; ++i)
            piece[i] = static_cast<char>('a' + (i + expected.size()) % 26);
        log.append(piece);
        expected += piece;
    }
    EXPECT_EQ(log.text(), expected);
    EXPECT_FALSE(log.empty());
    log.clear();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(log.text(), "");
}

TEST(run_log, log_file_names_follow_the_log_mode) {
    // The remaining 20 seconds do not appear in the name, so in mode 3 two runs of one project
    // within a minute share a path.
    const core::time_value t = 1700000000;  // 2023-11-14 22:13 UTC
    EXPECT_EQ(log_file_path(0, "/logs", "default", "P", t), "");
    EXPECT_EQ(log_file_path(1, "/logs", "default", "P", t), "/logs/zarn.default.log");
    EXPECT_EQ(log_file_path(2, "/logs", "default", "P", t), "/logs/zarn.P.default.log");
    EXPECT_EQ(log_file_path(3, "/logs", "default", "P", t), "/logs/zarn.P.default.2023.11.14 22.13.log");
    EXPECT_EQ(log_file_path(4, "/logs", "default", "P", t), "");
    EXPECT_EQ(log_file_path(-1, "/logs", "default", "P", t), "");
    EXPECT_EQ(project_zidaded_log_path("/logs", "P", "work"), "/logs/zarn.P.work.zidaded.log");
    EXPECT_EQ(profile_zidaded_log_path("/logs", "work"), "/logs/zarn.work.zidaded.log");
}

TEST(run_log, log_files_append_or_replace_and_keep_line_feeds) {
    const bv::testing::temp_folder temp("run_log-");
    const auto& folder = temp.path();
    const auto file = (folder / "a.log").string();
    // The last argument chooses between appending (false) and replacing (true); the first call
    // also has to create the file.
    EXPECT_TRUE(write_log_file(file, "one\n", false));
    EXPECT_TRUE(write_log_file(file, "two\n", false));
    EXPECT_EQ(read_file(file), "one\ntwo\n");
    EXPECT_TRUE(write_log_file(file, "three\n", true));
    EXPECT_EQ(read_file(file), "three\n");
    // A file where the log folder should be: nothing is written and nothing thrown.
    EXPECT_FALSE(write_log_file((folder / "a.log" / "b.log").string(), "x", false));
}

}  // namespace
}  // namespace bv::sync
