/*
 * Compares the text helpers with fixed inputs and results, apart from a Base64 round trip over
 * computed bytes. The cases centre on edges: missing padding, bytes outside the alphabet, embedded
 * NULs, broken Unicode and lengths or sizes right at a limit.
 */
#include "core/text.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace bv::core {
namespace {

TEST(base64, encodes_and_decodes_the_designed_cases) {
    const std::pair<const char*, const char*> pairs[] = {
        {"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"", ""}};
    for (const auto& [plain, coded] : pairs) {
        EXPECT_EQ(base64_encode(plain), coded);
        EXPECT_EQ(base64_decode(coded), plain);
    }
    EXPECT_EQ(base64_decode("YQ"), "a");
}

TEST(base64, every_byte_value_round_trips) {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    // The tail of n % 3 bytes varies the length modulo 3, so every padding form occurs: 0 bytes,
    // then 37 + 1 = 38, then 74 + 2 = 76.
    for (std::size_t n = 0; n <= bytes.size(); n += 37) {
        const std::string part = bytes.substr(0, n) + bytes.substr(256 - n % 3);
        EXPECT_EQ(base64_decode(base64_encode(part)), part);
    }
}

TEST(base64, decoding_never_rejects_and_stops_at_padding) {
    EXPECT_EQ(base64_decode("YQ==YWJj"), "a");     // '=' in the third place ends the decoding
    EXPECT_EQ(base64_decode("YW\nj").size(), 3u);  // a byte outside the alphabet counts as -1
    // The -1 sets all the low bits, so the third byte becomes 255.
    EXPECT_EQ(static_cast<unsigned char>(base64_decode("AAA!")[2]), 255);
}

TEST(utf8, converts_both_ways_and_ends_at_nul) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, e acute, euro, an emoji
    const std::u16string wide = u"a\u00E9\u20AC\U0001F600";
    EXPECT_EQ(from_utf8(text), wide);
    EXPECT_EQ(to_utf8(wide), text);
    // The explicit length keeps the NUL inside the string; without it the literal would already
    // end at "ab".
    EXPECT_EQ(to_utf8(std::u16string(u"ab\0cd", 5)), "ab");
    EXPECT_EQ(from_utf8(std::string("ab\0cd", 5)), u"ab");
    // The literal is split because "\xFFb" would be read as one longer hexadecimal escape.
    EXPECT_EQ(from_utf8("a\xFF"
                        "b"),
              u"a\uFFFDb");
    // Half a surrogate pair becomes U+FFFD.
    EXPECT_EQ(to_utf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(elide_middle, keeps_short_texts_and_cuts_long_ones_to_max_plus_three) {
    const std::string thirty(30, 'x');
    EXPECT_EQ(elide_middle(thirty, 27), thirty);
    const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    // Of 40 characters the first 5 and last 22 stay, 27 in all, plus three dots.
    EXPECT_EQ(elide_middle(forty, 27), "01234...ijklmnopqrstuvwxyzABCD");
    EXPECT_EQ(elide_middle(std::string(31, 'y'), 27).size(), 30u);
    EXPECT_EQ(elide_middle(std::string(200, 'z'), 80).size(), 83u);
}

TEST(format_size, chooses_the_unit) {
    // A limit belongs to the smaller unit: 1024 stays in bytes, 1025 becomes KB. GB is the largest
    // unit, so 5 * 2^40 bytes give 5120 GB.
    const std::pair<std::int64_t, const char*> rows[] = {
        {0, "0 bytes"},
        {1024, "1024 bytes"},
        {1025, "1.00 KB"},
        {1024 * 1024, "1024.00 KB"},
        {1024 * 1024 * 3 / 2, "1.50 MB"},
        {std::int64_t{5} << 40, "5120.00 GB"},
    };
    for (const auto& [bytes, text] : rows)
        EXPECT_EQ(format_size(bytes), text) << bytes;
}

}  // namespace
}  // namespace bv::core
