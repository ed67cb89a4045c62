/*
 * Checks how lists of file masks become regular expressions and how the predicate built from them
 * judges names. The translation escapes the special characters, replaces the wildcards and puts
 * each mask into a group of its own; the predicate then has to match a whole name. Some tests run
 * the translated expression beside the predicate and compare the answers, and others read the
 * debug channel. The fixed predicates and the name order are covered at the end.
 */
#include "core/filter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/log_channel.hpp"

namespace bv::core {
namespace {

struct debug_recorder {
    debug_recorder() : connection(debug.connect([this](const std::string& piece) { text += piece; })) {}
    // Declared before the connection, so the text exists before the first piece can arrive and is
    // destroyed only after the slot is disconnected.
    std::string text;
    boost::signals2::scoped_connection connection;
};

TEST(filter_test, escape_regex_escapes_the_twelve_characters_only) {
    EXPECT_EQ(filter::escape_regex("$()+.[\\]^{|}"), "\\$\\(\\)\\+\\.\\[\\\\\\]\\^\\{\\|\\}");
    // The star and question mark stay as they are, because the mask translation still has to find
    // them.
    EXPECT_EQ(filter::escape_regex("*? :ab-"), "*? :ab-");
}

TEST(filter_test, wildcard_to_regex_translates_mask_lists) {
    const struct {
        const char* masks;
        const char* expression;
    } cases[] = {
        {"*.mp3:*.obj", "(.*\\.mp3)|(.*\\.obj)"},
        {"music : .gnome*", "(music)|(\\.gnome.*)"},
        {"file?.txt", "(file.{1}\\.txt)"},
        {"", "()"},
        {"a+b", "(a\\+b)"},
        {"My Music", "(MyMusic)"},
        {"a\\*", "(a\\\\.*)"},
        {"[x]{2}|^$", "(\\[x\\]\\{2\\}\\|\\^\\$)"},
    };
    // Colons separate masks and spaces are dropped, even inside a name: "My Music" becomes
    // MyMusic. A star turns into .* and a question mark into .{1}, and an empty list still yields
    // one empty group.
    for (const auto& c : cases)
        EXPECT_EQ(filter::wildcard_to_regex(c.masks), c.expression) << c.masks;
}

TEST(filter_test, wildcard_to_regex_writes_its_trace) {
    debug_recorder recorder;
    filter::wildcard_to_regex("a.b");
    // The middle stage shows that escaping comes before the wildcards; the other way round, the
    // dot of an inserted .* would be escaped too.
    EXPECT_EQ(recorder.text, "regex translate: 'a.b' -> 'a\\.b' -> '(a\\.b)' ...\n");
}

TEST(filter_test, predicate_matches_whole_names_case_sensitively) {
    const struct {
        const char* masks;
        std::vector<std::string> accepted;
        std::vector<std::string> rejected;
    } cases[] = {
        {"*.mp3:*.obj",
         {"song.mp3", "a.obj", ".mp3"},
         {"song.mp3.bak", "song.MP3", "songxmp3", "xsong.mp3x"}},
        {"My Music", {"MyMusic"}, {"My Music"}},
        {"?", {"a", ".", "?"}, {"", "ab"}},
        {"a(1)", {"a(1)"}, {"a1", "a((1))"}},
        {"", {""}, {"a"}},
        {"*", {"", "anything at all", "\xE9t\xE9", "line\nbreak"}, {}},
        {"a\\b", {"a\\b"}, {"ab", "a/b"}},
    };
    // Since spaces are dropped from masks, "My Music" accepts "MyMusic" and rejects the name with
    // the space. A star matches no characters as well as many, line feeds and bytes that are not
    // UTF-8 among them.
    for (const auto& c : cases) {
        const filter::predicate test(c.masks);
        for (const auto& name : c.accepted)
            EXPECT_TRUE(test(name)) << c.masks << " / " << name;
        for (const auto& name : c.rejected)
            EXPECT_FALSE(test(name)) << c.masks << " / " << name;
    }
}

// Masks that match every name, or only the empty one, answer without their expression, as it would.
TEST(filter_test, masks_of_stars_alone_and_empty_lists_answer_as_their_expressions) {
    // The long name can push an expression to its complexity limit, and the last one holds a NUL,
    // which needs the explicit length.
    const std::vector<std::string> names = {
        "", "a", "*", "line\nbreak", "\xE9t\xE9", std::string(20000, 'a'), std::string("a\0b", 3)};
    for (const char* masks :
         {"*", "**", " * ", "*:*.mp3", "a:*", "*.txt:** :b", "", "   ", ":", "a*", "*a"}) {
        debug_recorder recorder;
        const filter::predicate test(masks);
        // The trace tells what the masks became, also where the expression is not run.
        EXPECT_NE(recorder.text.find("regex translate: '" + std::string(masks) + "'"), std::string::npos);
        // The expression is run here as the reference, so any shortcut in the predicate must give
        // the same answer for each name.
        const boost::regex expression(filter::wildcard_to_regex(masks));
        for (const auto& name : names) {
            bool expected = false;
            try {
                expected = boost::regex_match(name, expression);
            } catch (const std::runtime_error&) {
                // Boost throws when a match grows too complex; the predicate then has to report
                // match_abandoned instead of choosing an answer.
                EXPECT_THROW(test(name), filter::match_abandoned) << masks;
                continue;
            }
            EXPECT_EQ(test(name), expected) << "'" << masks << "' / " << name.size();
        }
    }
}

// Neither answer would be true of such a name: the caller decides what an unknown match means.
TEST(filter_test, a_match_beyond_the_complexity_limit_is_abandoned_with_one_debug_line) {
    // With no b in the name the match must fail, but first the expression tries the many ways of
    // sharing 20000 letters among three stars.
    const filter::predicate test("*a*a*b");
    const std::string name(20000, 'a');
    // Created after the predicate, so the translation's trace line is not among the lines counted
    // below.
    debug_recorder recorder;
    EXPECT_THROW(test(name), filter::match_abandoned);
    EXPECT_NE(recorder.text.find("regex match abandoned"), std::string::npos);
    EXPECT_EQ(std::count(recorder.text.begin(), recorder.text.end(), '\n'), 1);
}

TEST(filter_test, always_never_and_less) {
    EXPECT_TRUE(always()("x"));
    EXPECT_FALSE(never()("x"));
    const less before;
    // Upper case sorts first, as bytes compare by value without folding: B is 66 and a is 97.
    EXPECT_TRUE(before("B", "a"));
    EXPECT_TRUE(before("a", "ab"));
    EXPECT_FALSE(before("ab", "a"));
    EXPECT_FALSE(before("a", "a"));
    // Bytes count as unsigned: 0xE9 is 233 and follows z at 122, where a signed char would make it
    // negative and put it first.
    EXPECT_TRUE(before("z~", "\xE9"));
    EXPECT_FALSE(before("\xE9", "z"));
    // Up to the first NUL only.
    EXPECT_FALSE(before(std::string("a\0b", 3), std::string("a\0c", 3)));
}

}  // namespace
}  // namespace bv::core
