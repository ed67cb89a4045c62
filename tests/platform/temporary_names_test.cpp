// The program's hidden temporary names are told from users' files by their exact form.
#include <gtest/gtest.h>

#include "platform/temporary_names.hpp"

namespace bv::platform {
namespace {

TEST(temporary_names, made_names_are_recognised) {
    EXPECT_TRUE(is_temporary_name(copy_temporary_name(0x0123456789abcdefULL)));
    // Zero must still be padded to the full 16 digits, since a shorter number is refused below.
    EXPECT_TRUE(is_temporary_name(copy_temporary_name(0)));
    EXPECT_TRUE(is_temporary_name(save_temporary_name(0xdeadbeef)));
}

TEST(temporary_names, near_misses_are_users_files) {
    // Copy names need 16 lower-case hex digits and save names 8, after a decimal number; these
    // break the length, the case, the number, the leading dot or the ending.
    for (const char* name :
         {".zarn-copy-12-0123456789abcdef0", ".zarn-copy-12-0123456789abcde", ".zarn-copy--0123456789abcdef",
          ".zarn-copy-1x-0123456789abcdef", ".zarn-copy-12-0123456789ABCDEF", ".zarn-save-7-1234567",
          ".zarn-save-7-123456789", "zarn-save-7-12345678", ".zarn-save-7-12345678.txt", ".zarn-copy-12"})
        EXPECT_FALSE(is_temporary_name(name)) << name;
    EXPECT_TRUE(is_temporary_name(".zarn-save-7-12345678"));
}

}  // namespace
}  // namespace bv::platform
