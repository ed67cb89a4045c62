// The command-line run through the built program: console, exit status and both trees afterwards.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/nogui.hpp"
#include "tests/e2e/zarn_fixture.hpp"

namespace bv::e2e {
namespace {

// A fixed whole second. The offsets of 100 used below are well beyond the time tolerance of 2 that
// save_project stores, so such files count as newer.
constexpr std::int64_t t0 = 1700000000;

const std::string missing_argument =
    "missing argument: a project file must be specified. use --help to view the list of command options.\n";
// The time of the run differs each time, so only the shape of the header is matched.
const std::regex header(
    "----- command issued on [A-Z][a-z]{2} [0-9]{2} [0-9]{4} - [0-9]{2}:[0-9]{2}:[0-9]{2} -----\n");

// Both sides of the template fixture: every compare state a first run can meet.
const tree left_start = {
    {"same.txt", {false, "same", t0}},         {"left_newer.txt", {false, "L new", t0 + 100}},
    {"right_newer.txt", {false, "L old", t0}}, {"conflict.txt", {false, "LL", t0}},
    {"only_left.txt", {false, "only L", t0}},  {"dir_left", {true, {}, 0}},
    {"dir_left/x.txt", {false, "x", t0}},
};
const tree right_start = {
    {"same.txt", {false, "same", t0}},
    {"left_newer.txt", {false, "R old", t0}},
    {"right_newer.txt", {false, "R new", t0 + 100}},
    {"conflict.txt", {false, "RRRR", t0}},
    {"only_right.txt", {false, "only R", t0}},
    {"dir_right", {true, {}, 0}},
    {"dir_right/y.txt", {false, "y", t0}},
};

// Answers a copy of base in which the named entries are those of from, replacing what base had
// under the same names. A name that from lacks makes at() throw, so a misspelt one fails the test.
tree with(tree base, const tree& from, std::initializer_list<const char*> names) {
    for (const char* name : names)
        base[name] = from.at(name);
    return base;
}
// Answers a copy of base without the named entries. A folder's contents are separate keys, so they
// have to be named along with the folder.
tree without(tree base, std::initializer_list<const char*> names) {
    for (const char* name : names)
        base.erase(name);
    return base;
}

// Answers the output that follows the header. When the output does not begin with one, the whole
// text comes back behind a marker, so the caller's comparison fails and prints what was really
// written.
std::string after_header(const std::string& out) {
    std::smatch found;
    // regex_search also finds a header further down, hence the check that the match starts at 0.
    if (!std::regex_search(out, found, header) || found.position(0) != 0)
        return "<no header>" + out;
    return found.suffix();
}

// Builds the expected line with the program's own formatter, so the tests that use it check paths
// and states. The column layout is pinned separately, with literal text, in the listing test.
std::string line(const std::string& path, int state) {
    return nogui::comparison_line(path, state) + "\n";
}

class nogui_run : public zarn_test {
  protected:
    // The base class has to go first: it sets left and right, which are empty paths until then.
    void SetUp() override {
        zarn_test::SetUp();
        write_tree(left, left_start);
        write_tree(right, right_start);
    }
};

TEST_F(nogui_run, nogui_alone_asks_for_a_project) {
    auto result = zarn({"--nogui"});
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.err, missing_argument);
    EXPECT_EQ(result.out, "");
    // With --verbose the header is already out when the missing project is noticed, so standard
    // output holds just that.
    result = zarn({"--nogui", "--verbose"});
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.err, missing_argument);
    EXPECT_TRUE(std::regex_match(result.out, header)) << result.out;
}

TEST_F(nogui_run, proj_nosync_lists_every_entry_and_changes_nothing) {
    // The name has 40 characters, ten more than the column of 30, so it has to be shortened in the
    // listing.
    const std::string long_name = "a_rather_long_folder/with_a_long_file.md";
    ASSERT_EQ(long_name.size(), 40u);
    write_file(left / long_name, "deep", t0);
    write_file(right / "sub/b.txt", "b", t0);
    const tree left_before = read_tree(left), right_before = read_tree(right);
    const std::string project = save_project("Listing", 4);

    const auto result = zarn({"--nogui", "--verbose", "--proj_nosync", "--project=" + project});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string shown = "a_rat..." + long_name.substr(18);
    // The first 5 characters, three dots and the last 22 (from index 18 of 40) make exactly 30, so
    // the padding is empty here. The marker between the columns takes 15 more.
    EXPECT_EQ(line(long_name, 2), shown + std::string(30 - shown.size(), ' ') + " <<< left      \n");
    // Entries of both sides come in one sorted list, a folder ahead of its contents. The states
    // seen here are 1 for equal, 2 for only on the left, 3 for only on the right, 6 for left
    // newer, 7 for right newer and 8 for different bytes at the same time.
    EXPECT_EQ(after_header(result.out),
              "loading project '" + project + "'...\n" + "Analyzing ...\n" + line("a_rather_long_folder", 2) +
                  line(long_name, 2) + line("conflict.txt", 8) + line("dir_left", 2) +
                  line("dir_left/x.txt", 2) + line("dir_right", 3) + line("dir_right/y.txt", 3) +
                  line("left_newer.txt", 6) + line("only_left.txt", 2) + line("only_right.txt", 3) +
                  line("right_newer.txt", 7) + line("same.txt", 1) + line("sub", 3) + line("sub/b.txt", 3) +
                  "... done!\n");
    // A right-only entry leaves the left column blank and is aligned to the right edge: 21 spaces
    // and the 9 characters of sub/b.txt make 30.
    EXPECT_NE(result.out.find("\n" + std::string(30, ' ') + "     right >>> " + std::string(21, ' ') +
                              "sub/b.txt\n"),
              std::string::npos);
    EXPECT_EQ(read_tree(left), left_before);
    EXPECT_EQ(read_tree(right), right_before);
}

TEST_F(nogui_run, entries_deleted_on_one_side_show_without_marker) {
    const std::string project = save_project("Deleted", 4);
    // This run has to come first. It copies both files across and leaves the history by which a
    // later run tells a deleted entry from a new one.
    ASSERT_EQ(zarn({"--nogui", "--project=" + project}).status, 0);
    fs::remove(left / "only_left.txt");
    fs::remove(right / "only_right.txt");

    const auto result = zarn({"--nogui", "--verbose", "--proj_nosync", "--project=" + project});
    EXPECT_EQ(result.status, 0) << result.err;
    // only_left.txt has 13 characters, so 17 spaces fill its column of 30. The two columns meet
    // without the 15 characters of a marker, which gives two pads in a row. only_right.txt is one
    // character longer and takes one space less in each.
    const std::string pad = std::string(30 - 13, ' ');
    EXPECT_NE(result.out.find("\nonly_left.txt" + pad + pad + "only_left.txt\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("\nonly_right.txt" + pad.substr(1) + pad.substr(1) + "only_right.txt\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find(line("only_left.txt", 2)), std::string::npos);
}

// The expected trees after one run of each built-in template on the fixture.
struct template_case {
    int sync_type;
    const char* name;
    tree left, right;
};

// Backup makes the right side equal to the left, dropping what was only there. Collect and
// Distribute bring everything to one side and leave the other as it was. Merge and Mirror exchange
// new and newer entries both ways. The rows stand in the order of their sync_type, and the
// deletion test picks Mirror by index 4.
std::vector<template_case> template_cases() {
    // conflict.txt is not in this list nor in the one for the right side: its two versions have
    // the same time, so neither wins and each side keeps its own, LL on the left and RRRR on the
    // right. Only Collect and Distribute add it.
    const tree merged_left =
        with(left_start, right_start, {"right_newer.txt", "only_right.txt", "dir_right", "dir_right/y.txt"});
    const tree merged_right =
        with(right_start, left_start, {"left_newer.txt", "only_left.txt", "dir_left", "dir_left/x.txt"});
    return {
        {0, "Backup", left_start, left_start},
        {1, "Collect", with(merged_left, right_start, {"conflict.txt"}), right_start},
        {2, "Distribute", left_start, with(merged_right, left_start, {"conflict.txt"})},
        {3, "Merge", merged_left, merged_right},
        {4, "Mirror", merged_left, merged_right},
    };
}

TEST_F(nogui_run, each_built_in_template_twice) {
    for (const auto& c : template_cases()) {
        SCOPED_TRACE(c.name);
        // Each template starts from the untouched fixture. The project name differs too, so no
        // case runs on the project of an earlier one.
        fs::remove_all(left);
        fs::remove_all(right);
        write_tree(left, left_start);
        write_tree(right, right_start);
        const std::string project = save_project(c.name, c.sync_type);

        auto result = zarn({"--nogui", "--verbose", "--project=" + project});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        // conflict.txt sorts before the other names of the fixture, so its line follows the
        // heading directly.
        EXPECT_NE(result.out.find("Analyzing ...\nconflict.txt"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("starting synchronization ...\n"), std::string::npos);
        // The closing text is exactly 10 characters with its line break, so nothing may follow it.
        EXPECT_EQ(result.out.substr(result.out.size() - 10), "... done!\n");
        EXPECT_EQ(read_tree(left), c.left);
        EXPECT_EQ(read_tree(right), c.right);

        // Running again on the result must change nothing, with the history of the first run now
        // in place. Without --verbose a successful run prints nothing at all.
        result = zarn({"--nogui", "--project=" + project});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(read_tree(left), c.left) << "second run";
        EXPECT_EQ(read_tree(right), c.right) << "second run";
    }
}

TEST_F(nogui_run, mirror_carries_a_deletion_over) {
    const std::string project = save_project("Carry", 4);
    // The first run brings both sides together and records it. Without that, the entries removed
    // below would look new on the side that still has them and be copied back.
    ASSERT_EQ(zarn({"--nogui", "--project=" + project}).status, 0);
    fs::remove(left / "only_left.txt");
    // One deletion is made on each side, so both directions are covered, and this one is a whole
    // folder.
    fs::remove_all(right / "dir_left");
    const auto result = zarn({"--nogui", "--project=" + project});
    EXPECT_EQ(result.status, 0) << result.err;
    const auto cases = template_cases();
    const auto& mirror = cases[4];
    // Both trees lose both deletions. What still differs between them is conflict.txt, which
    // Mirror left alone.
    EXPECT_EQ(read_tree(left), without(mirror.left, {"only_left.txt", "dir_left", "dir_left/x.txt"}));
    EXPECT_EQ(read_tree(right), without(mirror.right, {"only_left.txt", "dir_left", "dir_left/x.txt"}));
}

TEST_F(nogui_run, one_element_only) {
    const std::string project = save_project("Element", 4);
    // The element is passed as a separate argument here, while the project uses the form with an
    // equals sign.
    const auto result =
        zarn({"--nogui", "--verbose", "--proj-element", "only_left.txt", "--project=" + project});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Analyzing element 'only_left.txt' ...\n" + line("only_left.txt", 2) +
                              "starting synchronization ...\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(read_tree(left), left_start);
    // The other differences of the fixture stay as they were; the single named file is the one
    // change.
    EXPECT_EQ(read_tree(right), with(right_start, left_start, {"only_left.txt"}));
}

TEST_F(nogui_run, an_element_outside_the_folders_is_refused) {
    const std::string project = save_project("Outside", 4);
    // The file really exists where the two relative paths lead, so the refusal cannot come from a
    // missing file.
    write_file(root / "secret.txt", "secret", t0);
    // The paths leave the base folder in three ways: directly through the parent, as an absolute
    // path, and by first entering a folder that exists inside. The third resolves to the same file
    // as the first.
    for (const char* element : {"../secret.txt", "/etc/hostname", "dir_left/../../secret.txt"}) {
        const auto result = zarn({"--nogui", "--proj-element", element, "--project=" + project});
        EXPECT_EQ(result.status, 255) << element;
        EXPECT_NE(result.err.find(element), std::string::npos) << result.err;
    }
    EXPECT_EQ(read_tree(left), left_start);
    EXPECT_EQ(read_tree(right), right_start);
}

TEST_F(nogui_run, a_missing_base_folder_is_not_created_and_fails_the_run) {
    const fs::path missing = root / "missing";
    const std::string project = save_project("Missing", 4, {missing.string()}, {right.string()});
    const auto result = zarn({"--nogui", "--project=" + project});
    // The project itself loads, so this is a failed run and not the 255 given for a project that
    // cannot be opened.
    EXPECT_EQ(result.status, nogui::run_failed);
    EXPECT_EQ(result.err, "Base path not found! The path: \"" + missing.string() +
                              "\" was not found... aborting!\nProgram Terminated: Path does not exist!\n");
    // Creating the folder would turn a wrong path into an empty side of the pair.
    EXPECT_FALSE(fs::exists(missing));
    // The debug channel gets the same line.
    EXPECT_NE(zarn({"--nogui", "--debug", "--project=" + project})
                  .out.find("Program Terminated: Path does not exist!\n"),
              std::string::npos);
    EXPECT_EQ(read_tree(right), right_start);
}

TEST_F(nogui_run, a_project_file_that_cannot_be_opened) {
    // A path that does not exist and a path that is a folder must end in the same message.
    for (const fs::path& path : {root / "absent.zarn.proj", left}) {
        const auto result = zarn({"--nogui", "--verbose", "--project=" + path.string()});
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(result.err,
                  "The project file specified in the command line cannot be opened.\nThis error occured "
                  "while trying "
                  "to load the following project file:\n\n" +
                      path.string() + "\n\nPlease check the path and try again.\n");
        // The loading line is written before the file is opened, so it appears even though the
        // load fails.
        EXPECT_EQ(after_header(result.out), "loading project '" + path.string() + "'...\n");
    }
}

TEST_F(nogui_run, a_damaged_project_file_fails_the_run) {
    const fs::path path = root / "damaged.zarn.proj";
    write_file(path, "this is no project\n", t0);
    const auto result = zarn({"--nogui", "--project=" + path.string()});
    // The file opens but its content is not a project, which gives run_failed instead of the 255
    // for one that cannot be opened.
    EXPECT_EQ(result.status, nogui::run_failed);
    EXPECT_NE(result.err.find("invalid signature\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Program Terminated: invalid signature\n"), std::string::npos) << result.err;
    EXPECT_EQ(read_tree(left), left_start);
    EXPECT_EQ(read_tree(right), right_start);
}

TEST_F(nogui_run, an_entry_that_cannot_be_synchronised_fails_the_run) {
    // A file on the left where the right side holds a folder with a file in it: the folder cannot go,
    // so the newer left file cannot take its place.
    write_file(left / "clash", "file", t0 + 100);
    write_file(right / "clash/inner.txt", "inner", t0);
    const std::string project = save_project("Clash", 4);
    const auto result = zarn({"--nogui", "--verbose", "--project=" + project});
    // One entry failing does not stop the run, so the status is elements_failed rather than
    // run_failed.
    EXPECT_EQ(result.status, nogui::elements_failed) << result.out << result.err;
    EXPECT_NE(result.out.find("Error: Previous operation was not complete. "), std::string::npos)
        << result.out;
    // The file inside the folder survives the failed replacement.
    EXPECT_EQ(read_file(right / "clash/inner.txt"), "inner");
}

}  // namespace
}  // namespace bv::e2e
