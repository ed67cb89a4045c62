// A name whose mask match the regular-expression library abandons stays out of the listing, whichever
// mask gave up: an exclude mask that answered "no match" would let the entry be synchronised or deleted.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "sync/filesystem/local_directory.hpp"
#include "tests/support/temp_folder.hpp"

namespace bv::sync::filesystem {
namespace {

namespace fs = std::filesystem;
using bv::testing::write_file;

std::set<std::string> listed_names(const folder_tree& tree) {
    std::set<std::string> names;
    for (const auto& node : tree) {
        names.insert(node.value.relative_path);
        for (const auto& below : listed_names(node.children))
            names.insert(below);
    }
    return names;
}

TEST(directory_mask_test, an_abandoned_match_on_either_mask_leaves_the_entry_out) {
    const bv::testing::temp_folder base;
    // Long enough for Boost to give up on "*a*a*b", short enough for a file name.
    const std::string file(250, 'a');
    const std::string folder = std::string(249, 'a') + "d";
    write_file(base.path() / file);
    write_file(base.path() / "keep.txt");
    fs::create_directory(base.path() / folder);
    write_file(base.path() / folder / "inner.txt");
    fs::create_directory(base.path() / "kept");

    const struct {
        const char* include_files;
        const char* include_folders;
        const char* exclude_files;
        const char* exclude_folders;
        std::set<std::string> expected;
    } cases[] = {
        {"", "", "*a*a*b", "", {"keep.txt", folder, folder + "/inner.txt", "kept"}},
        {"", "", "", "*a*a*b", {file, "keep.txt", "kept"}},
        {"*a*a*b:keep.txt", "", "", "", {"keep.txt", folder, "kept"}},
        {"", "*a*a*dx:kept", "", "", {file, "keep.txt", "kept"}},
    };
    for (const auto& c : cases) {
        local_directory side;
        side.connect({base.path().string(), "", ""});
        side.set_filters(c.include_files, c.include_folders, c.exclude_files, c.exclude_folders);
        folder_tree tree;
        side.list_recursive(tree);
        EXPECT_EQ(listed_names(tree), c.expected) << c.include_files << " " << c.include_folders << " "
                                                  << c.exclude_files << " " << c.exclude_folders;
    }
}

}  // namespace
}  // namespace bv::sync::filesystem
