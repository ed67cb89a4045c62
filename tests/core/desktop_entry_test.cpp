// The Desktop Entry writer: the keys and their order, the value and Exec= escapes read back by the
// Desktop Entry rules, and values that are refused before anything is written.
#include "core/desktop_entry.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "tests/support/entry_readers.hpp"
#include "tests/support/temp_folder.hpp"

namespace bv::core {
namespace {

// Holds a character for each escaping rule: quotes, a percent sign, a dollar, a backslash and a
// line feed, besides plain spaces.
const std::string hostile_path = "/data/a \"b\" 100% $x \\y\nz.zarn.proj";

TEST(desktop_entry, exec_quotes_each_argument_then_doubles_percent_then_escapes_the_value) {
    const desktop_entry entry = program_entry("N", "", "/usr/bin/zarn", {"--project=" + hostile_path}, "");
    const auto text = desktop_entry_text(entry);
    ASSERT_TRUE(text);
    // Each layer works on the result of the one before. A quote becomes \" by argument quoting and
    // then \\" by value escaping; a backslash becomes two and then four. The line feed is
    // untouched by the quoting and turns into \n only in the last layer, and the percent sign is
    // doubled.
    EXPECT_EQ(testing::value_of(*text, "Exec"),
              "\"/usr/bin/zarn\" \"--project=/data/a \\\\\"b\\\\\" 100%% \\\\$x \\\\\\\\y\\nz.zarn.proj\"");
    // Reading the value back must give the very arguments that went in, which would catch layers
    // applied in the wrong order even if the text looked plausible.
    EXPECT_EQ(testing::desktop_exec(*testing::value_of(*text, "Exec")),
              (std::vector<std::string>{"/usr/bin/zarn", "--project=" + hostile_path}));
}

TEST(desktop_entry, keys_in_order_and_the_optional_ones_only_when_given) {
    // The empty comment and working folder leave out their keys altogether instead of writing them
    // without a value.
    EXPECT_EQ(desktop_entry_text(program_entry("Zarn - Docs", "", "/p/zarn", {}, "")),
              "[Desktop Entry]\nType=Application\nName=Zarn - Docs\nExec=\"/p/zarn\"\nTerminal=false\n");
    // A leading space would be lost when the value is read, so it is written as \s; the tab and
    // carriage return become \t and \r. The backtick is quoted as an argument and its backslash
    // then doubled.
    desktop_entry full = program_entry(" lead", "tab\there\r", "/p/zarn", {"`a`"}, "/p");
    full.icon = "/p/zarn.svg";
    EXPECT_EQ(desktop_entry_text(full),
              "[Desktop Entry]\nType=Application\nName=\\slead\nComment=tab\\there\\r\n"
              "Exec=\"/p/zarn\" \"\\\\`a\\\\`\"\nPath=/p\nIcon=/p/zarn.svg\nTerminal=false\n");
}

TEST(desktop_entry, a_value_with_another_control_character_or_bad_utf8_is_refused_and_nothing_written) {
    const bv::testing::temp_folder folder;
    const std::string file = (folder.path() / "x.desktop").string();
    // The explicit length keeps the NUL inside the first string. After the control characters come
    // a two-byte sequence cut short, a byte that UTF-8 never uses, and an encoded surrogate, which
    // UTF-8 forbids.
    const std::string bad[] = {std::string("a\0b", 3), "a\x01", "a\x1b[0m", "a\x7f", "caf\xc3", "\xff",
                               "\xed\xa0\x80"};
    for (const std::string& value : bad) {
        // Puts the bad value into one field at a time, the others staying valid, so each field
        // must be checked on its own account.
        for (int field = 0; field < 4; ++field) {
            desktop_entry entry = program_entry("N", "", "/p/zarn", {}, "");
            (field == 0   ? entry.name
             : field == 1 ? entry.comment
             : field == 2 ? entry.exec[0]
                          : entry.path) = value;
            EXPECT_FALSE(desktop_entry_text(entry)) << field;
            EXPECT_EQ(write_desktop_entry(file, entry, 0644), EINVAL);
            // The folder is new and no write in these loops succeeds, so even an empty or partial
            // file would show here.
            EXPECT_FALSE(std::filesystem::exists(file));
        }
    }
    // The counterpart: complete two-byte and four-byte characters are accepted, so the refusal is
    // not of all bytes above 0x7f.
    EXPECT_TRUE(desktop_entry_text(program_entry("caf\xc3\xa9 \xf0\x9f\x93\x81", "", "/p/zarn", {}, "")));
}

TEST(desktop_entry, a_written_entry_replaces_the_file_with_the_given_mode) {
    const bv::testing::temp_folder folder;
    const std::string file = (folder.path() / "x.desktop").string();
    bv::testing::write_file(file, "old and longer than the new text, which must not keep any of it");
    ASSERT_EQ(write_desktop_entry(file, program_entry("N", "", "/p/zarn", {}, ""), 0755), 0);
    EXPECT_EQ(bv::testing::read_file(file), *desktop_entry_text(program_entry("N", "", "/p/zarn", {}, "")));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type from st_mode but keeps the set-id and sticky bits, so these
    // must be clear too.
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    // A missing parent folder is not created; the caller gets the system's error number.
    EXPECT_EQ(write_desktop_entry((folder.path() / "missing/x.desktop").string(),
                                  program_entry("N", "", "/p", {}, ""), 0644),
              ENOENT);
}

}  // namespace
}  // namespace bv::core
