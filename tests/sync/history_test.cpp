#include "sync/history.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "sync/data_store.hpp"
#include "sync/module.hpp"
#include "tests/sync/module_fixture.hpp"

namespace bv::sync {
namespace {

TEST(history_checksum, the_three_check_values) {
    EXPECT_EQ(history_hex(history_checksum("")), "000000ffff");
    EXPECT_EQ(history_hex(history_checksum("abc")), "00e56491da");
    EXPECT_EQ(history_hex(history_checksum("123456789")), "008044a04d");
}

TEST(history_checksum, every_byte_counts_and_bytes_are_unsigned) {
    EXPECT_NE(history_checksum("/data/Photos"), history_checksum("/data/photos"));
    // The two bytes differ in the top bit alone, 0xe9 against 0x69, so a checksum that dropped it
    // would find them equal.
    EXPECT_NE(history_checksum("\xe9"), history_checksum("\x69"));
    EXPECT_EQ(history_hex(0xFFFFFFFFu), "00ffffffff");
}

}  // namespace
}  // namespace bv::sync

namespace bv::sync {
namespace {

namespace fs = std::filesystem;
using bv::testing::module_access;

class history_sets : public testing::temp_pair {
  protected:
    std::string history_file(const std::string& name) const {
        return core::application::history_store("default").path(name);
    }
};

TEST_F(history_sets, names_put_each_sides_own_checksum_first) {
    project.left_folders = {"abc"};
    project.right_folders = {""};
    module engine;
    engine.set_project(project);
    EXPECT_EQ(module_access::path_checksums(engine), std::make_pair(0xe56491dau, 0xffffu));
    EXPECT_EQ(module_access::history_name(engine, true), "P.00e56491da.000000ffff");
    EXPECT_EQ(module_access::history_name(engine, false), "P.000000ffff.00e56491da");
    EXPECT_EQ(fs::path(history_file(module_access::history_name(engine, true))).filename(),
              "P.00e56491da.000000ffff.zarn.history");
}

TEST_F(history_sets, load_reads_the_stored_form_of_both_sets) {
    module engine;
    engine.set_project(project);
    std::ofstream(history_file(module_access::history_name(engine, true)), std::ios::binary)
        << "22 serialization::archive 4 0 0 2 0 1 a 3 b\\c\n";
    std::ofstream(history_file(module_access::history_name(engine, false)), std::ios::binary)
        << "22 serialization::archive 4 0 0 1 0 5 x y/z\n";
    module_access::load_history(engine);
    EXPECT_EQ(engine.left_history_set(), (history_set{"a", "b\\c"}));
    EXPECT_EQ(engine.right_history_set(), (history_set{"x y/z"}));
}

TEST_F(history_sets, missing_damaged_and_renamed_histories_load_what_there_is) {
    module engine;
    engine.set_project(project);
    store_history(engine, {"kept"}, {"a", "b"});
    // The left file ends after its first name: the archive error is reported, the name read stays.
    std::ofstream(history_file(module_access::history_name(engine, true)), std::ios::binary)
        << "22 serialization::archive 4 0 0 3 0 4 kept 9 cut";
    std::remove(history_file(module_access::history_name(engine, false)).c_str());
    module_access::load_history(engine);
    EXPECT_EQ(engine.left_history_set(), (history_set{"kept"}));
    EXPECT_TRUE(engine.right_history_set().empty());

    // Another text for the same base folder starts a new and empty history.
    store_history(engine, {"a"}, {"a"});
    project.left_folders = {left_base() + "/../left"};
    engine.set_project(project);
    module_access::load_history(engine);
    EXPECT_TRUE(engine.left_history_set().empty());
    EXPECT_TRUE(engine.right_history_set().empty());
}

}  // namespace
}  // namespace bv::sync
