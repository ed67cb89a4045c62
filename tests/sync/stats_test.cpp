/*
 * Fixes the text of the statistics block, with a different number in each counter so that two
 * swapped lines would fail.
 */
#include "sync/stats.hpp"

#include <gtest/gtest.h>

namespace bv::sync {
namespace {

TEST(stats, text_block_has_six_lines_in_order_with_the_typo_kept) {
    stats::object counts;
    counts.files_copied = 2;
    counts.files_replaced = 3;
    counts.files_deleted = 4;
    counts.folders_created = 5;
    counts.folders_deleted = 6;
    counts.errors = 1;
    EXPECT_EQ(stats::write_text(counts),
              "Files Copied:\t2 files.\n"
              "Files Replaced:\t3 files.\n"
              "Files Deleted:\t4 files.\n"
              "Folders Created:\t5 folders.\n"
              "Folders Deleted:\t6 folders.\n"
              "Errors encounterd:\t1 errors.\n");
    // The six zeros confirm that a fresh record counts nothing.
    EXPECT_EQ(stats::object{}, (stats::object{0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace bv::sync
