/*
 * Checks how a command line becomes the program's options, from splitting the raw text by the
 * Windows rules to the stored values and the echo switches of the log channels. The options and
 * channels are process-wide, so the fixture resets them around each of its tests. A parse that
 * answers false must leave the options as they were, which several tests confirm through the
 * accessor functions.
 */
#include "app/options.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/log_channel.hpp"

namespace bv::core::application {
namespace {

class options_test : public ::testing::Test {
  protected:
    void SetUp() override {
        program_options = options{};
        verbose.echo = false;
        debug.echo = false;
    }
    // Resets again afterwards, so that tests of other suites in this process do not inherit
    // options or echoes.
    void TearDown() override { SetUp(); }
};

TEST_F(options_test, no_arguments_keep_the_initial_values) {
    EXPECT_TRUE(parse_command_line(""));
    EXPECT_EQ(profile(), "default");
    EXPECT_FALSE(nogui_mode());
    EXPECT_EQ(project_file(), "");
}

TEST_F(options_test, values_switches_and_a_quoted_path) {
    // The quotes keep the space inside the project path, and the trailing bare word is accepted
    // without being stored. Spelling matters: the switch has an underscore in --proj_nosync, while
    // --proj-element and --proj-left have hyphens.
    EXPECT_TRUE(
        parse_command_line("--profile work --nogui --project \"/home/ann/my projects/a.zarn.proj\" "
                           "--proj_nosync --proj-element sub/b.txt --proj-left /x bare"));
    EXPECT_EQ(profile(), "work");
    EXPECT_TRUE(nogui_mode());
    EXPECT_TRUE(no_sync());
    EXPECT_EQ(project_file(), "/home/ann/my projects/a.zarn.proj");
    EXPECT_EQ(project_element(), "sub/b.txt");
    EXPECT_EQ(program_options.proj_left, "/x");
}

TEST_F(options_test, failures_answer_false_and_store_nothing) {
    for (const char* line : {"--unknown", "--project", "--nogui=1", "--profile a --profile b",
                             "--proj-nosync", "--help --nogui"}) {
        // Each line starts from fresh options, so a value left by one line cannot show up as a
        // failure of the next.
        SetUp();
        EXPECT_FALSE(parse_command_line(line)) << line;
        EXPECT_FALSE(nogui_mode()) << line;
        EXPECT_EQ(profile(), "default") << line;
    }
}

TEST_F(options_test, verbose_and_debug_switch_the_echoes) {
    EXPECT_TRUE(parse_arguments({"--verbose"}));
    EXPECT_TRUE(verbose.echo);
    EXPECT_FALSE(debug.echo);
    EXPECT_TRUE(parse_arguments({"--debug"}));
    EXPECT_TRUE(debug.echo);
}

TEST_F(options_test, help_prints_the_table_as_one_piece_then_a_line_feed) {
    std::vector<std::string> pieces;
    boost::signals2::scoped_connection c = out.connect([&](const std::string& p) { pieces.push_back(p); });
    // Stops the echo while the table is sent; the connected slot still receives the pieces. The
    // fixture does not reset this channel, so the test turns the echo back on itself.
    out.echo = false;
    EXPECT_FALSE(parse_arguments({"--help", "--verbose"}));
    out.echo = true;
    // Has to stop the test on failure, since the next lines index both pieces.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[1], "\n");
    EXPECT_EQ(pieces[0].rfind("Allowed options:\n  --help ", 0), 0u);
    EXPECT_NE(pieces[0].find("  --project arg           project to be loaded. \n"), std::string::npos);
    // Help wins over the switch beside it: --verbose is not applied.
    EXPECT_FALSE(verbose.echo);
}

TEST(split_windows_command_line, follows_the_windows_rules) {
    struct row {
        const char* line;
        std::vector<std::string> arguments;
    };
    const row rows[] = {
        {"", {}},
        {"  a   b\tc ", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\\b \\\\x", {"a\\b", "\\\\x"}},
        {"\\\"a\\\"", {"\"a\""}},
        {"\"C:\\dir\\\\\" next", {"C:\\dir\\", "next"}},
        {"\"\"", {""}},
        {"pre\"mid dle\"post", {"premid dlepost"}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(split_windows_command_line(r.line), r.arguments) << r.line;
}

}  // namespace
}  // namespace bv::core::application
