/*
 * Checks the exception family and the two validators that go with it. An exception carries its own
 * text in message(), while what() stays the same general text for the types tested, and
 * constructing one leaves a trace on the debug channel. The validators are tested with tables of
 * good and bad input: check_name throws bad_parameter, while paths_independent answers with a
 * bool.
 */
#include "core/exception.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log_channel.hpp"
#include "core/validate.hpp"

namespace bv::core {
namespace {

TEST(exception, texts_of_the_family) {
    EXPECT_STREQ(validate::bad_parameter().message(), "bad parameter");
    EXPECT_STREQ(application::data_bad_object().message(), "bad object");
    EXPECT_STREQ(application::data_bad_io().message(), "bad io");
    EXPECT_STREQ(application::data_bad_io().what(), "Unknown exception");
    // Binding the temporary to a reference keeps it alive to the end of the test; what() is then
    // called through the standard base class.
    const std::exception& plain = validate::bad_parameter();
    EXPECT_STREQ(plain.what(), "Unknown exception");
}

TEST(exception, construction_traces_once_and_copies_trace_nothing) {
    std::vector<std::string> pieces;
    boost::signals2::scoped_connection c = debug.connect([&](const std::string& p) { pieces.push_back(p); });
    try {
        try {
            throw application::data_bad_io();
        } catch (const application::data_bad_io& first) {
            application::data_bad_io copy(first);
            // Throws the named copy, not the caught object, so the exception has been copied at
            // least once before the outer handler gets it through the base class.
            throw copy;
        }
    } catch (const exception& caught) {
        EXPECT_STREQ(caught.message(), "bad io");
    }
    // Exactly one pair of pieces, from the first construction; a copy that traced would add more.
    EXPECT_EQ(pieces, (std::vector<std::string>{"exception in: ", "\n"}));
}

TEST(validate, check_name) {
    // The empty name passes, so a caller that needs a name has to test for that itself.
    for (const char* good : {"", "My Project 2", "a-b+c.d_e"})
        EXPECT_NO_THROW(validate::check_name(good)) << good;
    for (const char* bad : {"a/b", "a*b", "a(b)", "a!b", "a#b", "a\\b", "tab\there"})
        EXPECT_THROW(validate::check_name(bad), validate::bad_parameter) << bad;
}

TEST(validate, paths_independent) {
    struct row {
        const char* first;
        const char* second;
        bool independent;
    };
    // Paths are compared by whole components, so "/data" and "/database" are independent despite
    // the common prefix. Repeated or trailing slashes and "." components make no difference,
    // letter case does, and a relative path is independent of the absolute one with the same name.
    const row rows[] = {
        {"/data", "/data/sub", false},  {"/data", "/data", false},       {"/data", "/database", true},
        {"/data", "/other/data", true}, {"/Data", "/data/sub", true},    {"/data/", "/data/sub", false},
        {"/data/sub", "/data/", false}, {"/data/.", "/data/sub", false}, {"/data/./sub", "/data/sub", false},
        {"/data//", "/data", false},    {"data", "/data", true},         {"/a/b", "/a/c", true},
    };
    for (const auto& r : rows)
        EXPECT_EQ(validate::paths_independent(r.first, r.second), r.independent)
            << r.first << " | " << r.second;
}

}  // namespace
}  // namespace bv::core
