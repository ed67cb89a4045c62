#include "sync/history.hpp"

#include <gtest/gtest.h>

namespace bv::sync {
namespace {

TEST(history_checksum, the_three_check_values) {
    EXPECT_EQ(history_hex(history_checksum("")), "000000ffff");
    EXPECT_EQ(history_hex(history_checksum("abc")), "00e56491da");
    EXPECT_EQ(history_hex(history_checksum("123456789")), "008044a04d");
}

TEST(history_checksum, every_byte_counts_and_bytes_are_unsigned) {
    EXPECT_NE(history_checksum("/data/Photos"), history_checksum("/data/photos"));
    EXPECT_NE(history_checksum("\xe9"), history_checksum("\x69"));
    EXPECT_EQ(history_hex(0xFFFFFFFFu), "00ffffffff");
}

}  // namespace
}  // namespace bv::sync
