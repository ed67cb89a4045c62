/*
 * Checks that error_text turns a system error code into its message, and an unknown code into
 * empty text.
 */
#include "sync/filesystem/error_text.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace bv::sync::filesystem {
namespace {

TEST(error_text_test, gives_the_systems_message_or_nothing) {
    EXPECT_EQ(error_text(EACCES), "Permission denied");
    EXPECT_EQ(error_text(EEXIST), "File exists");
    EXPECT_EQ(error_text(99999), "");
}

}  // namespace
}  // namespace bv::sync::filesystem
