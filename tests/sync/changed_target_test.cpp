// What execution must not take away: a file that the user wrote after the analysis stays, with the
// element's error; a hidden temporary file that a killed copy left keeps no folder from going, while one
// of a copy still at work stays.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "sync/filesystem/error_text.hpp"
#include "sync/module.hpp"
#include "sync/templates.hpp"
#include "tests/support/ended_process.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/sync/module_fixture.hpp"

// The program has to declare this variable itself; running_other_program hands it on so that the
// child gets the test's environment.
extern char** environ;

namespace bv::sync {
namespace {

using bv::testing::module_access;
using testing::temp_pair;
namespace fs = std::filesystem;
using bv::testing::read_file;

// The base of the file times in this file. Fixed times make "older", "newer" and "the same" exact,
// whatever the clock or the speed of the run.
constexpr std::int64_t t0 = 1700000000;

// A failed ASSERT here leaves only this helper: the test is marked as failed but runs on.
void write(const std::string& path, const std::string& bytes, std::int64_t seconds, long nanoseconds = 0) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    // Access and modification time get the same value. They are set after the stream above is
    // closed, since a later flush would replace the time with the current one.
    const timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds},
                               {static_cast<time_t>(seconds), nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// What happens to the right file between the analysis and the execution. In the last case size and
// time say nothing, so only the identity of the file can give the change away.
enum class change { none, rewritten, same_size_and_time_other_file };

struct changed_case {
    const char* what;
    bool removal;  // the plan removes the right file; else it replaces it with the left one
    unsigned copy_threads;
    change after_analysis;
};

class changed_target : public temp_pair {};

// The plan is made first, then the target changes, then the old plan is executed. Where the target
// did change, the user's bytes must survive and the element must report EAGAIN; the unchanged
// cases show that the same plan otherwise goes through.
TEST_F(changed_target, a_file_written_after_the_analysis_is_neither_replaced_nor_removed) {
    const changed_case cases[] = {
        {"an unchanged target is replaced", false, 0, change::none},
        {"an unchanged target is replaced by a pooled copy", false, 4, change::none},
        {"an unchanged target is removed", true, 0, change::none},
        {"a rewritten target is not replaced", false, 0, change::rewritten},
        {"a rewritten target is not replaced by a pooled copy", false, 4, change::rewritten},
        {"a rewritten target is not removed", true, 0, change::rewritten},
        {"another file of the same size and time is not replaced", false, 4,
         change::same_size_and_time_other_file},
        {"another file of the same size and time is not removed", true, 0,
         change::same_size_and_time_other_file},
    };
    const std::string target = right_base() + "/x.bin";
    for (const changed_case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& base : {left_base(), right_base()}) {
            fs::remove_all(base);
            fs::create_directories(base);
        }
        // The same on both sides and in the history, so it gives the engine nothing to do. In the
        // removal cases the left folder would be empty without it.
        write(left_base() + "/kept.txt", "k", t0);
        write(right_base() + "/kept.txt", "k", t0);
        write(target, "old right", t0, 250);
        // In a removal case the left file is missing while the history names it, which the mirror
        // template takes as a deletion to repeat on the right.
        if (!c.removal)
            write(left_base() + "/x.bin", "newer left", t0 + 100);
        module engine;
        engine.copy_threads = c.copy_threads;
        engine.set_project(project);
        engine.set_template(template_::mirror());
        store_history(engine, {"kept.txt", "x.bin"}, {"kept.txt", "x.bin"});
        std::vector<module::progress_info> reports;
        engine.sync_progress.connect([&reports](const module::progress_info& info) {
            if (info.phase == module::executed && info.path == "x.bin")
                reports.push_back(info);
        });
        engine.analyze();
        const auto& items = engine.element_list();
        const auto x =
            std::find_if(items.begin(), items.end(), [](const element& e) { return e.name == "x.bin"; });
        ASSERT_NE(x, items.end());
        // A replacement is planned as two actions, removal and copy, a deletion as removal alone.
        // Without this check a wrong plan could leave the target untouched and look like
        // protection.
        ASSERT_EQ(x->action & (element::remove_right | element::copy_left_to_right),
                  c.removal ? element::remove_right : element::remove_right | element::copy_left_to_right);

        // An empty text stands for a target that must be gone.
        std::string expected = c.removal ? "" : "newer left";
        switch (c.after_analysis) {
            case change::none:
                break;
            case change::rewritten:
                // The time t0 + 50 is still older than the left file's t0 + 100, so a test for
                // "left is newer" would go on to replace it.
                write(target, "the user's new work", t0 + 50);
                expected = "the user's new work";
                break;
            case change::same_size_and_time_other_file:
                // "old right" and "new right" both have 9 bytes, and both files carry t0 and 250
                // ns. Renaming keeps that time but puts another file under the name, where writing
                // in place would have kept the same one.
                write(right_base() + "/saved", "new right", t0, 250);
                fs::rename(right_base() + "/saved", target);
                expected = "new right";
                break;
        }
        // Runs the plan as it stands. A new analysis would see the changed file and plan afresh.
        module_access::execute(engine);

        const bool kept = c.after_analysis != change::none;
        EXPECT_EQ(fs::exists(target), !expected.empty());
        if (!expected.empty()) {
            EXPECT_EQ(read_file(target), expected);
        }
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].error, kept ? EAGAIN : 0);
        EXPECT_EQ(engine.pair_stats().errors, kept ? 1 : 0);
        const std::string error_line =
            "Error: Previous operation was not complete. " + filesystem::error_text(EAGAIN) + "...\n";
        // Compared with kept, so that the line must be there after a refusal and must be missing
        // after a success.
        EXPECT_EQ(engine.run_log_text().find(error_line) != std::string::npos, kept);
        // Nothing of the copy is left beside the kept file.
        for (const auto& item : fs::directory_iterator(right_base()))
            EXPECT_NE(item.path().filename().string().rfind(".zarn-", 0), 0u) << item.path();
    }
}

class abandoned_temporaries : public temp_pair {};

using bv::testing::ended_process;

// A process that still runs another program.
pid_t running_other_program() {
    pid_t child = 0;
    // Arrays and not literals, because the argument vector takes pointers to writable characters.
    char sleep_path[] = "/bin/sleep";
    char seconds[] = "60";
    char* const argv[] = {sleep_path, seconds, nullptr};
    // The caller has to kill and reap the child. It sleeps far longer than the cases need, so its
    // process number stays in use while they run.
    EXPECT_EQ(::posix_spawn(&child, sleep_path, nullptr, nullptr, argv, environ), 0);
    return child;
}

// The process number in the hidden file's name decides: the file goes with its folder unless that
// process is a copy still at work.
TEST_F(abandoned_temporaries, a_killed_copys_file_keeps_no_deleted_folder_while_a_running_copys_file_stays) {
    const pid_t other_program = running_other_program();
    const struct {
        const char* what;
        pid_t pid;
        bool swept;
    } cases[] = {
        {"a process that has ended", ended_process(), true},
        {"a process that runs another program", other_program, true},
        {"this process, a copy under way", ::getpid(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& base : {left_base(), right_base()}) {
            fs::remove_all(base);
            write(base + "/kept.txt", "k", t0);
        }
        fs::create_directories(right_base() + "/d");
        // For process 4242 the name is .zarn-copy-4242-0123456789abcdef.
        const std::string hidden =
            right_base() + "/d/.zarn-copy-" + std::to_string(c.pid) + "-0123456789abcdef";
        write(hidden, "part of a copy", t0);
        module engine;
        engine.set_project(project);
        engine.set_template(template_::mirror());
        // The history knows the folder but not the hidden file, so the folder counts as deleted on
        // the left and the file as something found in it.
        store_history(engine, {"d", "kept.txt"}, {"d", "kept.txt"});
        engine.sync();  // the folder was deleted on the left
        EXPECT_EQ(fs::exists(hidden), !c.swept);
        EXPECT_EQ(fs::exists(right_base() + "/d"), !c.swept);
        // Holds for the running copy too: a folder that stays because of its file is no error.
        EXPECT_EQ(engine.pair_stats().errors, 0);
        EXPECT_TRUE(fs::exists(right_base() + "/kept.txt"));
    }
    ::kill(other_program, SIGKILL);
    ::waitpid(other_program, nullptr, 0);
}

}  // namespace
}  // namespace bv::sync
