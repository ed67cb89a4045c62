/*
 * Checks the text helpers of the run without a window: the date and clock of its header, the line
 * that shows one compared file, and the test for which element paths are accepted. The helpers are
 * called directly with fixed values and their exact results compared, so a change of one space in
 * the layout fails here.
 */
#include "app/nogui.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bv::nogui {
namespace {

TEST(nogui_header, english_month_two_digit_day_and_24_hour_clock) {
    // Tests run with TZ=UTC.
    EXPECT_EQ(header_date(1709596800), "Mar 05 2024");  // 2024-03-05 00:00:00
    // Adds 13 hours, 7 minutes and 9 seconds to a midnight, so the hour shows the 24-hour clock
    // and the other two show the leading zeros.
    EXPECT_EQ(header_clock(1709596800 + 13 * 3600 + 7 * 60 + 9), "13:07:09");
    EXPECT_EQ(header_date(1735689599), "Dec 31 2024");
    EXPECT_EQ(header_clock(1735689599), "23:59:59");
    EXPECT_EQ(header_date(0), "Jan 01 1970");
}

TEST(nogui_comparison, columns_and_markers_by_state) {
    const std::string name = "a.txt";
    // Names fill columns 30 wide: the 5 characters of "a.txt" and 25 spaces, padded after the name
    // on the left and before it on the right.
    const std::string pad(25, ' ');
    struct row {
        int state;
        std::string line;
    };
    const row rows[] = {
        {0, name + pad + pad + name},
        {1, name + pad + " === equal === " + pad + name},
        {2, name + pad + " <<< left      "},
        {3, std::string(30, ' ') + "     right >>> " + pad + name},
        {4, name + pad + pad + name},
        {5, name + pad + pad + name},
        {6, name + pad + " >>> newer >>> " + pad + name},
        {7, name + pad + " <<< newer <<< " + pad + name},
        {8, name + pad + " X different X " + pad + name},
        {9, name + pad + pad + name},
    };
    for (const auto& r : rows)
        EXPECT_EQ(comparison_line(name, r.state), r.line) << "state " << r.state;
}

TEST(nogui_comparison, new_on_the_right_in_a_sub_folder) {
    EXPECT_EQ(comparison_line("sub/b.txt", 3),
              std::string(30, ' ') + "     right >>> " + std::string(21, ' ') + "sub/b.txt");
}

TEST(nogui_comparison, long_paths_are_elided_in_the_middle_on_both_sides) {
    const std::string path = "abcde/0123456789/0123456789/klmnopqrstuv";  // 40 bytes
    ASSERT_EQ(path.size(), 40u);
    // The first 5 bytes, three dots and the last 22 make the 30 of a column; substr(18) leaves 40
    // - 18 = 22.
    const std::string shown = "abcde..." + path.substr(18);
    ASSERT_EQ(shown.size(), 30u);
    EXPECT_EQ(comparison_line(path, 6), shown + " >>> newer >>> " + shown);
    // 30 bytes still fit whole; 31 do not.
    const std::string thirty(30, 'x');
    EXPECT_EQ(comparison_line(thirty, 1), thirty + " === equal === " + thirty);
    // At 31 bytes, four are dropped for the three dots, and the kept tail of 22 is 21 times x and
    // the y.
    EXPECT_EQ(comparison_line(thirty + "y", 2), "xxxxx..." + std::string(21, 'x') + "y" + " <<< left      ");
}

TEST(nogui_element, only_relative_paths_inside_the_folders) {
    // Dots are refused only when ".." is a whole path component, so "a..b" and "x/.../y" pass.
    for (const char* good : {"a", "sub/b.txt", "a..b", "..a/b", "a/b..", "x/.../y"})
        EXPECT_TRUE(acceptable_element(good)) << good;
    // "a/.." is refused although it would lead no higher than the starting folder: the component
    // itself decides, not where the path ends up.
    for (const char* bad : {"/etc/passwd", "..", "../x", "a/../../x", "a/..", "/"})
        EXPECT_FALSE(acceptable_element(bad)) << bad;
}

}  // namespace
}  // namespace bv::nogui
