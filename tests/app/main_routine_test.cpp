/*
 * Tests the main routine in two ways. The first tests hand it fake services that record each call
 * as text, so the order of thread starts, the run itself and the thread stops can be compared as
 * one list. The later tests start the built program with a command line and look at its exit
 * status and output. The options are process-wide state, so each test that calls main directly
 * resets them first.
 */
#include "app/main_routine.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "core/exception.hpp"
#include "core/log_channel.hpp"
#include "tests/support/run_program.hpp"

namespace bv {
namespace {

// The callbacks from services hold a pointer to this object, so it must stay in place and outlive
// main's use of them. The windowed callback also keeps its own copy of gui.
struct fake_run {
    std::vector<std::string> calls;
    main_services services(std::function<int()> gui) {
        return {
            [this](int argc, char** argv) {
                calls.push_back("nogui " + std::to_string(argc) + " " + argv[0]);
                return 7;
            },
            [this, gui](int argc, char** argv) {
                // Appends " end" only if argv[argc] is null, the terminator that C and C++ promise
                // for a program's arguments; the expected text of the windowed test thus checks
                // the terminator too.
                calls.push_back("gui " + std::to_string(argc) + " " + argv[0] + (argv[argc] ? "" : " end"));
                return gui();
            },
            [this] { calls.push_back("start monitoring"); },
            [this] { calls.push_back("stop monitoring"); },
            [this] { calls.push_back("start worker"); },
            [this] { calls.push_back("stop worker"); }};
    }
};

TEST(main_routine, windowed_run_starts_and_stops_the_threads_in_order) {
    core::application::program_options = {};
    fake_run run;
    EXPECT_EQ(main(run.services([] { return 3; })), 3);
    // The stops mirror the starts: the worker starts last and stops first, so monitoring runs for
    // the worker's whole life.
    EXPECT_EQ(run.calls, (std::vector<std::string>{"start monitoring", "start worker",
                                                   "gui 1 brevan.exe -style=motif end", "stop worker",
                                                   "stop monitoring"}));
}

TEST(main_routine, nogui_starts_no_thread) {
    core::application::program_options = {};
    core::application::program_options.nogui = true;
    fake_run run;
    // The 7 comes from the nogui callback; the windowed one would have given 0, so the result
    // alone tells which of them ran.
    EXPECT_EQ(main(run.services([] { return 0; })), 7);
    EXPECT_EQ(run.calls, std::vector<std::string>{"nogui 1 brevan.exe -style=motif"});
    core::application::program_options = {};
}

TEST(main_routine, an_exception_from_the_windowed_run_stops_both_threads_and_answers_minus_one) {
    core::application::program_options = {};
    // One round throws from the program's own exception family, the other a standard exception,
    // since both have to end in the same cleanup and the same -1.
    for (const bool own_family : {true, false}) {
        std::vector<std::string> pieces;
        boost::signals2::scoped_connection c =
            core::debug.connect([&](const std::string& p) { pieces.push_back(p); });
        fake_run run;
        EXPECT_EQ(main(run.services([own_family]() -> int {
                      if (own_family)
                          throw core::application::data_bad_io();
                      throw std::runtime_error("boom");
                  })),
                  -1);
        EXPECT_EQ(run.calls.back(), "stop monitoring");
        EXPECT_EQ(run.calls[run.calls.size() - 2], "stop worker");
        // Just the last four pieces are compared, because constructing data_bad_io sends trace
        // pieces of its own to the same channel beforehand. The program's own exception is
        // reported by its what() text, "Unknown exception", and not by its message(), "bad io".
        const std::vector<std::string> tail(pieces.end() - 4, pieces.end());
        EXPECT_EQ(tail, (std::vector<std::string>{
                            "Unhandled exception: ", own_family ? "Unknown exception" : "boom", "\n",
                            "Abnormal program termination!\n"}));
    }
}

// The built program, run as a user would with these words: its exit status and what it wrote to either
// stream.
struct zarn_run {
    int status;
    std::string output;
};

// Arguments are split at white space with no quoting, so one argument cannot contain a space. The
// output is standard output followed by standard error, whatever order they were written in.
zarn_run run_zarn(const std::string& arguments) {
    // ZARN_BINARY must be set to the program's path, as a std::string cannot be built from a null
    // pointer.
    std::vector<std::string> argv{std::getenv("ZARN_BINARY")};
    std::istringstream words(arguments);
    for (std::string word; words >> word;)
        argv.push_back(word);
    const testing::program_result ran = testing::run_program(std::move(argv));
    return {ran.status, ran.out + ran.err};
}

TEST(zarn_program, help_prints_the_table_and_ends_with_255) {
    const auto result = run_zarn("--help");
    EXPECT_EQ(result.status, 255);
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(result.output.rfind("Allowed options:\n", 0), 0u);
    EXPECT_NE(result.output.find("--proj_nosync"), std::string::npos);
    EXPECT_EQ(result.output.substr(result.output.size() - 2), "\n\n");
}

TEST(zarn_program, a_command_line_that_cannot_be_parsed_ends_with_255_silently) {
    // In order: an unknown option, an option without its value, a value given to a switch, and an
    // option given twice.
    for (const char* arguments : {"--unknown", "--project", "--nogui=1", "--profile a --profile b"}) {
        const auto result = run_zarn(arguments);
        EXPECT_EQ(result.status, 255) << arguments;
        EXPECT_EQ(result.output, "") << arguments;
    }
}

TEST(zarn_program, a_bare_word_is_ignored) {
    EXPECT_EQ(run_zarn("--help bare").status, 255);
    EXPECT_NE(run_zarn("--help bare").output.find("Allowed options"), std::string::npos);
}

}  // namespace
}  // namespace bv
