/*
 * Checks how a list of version records travels through a text archive: where it is saved, that it
 * reads back equal, and what a damaged or foreign text does. Saving goes through info_store,
 * reading through load_infos, which answers true or false and writes its archive error to standard
 * error. The load helper catches that output so tests can compare the answer, the list and the
 * message together.
 */
#include "sync/version_list.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/application.hpp"
#include "sync/data_store.hpp"
#include "tests/sync/data_store_fixture.hpp"

namespace bv::core::application {
namespace {

using bv::testing::read_file;
using bv::testing::tokens;
using bv::testing::written;

// Reads the text with load_infos; the standard error it wrote goes to errors.
bool load(const std::string& text, std::vector<info>& list, std::string& errors) {
    std::istringstream in(text, std::ios::binary);
    ::testing::internal::CaptureStderr();
    const bool answer = load_infos(in, list);
    // Ends the capture begun above; gtest allows one standard error capture at a time, so the two
    // calls must stay paired.
    errors = ::testing::internal::GetCapturedStderr();
    return answer;
}

class version_list_test : public bv::testing::home_test {};

TEST_F(version_list_test, is_saved_as_one_archive_under_the_default_owner) {
    // Switches the profile only around the save, to prove that the list still lands under
    // "default" and creates no "work" folder.
    const std::string profile = program_options.profile;
    program_options.profile = "work";
    info_store().save("zarn", std::vector<info>{{"Zarnwell", 2, 5, 2565, {"- a", "- b c"}}});
    program_options.profile = profile;
    EXPECT_EQ(read_file(data_folder() / "default" / "global" / "zarn.nfo"),
              "22 serialization::archive 4 0 0 1 0 0 0 8 Zarnwell 2 5 2565 0 0 2 0 3 - a 5 - b c\n");
    EXPECT_FALSE(boost::filesystem::exists(data_folder() / "work"));
}

TEST_F(version_list_test, a_saved_list_reads_back_equal) {
    // Double blanks, a line feed and an empty string survive because the archive writes a length
    // before each string, as in "5 - b c".
    const std::vector<info> saved{
        {"Zarnwell", 1, 0, 20, {"- first line", "-  two  blanks ", "- a line\nfeed", ""}},
        {"Zarnwell", 2, 5, 2565, {"- last"}},
    };
    info_store().save("zarn", saved);
    std::vector<info> list;
    std::string errors;
    EXPECT_TRUE(load(read_file(info_store().path("zarn")), list, errors));
    EXPECT_EQ(list, saved);
    EXPECT_EQ(errors, "");
}

TEST_F(version_list_test, a_text_that_is_no_list_answers_false_with_its_archive_error) {
    const std::vector<info> two{{"Zarnwell", 1, 0, 20, {"- one"}}, {"Zarnwell", 2, 0, 1358, {"- two"}}};
    const std::string whole = written(two);
    struct case_t {
        std::string text;
        std::string error;
    };
    // The texts fail at different depths: before the header is accepted, inside the second record,
    // and at a string length or record count of 1'000'000'000'000 with far less data behind it.
    // The huge numbers must end as a stream error and a false answer.
    const std::vector<case_t> cases{
        {"", "invalid signature"},
        {"<!DOCTYPE html>\n<html><body><h1>404 Not Found</h1></body></html>\n", "invalid signature"},
        {tokens().header(5)(0)(0)(0)(0).str(), "unsupported version"},
        {whole.substr(0, whole.find("- two")), "stream error"},
        {tokens().header()(0)(0)(1)(0)(0)(0)(1'000'000'000'000LL).str() + " Zarnwell", "stream error"},
        {tokens().header()(0)(0)(1'000'000'000'000LL)(0).str(), "stream error"},
    };
    for (const auto& c : cases) {
        std::vector<info> list;
        std::string errors;
        EXPECT_FALSE(load(c.text, list, errors)) << c.text;
        EXPECT_EQ(errors, c.error + "\n") << c.text;
    }

    // The cut lies in the second record, so the first one is already complete in the list when the
    // error comes. A false answer therefore does not mean an empty list.
    std::vector<info> list;
    std::string errors;
    load(whole.substr(0, whole.find("- two")), list, errors);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front(), two.front()) << "what was read before the error stays";
}

TEST_F(version_list_test, an_empty_list_reads_as_true_and_empty) {
    // Starts with one entry to show that loading replaces the old content instead of adding to it.
    std::vector<info> list{current_version()};
    std::string errors;
    EXPECT_TRUE(load("22 serialization::archive 4 0 0 0 0", list, errors));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(errors, "");
}

}  // namespace
}  // namespace bv::core::application
