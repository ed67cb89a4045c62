#include "sync/history_update.hpp"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "core/exception.hpp"
#include "core/log_channel.hpp"
#include "sync/module.hpp"
#include "sync/templates.hpp"
#include "tests/sync/module_fixture.hpp"

namespace bv::sync {
namespace {

using bv::testing::module_access;
namespace fs = std::filesystem;
using names = std::set<std::string>;

// The histories and the seen sets are input, the after sets the expected result; merge_history()
// rewrites the two histories it is given.
struct merge_case {
    const char* what;
    names left_history, right_history, seen_left, seen_right;
    names left_after, right_after;
    names unread = {};  // folders that a listing could not read
};

// A name held by just one history is in dispute (X). In the first case b leaves both sets although
// both sides hold it, while c, in neither history, enters both. With the dispute gone, the second
// case takes b in again. On a first run a name seen on one side only is recorded for that side
// alone.
TEST(history_merge, follows_the_symmetric_difference_rule) {
    const merge_case cases[] = {
        {"a name one history lacks and both sides agree on is dropped: X = {b}",
         {"a", "b"},
         {"a"},
         {"a", "b", "c"},
         {"a", "b", "c"},
         {"a", "c"},
         {"a", "c"}},
        {"the next run that sees the same adds b to both",
         {"a", "c"},
         {"a", "c"},
         {"a", "b", "c"},
         {"a", "b", "c"},
         {"a", "b", "c"},
         {"a", "b", "c"}},
        {"a name in both histories leaves both when the entry vanished from both sides",
         {"a", "gone"},
         {"a", "gone"},
         {"a"},
         {"a"},
         {"a"},
         {"a"}},
        {"below an unread folder names keep their place; a name gone from both sides elsewhere leaves both",
         {"a", "d", "d/x", "gone"},
         {"a", "d", "d/x", "gone"},
         {"a", "d"},
         {"a", "d"},
         {"a", "d", "d/x"},
         {"a", "d", "d/x"},
         {"d"}},
        {"below an unread folder what the other side lists changes nothing",
         {"d", "d/y"},
         {"d"},
         {"d"},
         {"d", "d/y", "d/z"},
         {"d", "d/y"},
         {"d"},
         {"d"}},
        {"first run with empty histories takes what each side holds",
         {},
         {},
         {"l", "both"},
         {"r", "both"},
         {"l", "both"},
         {"r", "both"}},
        {"a name still apart on the sides keeps its history", {"x"}, {}, {"x"}, {}, {"x"}, {}},
    };
    for (const auto& c : cases) {
        names left = c.left_history, right = c.right_history;
        merge_history(left, right, c.seen_left, c.seen_right, c.unread);
        EXPECT_EQ(left, c.left_after) << c.what;
        EXPECT_EQ(right, c.right_after) << c.what;
    }
}

class history_after_sync : public testing::temp_pair {
  protected:
    static std::string stored_file(const module& engine, bool left_set) {
        return core::application::history_store("default").path(
            module_access::history_name(engine, left_set));
    }
    std::pair<history_set, history_set> stored(const module& engine) const {
        history_set left, right;
        const core::application::history_store store("default");
        store.load(module_access::history_name(engine, true), left);
        store.load(module_access::history_name(engine, false), right);
        return {left, right};
    }
};

TEST_F(history_after_sync, a_sync_merges_what_both_sides_hold_into_the_stored_sets) {
    for (const std::string& base : {left_base(), right_base()}) {
        file(base + "/a", 1000);
        file(base + "/b", 1000);
        file(base + "/c", 1000);
    }
    module engine;
    engine.set_project(project);
    engine.set_template(template_::merge());
    // The files are alike on both sides, so only the histories change. b is in the left one alone:
    // the first run drops it and adds c, the sets then agree, and the second run adds b.
    store_history(engine, {"a", "b"}, {"a"});
    engine.sync();
    EXPECT_EQ(stored(engine), std::make_pair(history_set{"a", "c"}, history_set{"a", "c"}));
    engine.sync();
    EXPECT_EQ(stored(engine), std::make_pair(history_set{"a", "b", "c"}, history_set{"a", "b", "c"}));

    // Gone from both sides, the name leaves both; found again on one side, it is new there.
    fs::remove(left_base() + "/b");
    fs::remove(right_base() + "/b");
    engine.sync();
    EXPECT_EQ(stored(engine), std::make_pair(history_set{"a", "c"}, history_set{"a", "c"}));
    file(left_base() + "/b", 1000);
    engine.analyze();
    const auto& items = engine.element_list();
    const auto b =
        std::find_if(items.begin(), items.end(), [](const element& e) { return e.relative_path == "b"; });
    ASSERT_NE(b, items.end());
    // Had b stayed in the right history, the state would be orphan_left, a file deleted on the
    // right.
    EXPECT_EQ(b->state, element::single_left);
}

TEST_F(history_after_sync, mirror_copies_a_new_file_that_takes_the_name_of_one_deleted_before) {
    // The left side keeps an entry: an emptied side is never mirrored.
    for (const std::string& base : {left_base(), right_base()}) {
        file(base + "/notes.txt", 1000);
        file(base + "/kept.txt", 1000);
    }
    module engine;
    engine.set_project(project);
    engine.set_template(template_::mirror());
    engine.sync();
    fs::remove(left_base() + "/notes.txt");
    engine.sync();  // the deletion is carried over to the right
    ASSERT_FALSE(fs::exists(right_base() + "/notes.txt"));
    file(left_base() + "/notes.txt", 2000, 7);
    engine.sync();
    EXPECT_EQ(fs::file_size(left_base() + "/notes.txt"), 7u);
    EXPECT_EQ(fs::file_size(right_base() + "/notes.txt"), 7u);
}

TEST_F(history_after_sync, an_unreadable_folder_keeps_the_names_below_it) {
    for (const std::string& base : {left_base(), right_base()})
        file(base + "/d/in.txt", 1000);
    // Declared before the engine, which keeps using it: fail() takes effect after the engine is
    // built, and the object must outlive it.
    testing::unreadable_folders files;
    module engine(files);
    engine.set_project(project);
    store_history(engine, {"d", "d/in.txt"}, {"d", "d/in.txt"});
    // The base listings still show d, but d/in.txt can no longer be seen on either side; only the
    // knowledge that d was not read keeps the name.
    files.fail(left_base() + "/d");
    files.fail(right_base() + "/d");
    engine.sync();
    EXPECT_EQ(stored(engine), std::make_pair(history_set{"d", "d/in.txt"}, history_set{"d", "d/in.txt"}));
}

TEST_F(history_after_sync, names_below_an_unread_folder_stay_while_a_name_gone_from_both_sides_goes) {
    for (const std::string& base : {left_base(), right_base()})
        file(base + "/d/in.txt", 1000);
    testing::unreadable_folders files;
    module engine(files);
    engine.set_project(project);
    store_history(engine, {"d", "d/in.txt", "gone"}, {"d", "d/in.txt", "gone"});
    // One failing side is enough to protect the names below d, while gone lies outside it and is
    // dropped as usual.
    files.fail(left_base() + "/d");
    engine.sync();
    EXPECT_EQ(stored(engine), std::make_pair(history_set{"d", "d/in.txt"}, history_set{"d", "d/in.txt"}));
    // Each pass that read d no further counts as a fault of the run.
    EXPECT_EQ(engine.faults().unread_folders, 1);
}

TEST_F(history_after_sync, a_run_aborted_in_its_execution_leaves_no_stored_history) {
    file(left_base() + "/a", 1000);
    module engine;
    engine.set_project(project);
    engine.set_template(template_::mirror());
    store_history(engine, {"gone"}, {"gone"});
    bool executing = false;
    // The abort answers yes only from here on, so the analysis runs to its end and the history
    // files are already out of use when the execution stops. Their absence means that the next run
    // finds no stale name; the abort itself counts as no fault.
    engine.begin_sync.connect([&executing](const unsigned&) { executing = true; });
    engine.abort_query.connect([&executing] { return executing; });
    engine.sync();
    EXPECT_FALSE(fs::exists(stored_file(engine, true)));
    EXPECT_FALSE(fs::exists(stored_file(engine, false)));
    EXPECT_FALSE(engine.faults().any());
}

TEST_F(history_after_sync, a_first_sync_records_each_sides_own_names) {
    file(left_base() + "/l/x", 1000);
    file(right_base() + "/r", 1000);
    module engine;
    engine.set_project(project);  // the default template changes nothing
    engine.sync();
    // Folders count as names too, and nothing was copied, so the sets differ by side.
    EXPECT_EQ(stored(engine), std::make_pair(history_set{"l", "l/x"}, history_set{"r"}));
}

TEST_F(history_after_sync, a_history_that_cannot_be_rewritten_leaves_no_stored_set_and_the_run_goes_on) {
    file(left_base() + "/a", 1000);
    module engine;
    engine.set_project(project);
    store_history(engine, {"kept"}, {"kept"});
    // The right base folder vanishes before the history's re-listing, and nobody agrees to create it.
    engine.sync_progress.connect([this](const module::progress_info& info) {
        if (info.phase == module::writing_history)
            fs::remove_all(right_base());
    });
    bool ended = false;
    engine.end_sync.connect([&ended] { ended = true; });
    std::string errors;
    // core::err outlives this test and the lambda writes to a local string, so the connection must
    // end with the scope.
    const boost::signals2::scoped_connection listening =
        core::err.connect([&errors](const std::string& text) { errors += text; });
    engine.sync();
    EXPECT_TRUE(ended);
    // The left side could still be listed, yet its set is not stored either: the two sets are kept
    // as a pair or not at all.
    EXPECT_FALSE(fs::exists(stored_file(engine, true)));
    EXPECT_FALSE(fs::exists(stored_file(engine, false)));
    EXPECT_EQ(errors, "The history of the folder pair '" + left_base() + "' - '" + right_base() +
                          "' could not be saved: Path does not exist!\n");
    EXPECT_EQ(engine.faults().unsaved_histories, 1);
}

// A Mirror run that deletes b.txt and is killed before its history is saved whole: its next run must
// take a new b.txt for new, not for deleted on the other side.
TEST_F(history_after_sync, a_run_killed_before_or_between_its_history_saves_never_deletes_a_new_file) {
    for (const bool between : {false, true}) {
        SCOPED_TRACE(between ? "killed between the two saves" : "killed before the first save");
        for (const std::string& base : {left_base(), right_base()}) {
            fs::remove_all(base);
            file(base + "/b.txt", 1000);
        }
        project.name = between ? "between" : "before";
        {
            module first;
            first.set_project(project);
            first.set_template(template_::mirror());
            first.sync();
            ASSERT_EQ(stored(first), std::make_pair(history_set{"b.txt"}, history_set{"b.txt"}));
        }
        fs::remove(left_base() + "/b.txt");
        {
            // The run's steps up to the point of the kill.
            module killed;
            killed.set_project(project);
            killed.set_template(template_::mirror());
            module_access::begin_run(killed);
            killed.analyze();
            module_access::retire_history(killed);
            module_access::execute(killed);
            ASSERT_FALSE(fs::exists(right_base() + "/b.txt"));
            if (between) {
                module_access::save_history(killed);
                fs::remove(stored_file(killed, false));  // the second file never got written
            }
        }
        file(left_base() + "/b.txt", 2000, 5);
        module next;
        next.set_project(project);
        next.set_template(template_::mirror());
        next.sync();
        EXPECT_EQ(fs::file_size(left_base() + "/b.txt"), 5u);
        EXPECT_EQ(fs::file_size(right_base() + "/b.txt"), 5u);
    }
}

// The projects folder becomes a small tmpfs in a private mount namespace of a child process, and the
// disk fills up when the history is about to be written.
TEST_F(history_after_sync, a_full_disk_during_the_history_save_leaves_no_history_to_delete_a_new_file) {
    for (const std::string& base : {left_base(), right_base()}) {
        file(base + "/b.txt", 1000);
        file(base + "/kept.txt", 1000);
    }
    const std::string left = left_base(), right = right_base();
    // Answers the number of failed checks, 77 where no tmpfs can be had.
    const auto scenario = [&]() -> int {
        const std::string projects = core::application::history_store("default").folder();
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", projects.c_str(), "tmpfs", 0, "size=1m") != 0)
            return 77;
        int failures = 0;
        const auto check = [&failures](bool holds, const char* what) {
            if (!holds) {
                std::fprintf(stderr, "failed: %s\n", what);
                ++failures;
            }
        };
        const auto run = [this](const std::function<void(module&)>& prepare) {
            module engine;
            engine.set_project(project);
            engine.set_template(template_::mirror());
            prepare(engine);
            engine.sync();
            return engine.faults().unsaved_histories;
        };
        check(run([](module&) {}) == 0, "the first run saves its history");
        fs::remove(left + "/b.txt");
        const std::string filler = projects + "/filler";
        std::string errors;
        const boost::signals2::scoped_connection listening =
            core::err.connect([&errors](const std::string& text) { errors += text; });
        const int unsaved = run([&filler](module& engine) {
            engine.sync_progress.connect([&filler](const module::progress_info& info) {
                if (info.phase == module::writing_history) {
                    std::ofstream fill(filler, std::ios::binary);
                    const std::string block(4096, 'x');
                    while (fill.write(block.data(), block.size()))
                        ;
                }
            });
        });
        check(unsaved == 1, "the second run could not save its history");
        check(!fs::exists(right + "/b.txt"), "the deletion was carried over");
        check(errors.find("could not be saved: No space left on device\n") != std::string::npos,
              "the error line");
        for (fs::directory_iterator entry(projects), end; entry != end; ++entry)
            check(entry->path().extension() != ".history", "no history file is left");
        fs::remove(filler);
        file(left + "/b.txt", 3000, 4);
        check(run([](module&) {}) == 0, "the third run saves its history");
        check(fs::exists(right + "/b.txt") && fs::file_size(right + "/b.txt") == 4, "the new file is copied");
        check(fs::exists(left + "/b.txt"), "the new file is kept");
        ::umount(projects.c_str());
        return failures;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(scenario());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "checks that failed, listed on the standard error";
}

TEST_F(history_after_sync, a_history_that_cannot_be_taken_out_of_use_stops_the_pair_before_it_changes) {
    file(left_base() + "/a", 1000);
    module engine;
    engine.set_project(project);
    engine.set_template(template_::mirror());
    // A folder where the right set's file should be cannot be removed as a file.
    fs::create_directories(stored_file(engine, false) + "/inside");
    bool executed = false;
    engine.begin_sync.connect([&executed](const unsigned&) { executed = true; });
    // The message is checked as well, so the exception is caught by hand; getting past sync() is a
    // failure by itself.
    try {
        engine.sync();
        ADD_FAILURE() << "the run went on";
    } catch (const core::run_refused& refused) {
        EXPECT_EQ(std::string(refused.message()),
                  "The history of the folder pair '" + left_base() + "' - '" + right_base() +
                      "' cannot be taken out of use: " + std::strerror(EISDIR));
    }
    EXPECT_FALSE(executed);
    EXPECT_FALSE(fs::exists(right_base() + "/a"));
    // The same for one entry.
    engine.analyze_element("a");
    EXPECT_THROW(engine.sync_element("a"), core::run_refused);
    EXPECT_FALSE(fs::exists(right_base() + "/a"));
}

TEST_F(history_after_sync, a_single_entry_synchronisation_takes_the_history_out_of_use_before_it_changes) {
    file(left_base() + "/a", 1000);
    module engine;
    engine.set_project(project);
    engine.set_template(template_::mirror());
    store_history(engine, {"old"}, {"old"});
    // Starts as true so that the check fails if sync_started is never reported.
    bool stored_during_execution = true;
    engine.sync_progress.connect([&](const module::progress_info& info) {
        if (info.phase == module::sync_started)
            stored_during_execution =
                fs::exists(stored_file(engine, true)) || fs::exists(stored_file(engine, false));
    });
    engine.sync_element("a");
    EXPECT_FALSE(stored_during_execution);
    // A single-entry run changes its own name alone: old stays although neither side holds it,
    // where a whole run would drop it.
    EXPECT_EQ(stored(engine), std::make_pair(history_set{"a", "old"}, history_set{"a", "old"}));
}

}  // namespace
}  // namespace bv::sync
