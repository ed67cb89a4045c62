/*
 * Checks lookups in a small hand-built tree: find_name() searches one level by exact case, while
 * find_path() descends at each slash and reports the level where it ended.
 */
#include "sync/filesystem/folder_tree.hpp"

#include <gtest/gtest.h>

namespace bv::sync::filesystem {
namespace {

TEST(folder_tree_test, find_name_and_find_path) {
    folder_tree tree;
    entry a;
    a.name = "a";
    a.is_folder = true;
    entry b;
    b.name = "b";
    entry upper;
    upper.name = "A";
    const auto a_node = tree.append(a);
    tree.append(upper);
    a_node->children.append(b);

    EXPECT_EQ(tree.find_name("A")->value.name, "A");
    EXPECT_EQ(tree.find_name("b"), tree.end());
    EXPECT_EQ(tree.find_path("a/b").position->value.name, "b");
    EXPECT_EQ(tree.find_path("a").level, &tree);
    // b does exist below a, but the missing x is not skipped: the search ends among a's children.
    const auto missing = tree.find_path("a/x/b");
    EXPECT_FALSE(missing.found());
    EXPECT_EQ(missing.level, &a_node->children);
    // A backslash belongs to the name.
    EXPECT_FALSE(tree.find_path("a\\b").found());
}

}  // namespace
}  // namespace bv::sync::filesystem
