/*
 * Drives the engine with one relative path at a time, through sync_element, analyze_element and
 * rename, over real files in a temporary pair of folder trees. A test lays out files, edits the
 * project and preferences, hands them over with set_up, may then store history sets, and makes the
 * calls. The results are read back from the disk, from the signals the fixture collects, from the
 * stored history sets and from the logs. The order matters: a history set is stored under a name
 * taken from the module's current pair, so the project has to be in the module before any history
 * is stored or loaded.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/log_channel.hpp"
#include "sync/module.hpp"
#include "sync/templates.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/sync/module_fixture.hpp"

namespace bv::sync {
namespace {

using bv::testing::module_access;
using testing::temp_pair;
namespace fs = std::filesystem;

using bv::testing::read_file;

class single_entry : public temp_pair {
  protected:
    // The log folder lies beside the two base folders, under the same temporary root, so log files
    // never show up as entries to synchronise. It starts empty, which lets a test prove that
    // nothing was logged by finding it still empty.
    single_entry() {
        preferences.log_folder = root + "/logs";
        fs::create_directories(preferences.log_folder);
        // Reports with another phase mark the stages of a run and carry no path or action.
        // Dropping them makes the size of reports the number of elements reported by the
        // execution.
        engine.sync_progress.connect([this](const module::progress_info& info) {
            if (info.phase == 0)
                reports.push_back(info);
        });
        engine.element_compared.connect([this](const element& item) { compared.push_back(item); });
    }

    // Call this after the last change to project and before store_history. A test that changes a
    // record later has to hand it to the engine again, as the one that switches log_mode on
    // afterwards does.
    void set_up(const module::template_record& rules) {
        engine.set_project(project);
        engine.set_template(rules);
        engine.set_preferences(preferences);
    }

    // The stored history sets of the module's current pair.
    std::pair<history_set, history_set> stored_history() const {
        // Both sets are read from the store, not from the module's memory, so a test sees what a
        // later job would load. The pair current at the time of the call decides which sets these
        // are.
        history_set left, right;
        const core::application::history_store store("default");
        store.load(module_access::history_name(engine, true), left);
        store.load(module_access::history_name(engine, false), right);
        return {left, right};
    }

    // The P in the name is the project name given by temp_pair, and default is the profile that
    // the history store is opened with too. The profile log below has no project part in its name.
    std::string project_log() const {
        return read_file(preferences.log_folder + "/zarn.P.default.zidaded.log");
    }
    std::string profile_log() const {
        return read_file(preferences.log_folder + "/zarn.default.zidaded.log");
    }

    module::preferences_record preferences;
    module engine;
    // Grows with each call on the engine. A test that wants to count the reports of its last call
    // alone has to clear it first.
    std::vector<module::progress_info> reports;
    std::vector<element> compared;
};

// The times 3000 and 1000 lie far outside the tolerance of 2, so the left file counts as newer.
// The old right file has 3 bytes and the left one 5, so reading back five letters proves that the
// content was replaced.
TEST_F(single_entry, a_file_newer_on_the_left_replaces_the_right_one_and_goes_to_both_real_time_logs) {
    file(left_base() + "/d/f.txt", 3000, 5);
    file(right_base() + "/d/f.txt", 1000, 3);
    preferences.log_mode = 1;
    set_up(template_::backup());
    engine.sync_element("d/f.txt");

    ASSERT_EQ(compared.size(), 1u);
    EXPECT_EQ(compared[0].state, element::newer_left);
    EXPECT_EQ(compared[0].action, 0x20009);
    EXPECT_EQ(read_file(right_base() + "/d/f.txt"), "xxxxx");
    ASSERT_EQ(reports.size(), 1u);
    // The progress report carries 2, while the compared element carries 0x20009: the two signals
    // do not show the action in the same form.
    EXPECT_EQ(reports[0].action, 2);

    const std::string text = engine.run_log_text();
    // Searching backwards from position 0 can match at the very start only, so this is a prefix
    // test. As the text begins with the removal, the copy found next must come after it.
    EXPECT_EQ(text.rfind("Removing '", 0), 0u) << "the run log starts empty, without a header";
    EXPECT_NE(text.find("Copying 'd/f.txt' ... From '"), std::string::npos);
    for (const std::string& log : std::vector{project_log(), profile_log()}) {
        EXPECT_EQ(log.rfind("\n---- P - [", 0), 0u) << log;
        const auto separator_end = log.find("] ----\n");
        ASSERT_NE(separator_end, std::string::npos);
        // The separator's closing text, a bracket, a space, four dashes and a line break, is 7
        // characters long. Everything behind it must equal the run log exactly, so the separator
        // belongs to the real-time logs alone.
        EXPECT_EQ(log.substr(separator_end + 7), text);
    }
    const auto [left, right] = stored_history();
    // Only the path that was asked for is recorded. Its parent folder d exists on both sides too
    // and still does not enter the sets.
    EXPECT_EQ(left, history_set{"d/f.txt"});
    EXPECT_EQ(right, history_set{"d/f.txt"});
}

TEST_F(single_entry, a_path_on_neither_side_executes_nothing_and_leaves_both_histories) {
    set_up(template_::mirror());
    store_history(engine, {"gone.txt", "kept"}, {"gone.txt", "kept"});
    // With log_mode 1 the missing log file at the end means something: a call that logs no text
    // creates no file. With mode 0 its absence would prove nothing.
    preferences.log_mode = 1;
    engine.set_preferences(preferences);
    engine.sync_element("gone.txt");
    EXPECT_TRUE(compared.empty());
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(engine.run_log_text().empty());
    const auto [left, right] = stored_history();
    // The name kept stands for no file on either side, just like gone.txt, yet it stays: a call on
    // one path cleans up that path and does not go through the rest of the set.
    EXPECT_EQ(left, history_set{"kept"});
    EXPECT_EQ(right, history_set{"kept"});
    EXPECT_FALSE(fs::exists(preferences.log_folder + "/zarn.default.zidaded.log"));

    // A new file of that name is new, not deleted on the other side.
    file(left_base() + "/gone.txt", 1000, 3);
    engine.sync_element("gone.txt");
    EXPECT_EQ(read_file(left_base() + "/gone.txt"), "xxx");
    EXPECT_EQ(read_file(right_base() + "/gone.txt"), "xxx");
}

TEST_F(single_entry, a_path_deleted_on_the_left_is_deleted_on_the_right_and_leaves_both_histories) {
    file(right_base() + "/f.txt", 1000);
    set_up(template_::backup());  // orphanRight 1
    // The left set naming f.txt is what tells a deletion from a new file: the left once had it and
    // has it no longer. Without that entry the right file would look like a new one. The name
    // other has no file either and must survive the call.
    store_history(engine, {"f.txt", "other"}, {"f.txt"});
    engine.sync_element("f.txt");
    ASSERT_EQ(compared.size(), 1u);
    EXPECT_EQ(compared[0].state, element::orphan_right);
    EXPECT_FALSE(fs::exists(right_base() + "/f.txt"));
    const auto [left, right] = stored_history();
    EXPECT_EQ(left, history_set{"other"});
    EXPECT_TRUE(right.empty());
}

TEST_F(single_entry, a_path_only_on_the_left_joins_the_left_history_and_the_right_keeps_its_own) {
    file(left_base() + "/new.txt", 1000);
    set_up(template_::collect());  // singleLeft 0: nothing is copied
    store_history(engine, {}, {"kept"});
    engine.sync_element("new.txt");
    // Nothing to do, yet the element was executed: the history records what each side holds.
    ASSERT_EQ(compared.size(), 1u);
    EXPECT_EQ(compared[0].action, 0);
    const auto [left, right] = stored_history();
    EXPECT_EQ(left, history_set{"new.txt"});
    EXPECT_EQ(right, history_set{"kept"});
    EXPECT_FALSE(fs::exists(right_base() + "/new.txt"));
}

// Folder mode 1 without rotation joins the one left folder to each right folder in turn, so a
// single call copies the file twice.
TEST_F(single_entry, one_call_takes_the_path_on_every_pair_of_the_run) {
    const std::string second = root + "/right2";
    fs::create_directories(second);
    project.right_folders = {right_base(), second};
    project.folder_mode = 1;
    file(left_base() + "/f.txt", 1000, 4);
    set_up(template_::backup());
    engine.sync_element("f.txt");
    EXPECT_EQ(read_file(right_base() + "/f.txt"), "xxxx");
    EXPECT_EQ(read_file(second + "/f.txt"), "xxxx");
    ASSERT_EQ(reports.size(), 2u);
    // The location is the base folder of the pair's right side, not the full path of the file, and
    // the reports follow the order of right_folders.
    EXPECT_EQ(reports[0].location, right_base());
    EXPECT_EQ(reports[1].location, second);
}

// Nothing here sets log_mode, so the record's default is what is tested. The copied file shows
// that there was something to log.
TEST_F(single_entry, with_log_mode_zero_no_real_time_log_is_written) {
    file(left_base() + "/f.txt", 1000);
    set_up(template_::backup());
    engine.sync_element("f.txt");
    EXPECT_TRUE(fs::exists(right_base() + "/f.txt"));
    EXPECT_TRUE(fs::is_empty(preferences.log_folder));
}

TEST_F(single_entry, a_rename_with_realtime_rename_renames_both_sides_and_rebuilds_the_history) {
    file(left_base() + "/old.txt", 1000);
    file(right_base() + "/old.txt", 1000);
    file(left_base() + "/other.txt", 1000);
    file(right_base() + "/other.txt", 1000);
    project.realtime_rename = true;
    project.right_folders.push_back(root + "/right2");
    folder(root + "/right2");
    preferences.log_mode = 1;
    set_up(template_::backup());
    // An earlier job on another pair leaves that pair's sets in the module; they must not reach this one.
    engine.select_pair(0, 1);
    store_history(engine, {"stranger"}, {"stranger"});
    engine.analyze_element("old.txt");
    // The pair has to be chosen before the history is stored, because store_history names the sets
    // after the current pair. In the other order these names would overwrite the sets of pair (0,
    // 1).
    engine.select_pair(0, 0);
    store_history(engine, {"old.txt", "other.txt", "left_only_gone"}, {"old.txt", "other.txt"});
    compared.clear();

    std::vector<std::string> traces;
    auto trace = core::out.connect([&traces](const std::string& text) { traces.push_back(text); });
    engine.rename({"old.txt", "new.txt"});
    // The listener holds a reference to the local vector, so it is taken off the channel once the
    // call it watches is over.
    trace.disconnect();

    EXPECT_TRUE(fs::exists(left_base() + "/new.txt"));
    EXPECT_TRUE(fs::exists(right_base() + "/new.txt"));
    EXPECT_FALSE(fs::exists(left_base() + "/old.txt"));
    EXPECT_FALSE(fs::exists(right_base() + "/old.txt"));
    EXPECT_EQ(traces, std::vector<std::string>{"Renaming : 'old.txt' To 'new.txt' ...\n"});
    const auto [left, right] = stored_history();
    // Names that neither side shows now are dropped, the old name with them.
    EXPECT_EQ(left, (history_set{"new.txt", "other.txt"}));
    EXPECT_EQ(right, (history_set{"new.txt", "other.txt"}));
    // A rename carried out on both sides is told on core::out alone. The run log stays empty, and
    // so no real-time log appears even with log_mode 1.
    EXPECT_TRUE(engine.run_log_text().empty());
    EXPECT_TRUE(fs::is_empty(preferences.log_folder));
}

// The old name is in both histories and on the right only, so it counts as deleted on the left and
// is removed. The new name is on the left only and in no history, so it is copied.
TEST_F(single_entry, a_rename_without_realtime_rename_synchronises_both_names) {
    file(left_base() + "/new.txt", 1000, 3);
    file(right_base() + "/old.txt", 1000, 3);
    set_up(template_::backup());
    store_history(engine, {"old.txt"}, {"old.txt"});
    engine.rename({"old.txt", "new.txt"});
    EXPECT_FALSE(fs::exists(right_base() + "/old.txt"));
    EXPECT_EQ(read_file(right_base() + "/new.txt"), "xxx");
}

// The two synchronisations of one rename share a single turn of the rotation, so the index ends at
// 1 and not at 2. If each name took its own turn, right would lose old.txt while right2 received
// new.txt, and neither side would match the left.
TEST_F(single_entry, with_rotation_a_rename_without_realtime_rename_takes_both_names_on_one_pair) {
    const std::string second = root + "/right2";
    project.right_folders = {right_base(), second};
    project.folder_mode = 1;
    project.rotation = true;
    file(left_base() + "/new.txt", 1000, 3);
    for (const std::string& base : {right_base(), second})
        file(base + "/old.txt", 1000, 3);
    set_up(template_::mirror());
    store_history(engine, {"old.txt"}, {"old.txt"});
    engine.rename({"old.txt", "new.txt"});
    // The pair whose old name went also gets the new one; the other pair waits for its own turn.
    EXPECT_FALSE(fs::exists(right_base() + "/old.txt"));
    EXPECT_EQ(read_file(right_base() + "/new.txt"), "xxx");
    EXPECT_TRUE(fs::exists(second + "/old.txt"));
    EXPECT_FALSE(fs::exists(second + "/new.txt"));
    EXPECT_EQ(engine.get_project().rotation_index, 1);
}

TEST_F(single_entry, a_path_leading_outside_the_base_folders_is_refused) {
    file(root + "/outside.txt", 1000);
    file(left_base() + "/in.txt", 1000);
    set_up(template_::backup());
    std::vector<std::string> lines;
    auto listen = core::verbose.connect([&lines](const std::string& text) { lines.push_back(text); });
    for (const std::string path : {"../outside.txt", "/etc/hostname", "a/../../outside.txt", ".."}) {
        lines.clear();
        engine.sync_element(path);
        // Counted before the next two calls, which may write lines of their own: sync_element
        // alone gives exactly one line for a refused path.
        EXPECT_EQ(lines.size(), 1u) << path;
        engine.analyze_element(path);
        EXPECT_TRUE(engine.element_list().empty()) << path;
        // Here the path is the target of the rename, not its source. The left in.txt has to stay
        // where it is, which is checked after the loop.
        engine.rename({"in.txt", path});
    }
    listen.disconnect();
    EXPECT_TRUE(compared.empty());
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(fs::exists(left_base() + "/in.txt"));
    EXPECT_FALSE(fs::exists(right_base() + "/outside.txt"));
    // A name that merely starts with two dots is an ordinary name.
    file(left_base() + "/..x", 1000);
    engine.sync_element("..x");
    EXPECT_TRUE(fs::exists(right_base() + "/..x"));
}

TEST_F(single_entry, analyze_element_builds_the_one_element_without_listing) {
    folder(left_base() + "/d");
    folder(right_base() + "/d");
    file(left_base() + "/d/skip.tmp", 1000);
    project.exclude_files = "*.tmp";  // masks apply to listings only
    set_up(template_::backup());
    bool listed = false;
    engine.directory_search.connect([&listed] { listed = true; });
    engine.left_file_found.connect([&listed] { listed = true; });
    engine.analyze_element("d/skip.tmp");
    ASSERT_EQ(engine.element_list().size(), 1u);
    const element& item = engine.element_list()[0];
    EXPECT_EQ(item.state, element::single_left);
    EXPECT_EQ(item.name, "skip.tmp");
    EXPECT_EQ(item.left.full_path, left_base() + "/d/skip.tmp");
    EXPECT_EQ(item.left.time, 1000);
    // Checked before the folder d is analysed, because in a recursive project a folder takes in
    // what lies below it and may therefore list.
    EXPECT_FALSE(listed);
    // The project is recursive, yet the list holds d alone: the one entry below it, skip.tmp, is
    // now met through a listing, where the mask *.tmp applies. Asked for by its own path above,
    // the same file was accepted.
    engine.analyze_element("d");
    ASSERT_EQ(engine.element_list().size(), 1u);
    EXPECT_TRUE(engine.element_list()[0].is_folder);
    EXPECT_EQ(engine.element_list()[0].state, element::equal);
}

// Each piece's job runs as the worker would run it, right after the piece; the clock must move on
// between the pieces, so their times fall within the tolerance of the first one's, not by a whole
// tolerance apart.
TEST_F(single_entry, a_file_written_in_pieces_ends_identical_on_the_other_side) {
    set_up(template_::mirror());
    const std::string source = left_base() + "/grown.txt";
    for (const std::string piece : {"first piece;", "second piece;", "third piece"}) {
        std::ofstream(source, std::ios::binary | std::ios::app) << piece;
        engine.sync_element("grown.txt");
        ASSERT_EQ(read_file(right_base() + "/grown.txt"), read_file(source));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    // A job with nothing new copies nothing, and a replica changed by someone else is theirs.
    reports.clear();
    engine.sync_element("grown.txt");
    EXPECT_TRUE(reports.empty());
    // Both files grow from 36 to 37 bytes at nearly the same moment, so their sizes agree and
    // their times lie within the tolerance. The right one must keep its own ending.
    std::ofstream(right_base() + "/grown.txt", std::ios::binary | std::ios::app) << "!";
    std::ofstream(source, std::ios::binary | std::ios::app) << "?";
    engine.sync_element("grown.txt");
    EXPECT_EQ(read_file(right_base() + "/grown.txt"), "first piece;second piece;third piece!");
}

// An editor writes its new version under another name and renames it over the file.
TEST_F(single_entry, an_editors_save_under_realtime_rename_ends_with_the_new_content_under_the_name) {
    project.realtime_rename = true;
    file(left_base() + "/doc.txt", 1000, 3);
    file(right_base() + "/doc.txt", 1000, 3);
    set_up(template_::mirror());
    store_history(engine, {"doc.txt"}, {"doc.txt"});
    bv::testing::write_file(left_base() + "/doc.txt.new", "new version");
    engine.sync_element("doc.txt.new");
    ASSERT_EQ(read_file(right_base() + "/doc.txt.new"), "new version");
    fs::rename(left_base() + "/doc.txt.new", left_base() + "/doc.txt");

    // The left now shows doc.txt alone, while the right still holds the old doc.txt and the new
    // version under doc.txt.new. The new name is thus already taken on the right when the rename
    // arrives.
    engine.rename({"doc.txt.new", "doc.txt"});
    EXPECT_EQ(read_file(right_base() + "/doc.txt"), "new version");
    EXPECT_FALSE(fs::exists(right_base() + "/doc.txt.new"));
    EXPECT_FALSE(fs::exists(left_base() + "/doc.txt.new"));
    const auto [left, right] = stored_history();
    EXPECT_EQ(left, history_set{"doc.txt"});
    EXPECT_EQ(right, history_set{"doc.txt"});
}

// The same save made within one turn of the worker: the rename finds the new name on both sides and
// the old on neither, so there is nothing to rename, and the new name's content still goes over.
TEST_F(single_entry, an_editors_save_within_one_turn_under_realtime_rename_replicates_the_new_content) {
    project.realtime_rename = true;
    file(left_base() + "/doc.txt", 1000, 3);
    file(right_base() + "/doc.txt", 1000, 3);
    set_up(template_::mirror());
    store_history(engine, {"doc.txt"}, {"doc.txt"});
    bv::testing::write_file(left_base() + "/.doc.txt.swp", "new version");
    fs::rename(left_base() + "/.doc.txt.swp", left_base() + "/doc.txt");

    // By now the temporary name exists on neither side, so this call finds nothing to carry over
    // and must not disturb doc.txt or its history.
    engine.sync_element(".doc.txt.swp");
    engine.rename({".doc.txt.swp", "doc.txt"});
    EXPECT_EQ(read_file(right_base() + "/doc.txt"), "new version");
    for (const std::string& side : {left_base(), right_base()})
        EXPECT_FALSE(fs::exists(side + "/.doc.txt.swp")) << side;
    const auto [left, right] = stored_history();
    EXPECT_EQ(left, history_set{"doc.txt"});
    EXPECT_EQ(right, history_set{"doc.txt"});
}

// The parameter is the value of realtime_rename. Both ways of handling a rename have to end with
// the same files and the same history sets.
class folder_rename : public single_entry, public ::testing::WithParamInterface<bool> {};

TEST_P(folder_rename, a_renamed_folder_arrives_with_its_content_and_the_old_one_goes) {
    project.realtime_rename = GetParam();
    for (const std::string& base : {left_base(), right_base()}) {
        file(base + "/d/x.txt", 1000, 2);
        file(base + "/d/sub/y.txt", 1000, 3);
    }
    set_up(template_::mirror());
    const history_set known{"d", "d/sub", "d/sub/y.txt", "d/x.txt"};
    store_history(engine, known, known);
    fs::rename(left_base() + "/d", left_base() + "/e");
    folder(right_base() + "/e");  // taken: a rename never replaces an entry

    // The left folder has already moved, and the right side has both d with its files and an empty
    // e. Since d cannot take the place of e there, the files have to arrive under e and the old
    // tree has to go.
    engine.rename({"d", "e"});
    EXPECT_FALSE(fs::exists(right_base() + "/d"));
    EXPECT_EQ(read_file(right_base() + "/e/x.txt"), "xx");
    EXPECT_EQ(read_file(right_base() + "/e/sub/y.txt"), "xxx");
    EXPECT_FALSE(fs::exists(left_base() + "/d"));
    const history_set now{"e", "e/sub", "e/sub/y.txt", "e/x.txt"};
    const auto [left, right] = stored_history();
    EXPECT_EQ(left, now);
    EXPECT_EQ(right, now);
}

// GoogleTest accepts only letters, digits and underscores in these names and wants each of them to
// be different.
INSTANTIATE_TEST_SUITE_P(single_entry, folder_rename, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("with_realtime_rename") : std::string("as_two_synchronisations");
});

TEST_F(single_entry, a_folder_of_a_recursive_project_takes_everything_below_it) {
    file(left_base() + "/d/a.txt", 3000, 2);
    file(right_base() + "/d/a.txt", 1000, 1);
    file(left_base() + "/d/deep/b.txt", 1000);
    file(right_base() + "/d/gone.txt", 1000);
    file(left_base() + "/d2.txt", 1000);  // beside the folder, not below it
    set_up(template_::mirror());
    // The name d/stale is on neither side, so it gives no row in the list below, but synchronising
    // the folder must still take it out of the left set.
    store_history(engine, {"d", "d/a.txt", "d/gone.txt", "d/stale"}, {"d", "d/a.txt", "d/gone.txt"});
    engine.analyze_element("d");
    // A folder comes before its content. The history decides between the files found on one side:
    // d/gone.txt is in the left set and counts as deleted there, while d/deep is in neither set
    // and counts as new.
    EXPECT_EQ(rows(engine), (std::vector<testing::list_row>{{"d", element::equal, 0},
                                                            {"d/a.txt", element::newer_left, 0x20009},
                                                            {"d/deep", element::single_left, 0x10001},
                                                            {"d/deep/b.txt", element::single_left, 0x10001},
                                                            {"d/gone.txt", element::orphan_right, 0x40008}}));
    engine.sync_element("d");
    EXPECT_EQ(read_file(right_base() + "/d/a.txt"), "xx");
    EXPECT_TRUE(fs::exists(right_base() + "/d/deep/b.txt"));
    EXPECT_FALSE(fs::exists(right_base() + "/d/gone.txt"));
    EXPECT_FALSE(fs::exists(right_base() + "/d2.txt"));
    const history_set now{"d", "d/a.txt", "d/deep", "d/deep/b.txt"};
    const auto [left, right] = stored_history();
    EXPECT_EQ(left, now);
    EXPECT_EQ(right, now);

    // Gone from both sides, the folder takes its names out of both histories.
    fs::remove_all(left_base() + "/d");
    fs::remove_all(right_base() + "/d");
    engine.sync_element("d");
    EXPECT_EQ(stored_history(), (std::pair<history_set, history_set>{}));
}

}  // namespace
}  // namespace bv::sync
