/*
 * Runs the engine over whole folder pairs and checks which pairs a run takes, in what order it
 * signals its steps, when it refuses or stops, and what reaches its run log. The folder mode, the
 * rotation flag and the rotation index of the project together choose the pairs, and the run
 * leaves a new index in the module's project. Most listeners are connected before the run and note
 * what they receive, so the order of events can be compared afterwards. The last tests write to
 * the log channels directly, which live outside the module, and look at what its subscriptions let
 * through.
 */
#include "sync/module.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "core/exception.hpp"
#include "core/log_channel.hpp"
#include "sync/filesystem/bad_connection.hpp"
#include "sync/templates.hpp"
#include "tests/sync/module_fixture.hpp"

namespace bv::sync {
namespace {

using bv::testing::module_access;
using testing::signal_recorder;
using testing::temp_pair;
namespace fs = std::filesystem;

class module_run : public temp_pair {
  protected:
    // The pairs one sync takes, as the module's indices when each pair's analysis begins, and the
    // rotation index it leaves.
    std::pair<std::vector<std::pair<int, int>>, int> pairs_of_one_sync(int folder_mode, bool rotation,
                                                                       int rotation_index) {
        project.folder_mode = folder_mode;
        project.rotation = rotation;
        project.rotation_index = rotation_index;
        // A new module for each call, so that neither the chosen pair nor listeners of an earlier
        // call can influence the result.
        module engine;
        engine.set_project(project);
        std::vector<std::pair<int, int>> pairs;
        // The signal comes once at the start of each pair's analysis, when current_pair already
        // names that pair. This gives the pairs in the order they were taken.
        engine.directory_search.connect([&] { pairs.push_back(engine.current_pair()); });
        int stats = 0;
        engine.sync_stats.connect([&stats](const stats::object&) { ++stats; });
        engine.sync();
        EXPECT_EQ(stats, static_cast<int>(pairs.size()));
        return {pairs, engine.get_project().rotation_index};
    }

    // Replaces the side's list with three existing folders, for example right, right1 and right2,
    // so valid indices run from 0 to 2.
    void three_folders(std::vector<std::string>& side, const std::string& base) {
        side = {base, base + "1", base + "2"};
        for (const std::string& folder : side)
            fs::create_directories(folder);
    }
};

using pairs = std::vector<std::pair<int, int>>;

TEST_F(module_run, folder_mode_one_takes_every_right_folder_or_one_in_turn) {
    three_folders(project.right_folders, right_base());
    EXPECT_EQ(pairs_of_one_sync(1, false, 0), std::make_pair(pairs{{0, 0}, {0, 1}, {0, 2}}, 0));
    EXPECT_EQ(pairs_of_one_sync(1, false, 2), std::make_pair(pairs{{0, 0}, {0, 1}, {0, 2}}, 0));
    EXPECT_EQ(pairs_of_one_sync(1, true, 0), std::make_pair(pairs{{0, 0}}, 1));
    // The index after 2 would be 3, which is past the last of three folders, so the next run
    // starts again at 0.
    EXPECT_EQ(pairs_of_one_sync(1, true, 2), std::make_pair(pairs{{0, 2}}, 0));
    // An index outside 0 to 2 falls back to the first pair instead of being reduced by a
    // remainder: 7 % 3 would give 1 and take pair (0, 1). The run then leaves 1, as if it had
    // started from 0.
    EXPECT_EQ(pairs_of_one_sync(1, true, 7), std::make_pair(pairs{{0, 0}}, 1));
    EXPECT_EQ(pairs_of_one_sync(1, true, -4), std::make_pair(pairs{{0, 0}}, 1));
}

// Here the left index moves and the right one stays 0, the mirror image of folder mode 1.
TEST_F(module_run, folder_mode_two_rotates_the_left_folders) {
    three_folders(project.left_folders, left_base());
    EXPECT_EQ(pairs_of_one_sync(2, false, 1), std::make_pair(pairs{{0, 0}, {1, 0}, {2, 0}}, 0));
    EXPECT_EQ(pairs_of_one_sync(2, true, 1), std::make_pair(pairs{{1, 0}}, 2));
}

TEST_F(module_run, folder_mode_zero_takes_the_first_pair_and_ignores_rotation) {
    three_folders(project.left_folders, left_base());
    three_folders(project.right_folders, right_base());
    EXPECT_EQ(pairs_of_one_sync(0, true, 2), std::make_pair(pairs{{0, 0}}, 0));
    EXPECT_EQ(pairs_of_one_sync(0, false, 0), std::make_pair(pairs{{0, 0}}, 0));
}

// The steps are called one by one, so the pair set by select_pair can be seen after begin_run. A
// mode without a rule of its own offers no second pair, yet the rotation index still goes on from
// 5 to 6.
TEST_F(module_run, an_unknown_folder_mode_keeps_the_chosen_pair) {
    three_folders(project.right_folders, right_base());
    module engine;
    project.folder_mode = 9;
    project.rotation_index = 5;
    engine.set_project(project);
    engine.select_pair(0, 2);
    module_access::begin_run(engine);
    EXPECT_EQ(engine.current_pair(), std::make_pair(0, 2));
    EXPECT_FALSE(module_access::next_pair(engine));
    EXPECT_EQ(engine.get_project().rotation_index, 6);
}

// Adding one to the largest int would overflow, which is undefined for signed numbers. The index
// therefore has to become 0 even under mode 9, where nothing else limits it. With three right
// folders it is simply out of range, and the run takes the first pair and leaves 1.
TEST_F(module_run, a_stored_rotation_index_at_the_top_of_the_range_wraps_to_zero) {
    constexpr int largest = std::numeric_limits<int>::max();
    EXPECT_EQ(pairs_of_one_sync(0, true, largest), std::make_pair(pairs{{0, 0}}, 0));
    EXPECT_EQ(pairs_of_one_sync(9, true, largest), std::make_pair(pairs{{0, 0}}, 0));
    three_folders(project.right_folders, right_base());
    EXPECT_EQ(pairs_of_one_sync(1, true, largest), std::make_pair(pairs{{0, 0}}, 1));
}

TEST_F(module_run, folders_inside_each_other_refuse_the_run_before_anything_changes) {
    project.right_folders = {right_base(), left_base() + "/backup"};
    project.folder_mode = 1;
    file(left_base() + "/a.txt", 1000);
    module engine;
    engine.set_template(template_::mirror());
    // With rotation the run takes the first pair only; its next run would nest the right folder.
    project.rotation = true;
    engine.set_project(project);
    // Without an argument, run_pairs and check_pairs look at the pairs of the coming run. With
    // true they look at every pair the rotation will reach, and so find the nested one, (0, 1).
    EXPECT_EQ(engine.run_pairs(), (pairs{{0, 0}}));
    EXPECT_EQ(engine.run_pairs(true), (pairs{{0, 0}, {0, 1}}));
    EXPECT_NO_THROW(engine.check_pairs());
    EXPECT_THROW(engine.check_pairs(true), core::run_refused);
    project.rotation = false;
    engine.set_project(project);
    bool started = false;
    engine.sync_progress.connect([&](const module::progress_info& p) { started |= p.phase != 0; });
    try {
        engine.sync();
        ADD_FAILURE() << "the run went on";
    } catch (const core::run_refused& refused) {
        EXPECT_EQ(std::string(refused.message()), "The folder pair '" + left_base() + "' - '" + left_base() +
                                                      "/backup' cannot be synchronised: one folder lies "
                                                      "inside the other");
    }
    EXPECT_FALSE(started);
    // The first pair is in order by itself and would have copied a.txt here. That it did not shows
    // that all pairs are checked before the first one starts.
    EXPECT_FALSE(fs::exists(right_base() + "/a.txt"));
    EXPECT_FALSE(fs::exists(left_base() + "/backup"));
}

TEST_F(module_run, one_analysis_reports_its_signals_in_order) {
    file(left_base() + "/a.txt", 1000);
    file(left_base() + "/sub/b.txt", 1000);
    project.right_folders = {root + "/new_right"};
    module engine;
    engine.set_project(project);
    signal_recorder recorder(engine);
    recorder.create_missing = true;
    engine.analyze();
    // Events 0 to 2 are the search, the missing folder and phase 3, so 3 to 5 are the three
    // entries found on the left. They are sorted, compared and then cut out, which leaves a
    // sequence with a fixed order.
    std::vector<std::string> listed(recorder.events.begin() + 3, recorder.events.begin() + 6);
    std::sort(listed.begin(), listed.end());  // the listing's order is the file system's
    EXPECT_EQ(listed, (std::vector<std::string>{"left_file", "left_file", "left_folder"}));
    recorder.events.erase(recorder.events.begin() + 3, recorder.events.begin() + 6);
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"directory_search", "missing " + root + "/new_right", "phase 3",
                                        "phase 4", "generate_list", "begin_compare 3", "compared a.txt",
                                        "compared sub", "compared sub/b.txt", "end_analyze"}));
    EXPECT_TRUE(fs::is_directory(root + "/new_right"));
}

TEST_F(module_run, one_sync_runs_its_pairs_and_ends) {
    // The same folder twice still makes two pairs, as pairs are told apart by their indices. The
    // signals of one pair are therefore expected twice, followed by a single end_sync.
    project.right_folders = {right_base(), right_base()};
    project.folder_mode = 1;
    module engine;
    engine.set_project(project);
    signal_recorder recorder(engine);
    engine.sync();
    const std::vector<std::string> one_pair = {"directory_search", "phase 3",     "phase 4", "generate_list",
                                               "begin_compare 0",  "end_analyze", "stats"};
    std::vector<std::string> expected = one_pair;
    expected.insert(expected.end(), one_pair.begin(), one_pair.end());
    expected.push_back("end_sync");
    // Each of these in this order, with the execution's own reports between them.
    auto next = recorder.events.begin();
    for (const std::string& event : expected) {
        next = std::find(next, recorder.events.end(), event);
        ASSERT_NE(next, recorder.events.end()) << event;
        // Stepping past the match keeps an event of the first pair from also serving as the equal
        // event of the second.
        ++next;
    }
    EXPECT_EQ(recorder.events.back(), "end_sync");
}

TEST_F(module_run, an_abort_skips_the_end_but_every_pair_still_reports_its_statistics) {
    three_folders(project.right_folders, right_base());
    project.folder_mode = 1;
    file(left_base() + "/a", 1000);
    module engine;
    engine.set_project(project);
    signal_recorder recorder(engine);
    bool stop = false;
    // The stop is raised as the first pair's comparison begins, so its one element is never
    // compared. The remaining pairs still announce their search and their statistics, and only
    // end_sync is left out.
    engine.begin_compare.connect([&stop](const unsigned&) { stop = true; });
    engine.abort_query.connect([&stop] { return stop; });
    engine.sync();
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "stats"), 3);
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "end_sync"), 0);
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "compared a"), 0);
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "directory_search"), 3);
}

TEST_F(module_run, with_no_listener_a_sync_runs_to_its_end_and_a_missing_folder_fails_it) {
    file(left_base() + "/a", 1000);
    module engine;
    engine.set_project(project);
    engine.sync();
    EXPECT_FALSE(engine.run_log_text().empty());
    // With nobody connected, the question about a missing folder is answered with false. The
    // folder is not created, and the run ends with the exception.
    project.left_folders = {root + "/nowhere"};
    engine.set_project(project);
    try {
        engine.sync();
        FAIL() << "no exception";
    } catch (const filesystem::bad_connection& failure) {
        EXPECT_STREQ(failure.message(), "Path does not exist!");
    }
}

TEST(module_signals, answering_signals_take_the_last_listeners_answer) {
    module engine;
    EXPECT_FALSE(engine.abort_query());
    EXPECT_FALSE(engine.missing_folder_query("x"));
    std::vector<int> order;
    engine.abort_query.connect([&order] { return order.push_back(1), true; });
    engine.abort_query.connect([&order] { return order.push_back(2), false; });
    // The first listener answers true and the second false, and the result is false. Both were
    // called, in the order they were connected, so an early answer does not keep later listeners
    // from being asked.
    EXPECT_FALSE(engine.abort_query());
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    engine.missing_folder_query.connect([](const std::string&) { return true; });
    EXPECT_TRUE(module_access::forward_missing_folder(engine, "x"));
}

class module_log : public ::testing::Test {
  protected:
    static std::string written_during(module& engine, const std::string& text) {
        // The text from before is used for its length only: what follows it is what the write
        // added. This holds as long as the log only grows during the call.
        const std::string before = engine.run_log_text();
        core::err << text;
        return engine.run_log_text().substr(before.size());
    }
};

TEST_F(module_log, set_project_writes_the_header_and_the_run_log_takes_verbose_texts) {
    module engine;
    engine.set_project({});
    const std::string header = engine.run_log_text();
    // The rule line is 46 dashes and a line break, 47 characters, so the start text of 16
    // characters begins at position 47.
    ASSERT_EQ(header.substr(0, 47), std::string(46, '-') + "\n");
    EXPECT_EQ(header.substr(47, 16), "Log started at: ");
    EXPECT_EQ(header.substr(header.size() - 4), "\n\n\n\n");
    core::verbose << "one line\n";
    EXPECT_EQ(engine.run_log_text(), header + "one line\n");
    engine.set_project({});  // a new header, and still one subscription
    core::verbose << "again\n";
    const std::string text = engine.run_log_text();
    EXPECT_EQ(text.find("one line"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 6), "again\n");
    // The first and the last place of the word are the same, so it was written once. A second
    // subscription from the second set_project would have written it twice.
    EXPECT_EQ(text.find("again"), text.rfind("again"));
}

TEST_F(module_log, the_error_channel_is_logged_exactly_while_the_preferences_ask) {
    module engine;
    engine.set_project({});
    EXPECT_EQ(written_during(engine, "e1\n"), "");
    module::preferences_record preferences;
    preferences.log_errors = true;
    engine.set_preferences(preferences);
    // Asking twice must not subscribe twice, or the next write would appear as two lines instead
    // of one.
    engine.set_preferences(preferences);
    EXPECT_EQ(written_during(engine, "e2\n"), "e2\n");
    preferences.log_errors = false;
    engine.set_preferences(preferences);
    EXPECT_EQ(written_during(engine, "e3\n"), "");
}

// Both subscriptions are made first, to the verbose channel by set_project and to the error
// channel by set_preferences. The test has no expectation of its own: it passes by getting through
// the two writes after the module is gone.
TEST_F(module_log, a_destroyed_module_no_longer_listens) {
    auto engine = std::make_unique<module>();
    module::preferences_record preferences;
    preferences.log_errors = true;
    engine->set_project({});
    engine->set_preferences(preferences);
    engine.reset();
    core::verbose << "after\n";
    core::err << "after\n";
}

}  // namespace
}  // namespace bv::sync
