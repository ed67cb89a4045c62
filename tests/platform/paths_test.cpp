// The path text functions that every layer shares.
#include "platform/paths.hpp"

#include <gtest/gtest.h>

namespace bv::platform {
namespace {

TEST(paths_test, join_relative_and_leaf) {
    EXPECT_EQ(join_path("/base", "a"), "/base/a");
    EXPECT_EQ(join_path("/base/", "a"), "/base/a");
    // A base that already ends in a slash gets no second one, and an empty base gets none at all,
    // so "a" stays relative instead of becoming "/a".
    EXPECT_EQ(join_path("/", "a"), "/a");
    EXPECT_EQ(join_path("", "a"), "a");
    EXPECT_EQ(relative_path_of("/base/a/b.txt", "/base"), "a/b.txt");
    EXPECT_EQ(relative_path_of("/base/a/b.txt", "/base/"), "a/b.txt");
    EXPECT_EQ(relative_path_of("/etc", "/"), "etc");
    EXPECT_EQ(relative_path_of("/base", "/base"), "");
    EXPECT_EQ(parent_of("/data/x.txt"), "/data");
    EXPECT_EQ(parent_of("/x.txt"), "/");
    EXPECT_EQ(parent_of("x.txt"), ".");
    EXPECT_EQ(leaf_of("/data/x.txt"), "x.txt");
    // A backslash is an ordinary character here, so with no slash the whole text is the leaf.
    EXPECT_EQ(leaf_of("C:\\data\\x.txt"), "C:\\data\\x.txt");
    EXPECT_EQ(leaf_of("x.txt"), "x.txt");
}

TEST(paths_test, within_is_the_folder_or_below_it) {
    EXPECT_TRUE(is_within("a/b", "a/b"));
    EXPECT_TRUE(is_within("a/b/c", "a/b"));
    // "a/bc" begins with the text "a/b", so a bare prefix comparison would wrongly accept it.
    EXPECT_FALSE(is_within("a/bc", "a/b"));
    EXPECT_FALSE(is_within("a", "a/b"));
}

}  // namespace
}  // namespace bv::platform
