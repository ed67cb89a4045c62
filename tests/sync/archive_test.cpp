/*
 * Pins down the text that write_archive produces and read_archive accepts. Expected bytes are
 * literals or come from tokens and are compared with the result of written; most values are read
 * back through read_error, which turns an archive exception into its text and gives an empty
 * string on success. Boost's own text archives check the format in both directions. The error
 * tests feed damaged input and look at the error text, at what was read before it and at what
 * stayed untouched.
 */
#include "sync/archive.hpp"

#include <gtest/gtest.h>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/set.hpp>

#include <locale>
#include <set>
#include <sstream>

#include "sync/preferences.hpp"
#include "sync/project.hpp"
#include "sync/template.hpp"
#include "tests/sync/data_store_fixture.hpp"

namespace bv::sync {
namespace {

using bv::testing::tokens;
using bv::testing::written;

// The text of the archive error that reading the bytes into the value raises, "" when none.
template <class T>
std::string read_error(const std::string& bytes, T& value) {
    std::istringstream in(bytes, std::ios::binary);
    try {
        read_archive(in, value);
    } catch (const boost::archive::archive_exception& error) {
        return archive_error_text(error);
    }
    return "";
}

// A record with a list inside, kept in a list: the class information of nested classes.
struct release {
    std::string name;
    int build = 0;
    std::vector<std::string> changes;
    bool operator==(const release&) const = default;
    template <class Archive>
    void serialize(Archive& ar, unsigned int) {
        // The order here is the order of the tokens, for writing and reading alike, so moving a
        // field breaks the expected text below.
        ar& name& build& changes;
    }
};

TEST(archive_format, template_record_is_written_token_for_token) {
    template_::object record;
    record.name = "T";
    // 22 is the byte length of "serialization::archive" and 4 the archive version; two zeros of
    // class information follow, then the name as "1 T". An empty string is a 0, a space and no
    // bytes, so the separator after it makes two spaces in a row.
    EXPECT_EQ(written(record), "22 serialization::archive 4 0 0 1 T 0  0 0 0 0 0 0 0 0 0 0 0 0\n");
}

TEST(archive_format, class_information_comes_once_per_class_before_its_first_object) {
    const std::set<std::string> history{"a", "b\\c"};
    // After the class information come the count 2 and the item version 0. The backslash is
    // written without an escape: b\c counts 3 bytes.
    EXPECT_EQ(written(history), "22 serialization::archive 4 0 0 2 0 1 a 3 b\\c\n");

    const std::vector<release> releases{{"Zarnwell", 7, {"one"}}, {"Z", -2, {}}};
    // clang-format off
    EXPECT_EQ(written(releases), tokens()
        .header()(0)(0)(2)(0)         // the list: class information, count, item version
        (0)(0).text("Zarnwell")(7)    // the first record with its class information
        (0)(0)(1)(0).text("one")      // its change list with the class information of lists
        .text("Z")(-2)(0)(0)          // the second record and its list without
        .str());
    // clang-format on
    std::vector<release> back;
    EXPECT_EQ(read_error(written(releases), back), "");
    EXPECT_EQ(back, releases);
}

TEST(archive_format, strings_keep_every_byte) {
    template_::object record;
    // The length is passed because the constructor without it stops at the first NUL. 35 takes in
    // the literal's own closing NUL, so the text also ends with one.
    record.name = std::string("two  spaces\nline feed\r\n\0 and a NUL", 35);
    record.extra_text = "   ";
    template_::object back;
    back.conflict = 9;
    ASSERT_EQ(read_error(written(record), back), "");
    EXPECT_EQ(back, record);
}

TEST(archive_format, numbers_are_written_in_the_c_locale_whatever_the_stream_carries) {
    struct grouping : std::numpunct<char> {
        char do_thousands_sep() const override { return ','; }
        std::string do_grouping() const override { return "\3"; }
    };
    project::object record;
    record.modified = -1234567890123;
    std::ostringstream out(std::ios::binary);
    // The locale owns the facet and deletes it with its last copy. Under this facet a plain stream
    // would print the number as -1,234,567,890,123.
    out.imbue(std::locale(std::locale::classic(), new grouping));
    write_archive(out, record);
    EXPECT_NE(out.str().find(" -1234567890123 "), std::string::npos) << out.str();

    std::istringstream in(out.str(), std::ios::binary);
    in.imbue(std::locale(std::locale::classic(), new grouping));
    project::object back;
    read_archive(in, back);
    EXPECT_EQ(back.modified, record.modified);
}

project::object sample_project() {
    project::object record;
    record.name = "Photos";
    record.comment = "a comment\nwith two lines";
    record.left_folders = {"/home/ann/Photos", "/home/ann/More photos"};
    record.right_folders = {"/media/backup"};
    record.sync_type = project::mirror;
    record.include_size_high = 1LL << 40;
    record.realtime_startup = 1;
    record.realtime_rename = true;
    return record;
}

TEST(archive_format, agrees_with_the_stock_text_archive_but_for_the_version) {
    const project::object record = sample_project();
    {
        std::istringstream in(written(record), std::ios::binary);
        boost::archive::text_iarchive stock(in);
        project::object back;
        stock >> back;
        EXPECT_EQ(back, record);
    }
    std::ostringstream stock_out(std::ios::binary);
    {
        // The archive sits in its own block because its destructor writes the final line feed; the
        // text is complete only after that.
        boost::archive::text_oarchive stock(stock_out);
        stock << record;
    }
    std::string bytes = stock_out.str();
    const std::string header = "22 serialization::archive ";
    ASSERT_EQ(bytes.rfind(header, 0), 0u);
    // Replaces the version token up to the next space, whatever its digit count: a 19 would give
    // way to "4". Everything after it must then match byte for byte.
    bytes.replace(header.size(), bytes.find(' ', header.size()) - header.size(), "4");
    EXPECT_EQ(bytes, written(record));
    project::object back;
    EXPECT_EQ(read_error(bytes, back), "");
    EXPECT_EQ(back, record);
}

TEST(archive_format, older_archive_versions_are_read) {
    // Before version 4 a list carried no item version.
    const std::string bytes = tokens().header(3)(0)(0)(2).text("a").text("b").str();
    std::set<std::string> names;
    EXPECT_EQ(read_error(bytes, names), "");
    EXPECT_EQ(names, (std::set<std::string>{"a", "b"}));
}

TEST(archive_errors, are_reported_with_the_program_texts) {
    const std::string good = written(sample_project());
    struct case_t {
        std::string bytes;
        std::string error;
    };
    // The signature must match in length and in bytes, so a 21-byte token fails like a misspelt
    // one. Versions above 4 are refused even where the rest is well formed. Later faults share one
    // text: a letter where a number belongs, a missing end, a flag of 2, or a string length that
    // is negative or larger than the input.
    const std::vector<case_t> cases{
        {"", "invalid signature"},
        {"hello world", "invalid signature"},
        {"22 serialization::archivX 4 0 0", "invalid signature"},
        {"21 serialization::archiv 4 0 0", "invalid signature"},
        {"22 serialization::archive 5 0 0 1 T", "unsupported version"},
        {"22 serialization::archive 19 0 0 1 T", "unsupported version"},
        {"22 serialization::archive x", "stream error"},
        {good.substr(0, good.size() / 2), "stream error"},
        {good.substr(0, good.find("Photos") + 3), "stream error"},  // cut inside a string
        {tokens().header()(0)(0).text("P").text("c")(1)(2)(0)(0)(0)(0)(0)(0)(0)(0).text("")(2).str(),
         "stream error"},  // the flag `recursive` as 2
        {"22 serialization::archive 4 0 0 99999999999999 x", "stream error"},
        {"22 serialization::archive 4 0 0 -1 x", "stream error"},
        {tokens().header()(0)(0).text("").text("")(0)(0)(0)(0)(999999999999999LL)(0).str(), "stream error"},
    };
    for (const auto& c : cases) {
        project::object record;
        EXPECT_EQ(read_error(c.bytes, record), c.error) << c.bytes;
    }
}

TEST(archive_errors, leave_the_values_read_before_the_error_and_keep_the_rest) {
    project::object before;
    before.comment = "kept";
    before.modified = 5;
    before.left_folders = {"old"};
    // str() ends with a line feed, which here merely separates the tokens. The comment then
    // declares 3 bytes but only "ab" follows, so the record keeps its old comment instead of
    // taking the two bytes.
    const std::string bytes = tokens().header()(0)(0).text("New name").str() + "3 ab";  // comment cut
    project::object record = before;
    EXPECT_EQ(read_error(bytes, record), "stream error");
    EXPECT_EQ(record.name, "New name");
    EXPECT_EQ(record.comment, "kept");
    EXPECT_EQ(record.modified, 5);
    EXPECT_EQ(record.left_folders, before.left_folders);
}

TEST(archive_errors, a_declared_size_is_never_allocated_beyond_the_input) {
    // Streams that cannot tell their size still read strings only as far as bytes arrive.
    struct unseekable : std::stringbuf {
        using std::stringbuf::stringbuf;
        // Streams ask for positions through this call, and -1 is their sign of failure, so the
        // size of the input cannot be measured before reading.
        pos_type seekoff(off_type, std::ios::seekdir, std::ios::openmode) override { return pos_type(-1); }
    };
    unseekable buffer("22 serialization::archive 4 0 0 999999999999 abc\n");
    std::istream in(&buffer);
    template_::object record;
    // The name declares 999999999999 bytes and 4 arrive, the line feed included: the read must end
    // in the archive error, not in a failed allocation.
    EXPECT_THROW(read_archive(in, record), boost::archive::archive_exception);
    EXPECT_EQ(record.name, "");
}

}  // namespace
}  // namespace bv::sync
