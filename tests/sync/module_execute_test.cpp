/*
 * Runs the module on small real folder pairs below a temporary root and checks what an execution
 * leaves: files, backups, log lines, reports and counters. Each test lays out both sides with
 * chosen times and sizes, sets rules and preferences, then calls run(), which analyses and
 * executes and gathers the signals into the fixture. The elements' reports and the phase reports
 * go to separate lists, and the log is filtered to the lines of the execution. The later tests
 * pass the module a file layer that can be told to fail, so errors come at a chosen path.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/time.hpp"
#include "sync/filesystem/error_text.hpp"
#include "sync/module.hpp"
#include "sync/templates.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/sync/failing_files.hpp"
#include "tests/sync/module_fixture.hpp"

namespace bv::sync {
namespace {

using bv::testing::module_access;
using testing::temp_pair;
namespace fs = std::filesystem;

using bv::testing::read_file;

// The times go on after the temporary stream has closed at the end of its statement, because a
// later write or flush would set the modification time to now. A failed assertion returns from
// this helper only, so the calling test goes on.
void write_keeping_time(const std::string& path, const std::string& content, std::int64_t time) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    const timespec times[2] = {{static_cast<time_t>(time), 0}, {static_cast<time_t>(time), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The lines of the run log that the execution wrote, in order.
std::vector<std::string> execution_lines(const module& engine) {
    // A line counts when it begins with one of the heads, so "Copying" also takes in "Copying
    // directory:". No head is the beginning of another, hence a line is added at most once. Text
    // after the last newline is ignored.
    std::vector<std::string> lines;
    const std::string text = engine.run_log_text();
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        for (const char* head : {"Copying", "Backup", "Removing", "Purging", "Error"})
            if (line.rfind(head, 0) == 0)
                lines.push_back(line);
    }
    return lines;
}

// Base for the tests of a whole execution. A test sets its preferences before run(), which hands
// them to the engine, and reads the two lists afterwards.
class execution : public temp_pair {
  protected:
    execution() { preferences.backup_folder = root + "/backups"; }

    // Analyses and executes the pair with the module's own abort rule, collecting the element reports.
    void run(module& engine, const module::template_record& rules) {
        engine.set_project(project);
        engine.set_template(rules);
        engine.set_preferences(preferences);
        // The handler writes into the fixture, so the engine must not outlive it; the tests keep
        // their engines as locals. Phase 0 marks a report about an element, any other value a
        // phase of the run.
        engine.sync_progress.connect([this](const module::progress_info& info) {
            if (info.phase == 0)
                reports.push_back(info);
            else
                phases.push_back(info.phase);
        });
        module_access::begin_run(engine);
        engine.analyze();
        // The analysis has phases of its own; dropping them here lets a test compare the list with
        // exactly what the execution reported. The element reports are not cleared, so a second
        // run() in one test would add to them.
        phases.clear();
        module_access::execute(engine);
    }

    // The backup roots of the pair that the last run made (one run folder below the project's).
    std::string backup_root(const std::string& side) const {
        // Returns at the first entry found, in whatever order the system lists them, so it suits
        // only tests that have a single run folder. With no entry it gives an empty string, and if
        // the project's folder does not exist the iterator throws.
        for (const auto& run : fs::directory_iterator(preferences.backup_folder + "/P"))
            return run.path().string() + "/" + side + "0";
        return {};
    }

    // Stores the histories through a separate engine, before the one under test is made. A path
    // known to both histories but present on one side counts as deleted on the other, while
    // without a history it would count as new.
    void store_history_for_pair(const history_set& left, const history_set& right) {
        module engine;
        engine.set_project(project);
        store_history(engine, left, right);
    }

    module::preferences_record preferences;
    // Reports about elements, in the order they came.
    std::vector<module::progress_info> reports;
    std::vector<int> phases;
};

// The two sizes tell the contents apart: file() fills with 'x', so "xxxxx" is the left file and
// "xxx" the old right one. Element 0 is the folder a, which is why the file is looked up at index
// 1.
TEST_F(execution, a_replacement_with_backup_replaced_keeps_the_old_file_below_the_backup_root) {
    file(left_base() + "/a/f.txt", 2000, 5);
    file(right_base() + "/a/f.txt", 1000, 3);
    preferences.safe_sync = true;
    preferences.backup_replaced = true;
    module engine;
    run(engine, template_::backup());

    ASSERT_EQ(engine.element_list().size(), 2u);
    EXPECT_EQ(engine.element_list()[1].action, 0x20009 | element::backup_right);
    const std::string right_file = right_base() + "/a/f.txt";
    EXPECT_EQ(execution_lines(engine),
              (std::vector<std::string>{
                  "Backup: '" + right_file + "' ...", "Removing '" + right_file + "' ...",
                  "Copying 'a/f.txt' ... From '" + left_base() + "' To '" + right_base() + "'"}));
    // The backup keeps the relative path, so a/f.txt lies below right0 of the run folder just as
    // it lay below the right side.
    EXPECT_EQ(read_file(backup_root("right") + "/a/f.txt"), "xxx");
    EXPECT_EQ(read_file(right_file), "xxxxx");
    EXPECT_EQ(engine.pair_stats().files_replaced, 1);
    EXPECT_EQ(engine.pair_stats().errors, 0);
    EXPECT_TRUE(fs::is_empty(backup_root("left")));
    EXPECT_EQ(phases, (std::vector<int>{module::sync_started, module::sync_complete}));
}

// Backing up replaced files and backing up deleted ones are separate choices: with only the latter
// set, a replacement logs no "Backup" line.
TEST_F(execution, a_replacement_with_backup_deleted_only_is_not_backed_up) {
    file(left_base() + "/f.txt", 2000, 5);
    file(right_base() + "/f.txt", 1000, 3);
    preferences.safe_sync = true;
    preferences.backup_deleted = true;
    module engine;
    run(engine, template_::backup());
    const std::string right_file = right_base() + "/f.txt";
    EXPECT_EQ(execution_lines(engine), (std::vector<std::string>{"Removing '" + right_file + "' ...",
                                                                 "Copying 'f.txt' ... From '" + left_base() +
                                                                     "' To '" + right_base() + "'"}));
    EXPECT_EQ(read_file(right_file), "xxxxx");
    // Safe sync makes both roots of the pair even when nothing is backed up.
    EXPECT_TRUE(fs::is_empty(backup_root("left")));
    EXPECT_TRUE(fs::is_empty(backup_root("right")));
}

TEST_F(execution, a_deleted_file_is_backed_up_and_reported_with_its_side) {
    file(left_base() + "/gone.txt", 1000, 4);
    file(right_base() + "/new.txt", 1000, 2);
    // Only gone.txt is in the histories, so its absence on the right reads as a deletion, whereas
    // new.txt reads as a new file.
    store_history_for_pair({"gone.txt"}, {"gone.txt"});
    preferences.safe_sync = true;
    preferences.backup_deleted = true;
    module engine;
    run(engine, template_::mirror());  // orphanLeft 2 deletes on the left, singleRight 2 copies to the left

    EXPECT_FALSE(fs::exists(left_base() + "/gone.txt"));
    EXPECT_EQ(read_file(backup_root("left") + "/gone.txt"), "xxxx");
    EXPECT_EQ(read_file(left_base() + "/new.txt"), "xx");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].path, "gone.txt");
    // Both reports name the left side, the one that is changed: the deletion happens there and the
    // copy arrives there.
    EXPECT_EQ(reports[0].location, left_base());
    EXPECT_EQ(reports[0].action, 3);
    EXPECT_EQ(reports[1].path, "new.txt");
    EXPECT_EQ(reports[1].location, left_base());
    EXPECT_EQ(reports[1].action, 1);
    // One file copied and one deleted; making the backup adds to no counter.
    EXPECT_EQ(engine.pair_stats(), (stats::object{1, 0, 1, 0, 0, 0}));
}

// A folder must exist before its files can be copied into it and must be empty before it can be
// removed. So x comes before x/in.txt, and a/b goes before a, although the list names a first.
TEST_F(execution, folders_are_created_first_and_removed_last_deepest_first) {
    folder(right_base() + "/x");
    file(right_base() + "/x/in.txt", 1000);
    folder(left_base() + "/a/b");
    store_history_for_pair({"a", "a/b"}, {"a", "a/b"});
    module engine;
    run(engine, template_::mirror());  // x is new on the right; a and a/b were deleted on the right

    EXPECT_EQ(execution_lines(engine),
              (std::vector<std::string>{
                  "Copying directory: 'x' ... From '" + right_base() + "' To '" + left_base() + "'",
                  "Copying 'x/in.txt' ... From '" + right_base() + "' To '" + left_base() + "'",
                  "Removing directory: '" + left_base() + "/a/b' ...",
                  "Removing directory: '" + left_base() + "/a' ...",
              }));
    EXPECT_TRUE(fs::is_directory(left_base() + "/x"));
    EXPECT_FALSE(fs::exists(left_base() + "/a"));
    // Pass 1 reports every folder, the deleted ones too; then the files.
    std::vector<std::pair<std::string, int>> seen;
    for (const auto& report : reports)
        seen.emplace_back(report.path, report.action);
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::string, int>>{{"a", 3}, {"a/b", 3}, {"x", 1}, {"x/in.txt", 1}}));
    // One file copied, one folder created, two folders removed, no error.
    EXPECT_EQ(engine.pair_stats(), (stats::object{1, 0, 0, 1, 2, 0}));
}

// The flag is for the left side alone, so the same empty folders on the right stay. The parent
// empty can go only once deeper has gone, and full stays because of the file in it.
TEST_F(execution, purging_left_folders_removes_only_the_empty_ones_without_a_report) {
    folder(left_base() + "/empty/deeper");
    file(left_base() + "/full/keep.txt", 1000);
    file(right_base() + "/full/keep.txt", 1000);
    folder(right_base() + "/empty/deeper");
    auto rules = template_::merge();
    rules.purgeLeftFolders = true;
    module engine;
    run(engine, rules);
    EXPECT_FALSE(fs::exists(left_base() + "/empty"));
    EXPECT_TRUE(fs::exists(left_base() + "/full/keep.txt"));
    EXPECT_TRUE(fs::exists(right_base() + "/empty/deeper"));
    // Purged folders are not counted: the counters stay as in a fresh object, unlike the folders
    // deleted by a rule, which do count.
    EXPECT_EQ(engine.pair_stats(), stats::object{});
    for (const auto& report : reports)
        EXPECT_EQ(report.action, 0) << report.path;
}

// A folder on one side and a file of the same name on the other make one element.
TEST_F(execution, a_purge_flag_never_removes_a_file_that_faces_a_folder) {
    // The purge is set for the right side, where x is a file, so the flag meets an element that is
    // a folder only on the left.
    folder(left_base() + "/x");
    file(right_base() + "/x", 1000);
    auto rules = template_::merge();
    rules.purgeRightFolders = true;
    module engine;
    run(engine, rules);
    EXPECT_TRUE(fs::is_regular_file(right_base() + "/x"));
    EXPECT_TRUE(fs::is_directory(left_base() + "/x"));
}

TEST_F(execution, a_file_is_not_removed_to_make_room_for_a_folder_of_its_name) {
    file(left_base() + "/x", 1000, 5);
    folder(right_base() + "/x");
    auto rules = template_::merge();
    // The rule sends the right side's folder over the left side's file. That would need the file
    // removed first, so the execution reports one error and leaves both entries as they were.
    rules.newerLeftDate = 2;  // a folder reads as older than any file: the right side wins here
    module engine;
    run(engine, rules);
    ASSERT_EQ(rows(engine).front(), (testing::list_row{"x", element::newer_left, 0x20006}));
    EXPECT_TRUE(fs::is_regular_file(left_base() + "/x"));
    EXPECT_EQ(fs::file_size(left_base() + "/x"), 5u);
    EXPECT_TRUE(fs::is_directory(right_base() + "/x"));
    EXPECT_EQ(engine.pair_stats().errors, 1);
    EXPECT_EQ(engine.pair_stats().files_replaced, 0);
}

// Three old runs and the current one make four; with two kept, the current one and 2003 stay, and
// 2001 and 2002 go, oldest first. The old runs are made out of order, so the order of creation
// does not match that of their names.
TEST_F(execution, the_purge_keeps_the_newest_runs_and_nothing_but_runs) {
    for (const char* old_run : {"2001.01.01 10.00", "2003.01.01 10.00", "2002.01.01 10.00"})
        file(preferences.backup_folder + "/P/" + old_run + "/left0/old.txt", 1000);
    folder(preferences.backup_folder + "/P/not a run");
    preferences.safe_sync = true;
    preferences.backup_runs_kept = 2;
    module engine;
    run(engine, template_::backup());

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(preferences.backup_folder + "/P"))
        left.push_back(entry.path().filename().string());
    // Digits sort before letters, so the two run folders come first, by date, and "not a run"
    // comes last. A run name such as "2003.01.01 10.00" has 16 characters, which is how the
    // current run's folder is checked without knowing its time.
    std::sort(left.begin(), left.end());
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0], "2003.01.01 10.00");
    EXPECT_EQ(left[1].size(), 16u);  // the current run's folder
    EXPECT_TRUE(fs::is_directory(preferences.backup_folder + "/P/" + left[1] + "/right0"));
    EXPECT_EQ(left[2], "not a run");
    EXPECT_EQ(execution_lines(engine),
              (std::vector<std::string>{
                  "Purging backup '" + preferences.backup_folder + "/P/2001.01.01 10.00' ...",
                  "Purging backup '" + preferences.backup_folder + "/P/2002.01.01 10.00' ..."}));
    EXPECT_EQ(phases,
              (std::vector<int>{module::sync_started, module::purging_backups, module::sync_complete}));
}

TEST_F(execution, an_abort_stops_the_pass_and_skips_the_purge_and_the_end) {
    file(left_base() + "/a.txt", 1000);
    file(left_base() + "/b.txt", 1000);
    preferences.safe_sync = true;
    preferences.backup_runs_kept = 1;
    module engine;
    int asked = 0;
    // Queries that come during the analysis find asked at 0 and are neither counted nor answered
    // with an abort. From here the counter starts at 1, so the queries of the execution raise it
    // to 2, 3 and 4, and the fourth query, at 5, aborts.
    engine.begin_sync.connect([&asked](const unsigned&) { asked = 1; });
    // Pass 1 asks twice (once per element), then the first file of pass 2 goes, then the abort.
    engine.abort_query.connect([&asked] { return asked > 0 && ++asked > 4; });
    run(engine, template_::backup());
    EXPECT_TRUE(fs::exists(right_base() + "/a.txt"));
    EXPECT_FALSE(fs::exists(right_base() + "/b.txt"));
    // The purge phase and the closing phase are both absent, although keeping a single run had
    // asked for a purge.
    EXPECT_EQ(phases, (std::vector<int>{module::sync_started}));
}

// Adds a file layer with failures to order. A test arms it by path and passes it to the engine; as
// a fixture member it outlives the engines that use it.
class execution_failures : public execution {
  protected:
    testing::failing_files files;
};

TEST_F(execution_failures, a_copy_that_fails_midway_is_one_error_and_the_run_goes_on) {
    file(left_base() + "/a/big.txt", 1000, 3000);
    file(left_base() + "/b.txt", 1000, 10);
    // The source has 3000 bytes and the room ends after 1000, so the copy breaks off in the
    // middle. The limit is for the folder a only, which leaves b.txt free to be copied.
    files.fill_disk_after(right_base() + "/a", 1000);
    module engine(files);
    run(engine, template_::backup());

    EXPECT_FALSE(fs::exists(right_base() + "/a/big.txt"));
    EXPECT_EQ(read_file(right_base() + "/b.txt"), std::string(10, 'x'));
    const auto lines = execution_lines(engine);
    // The four lines are the folder a, the copy of big.txt, its error, and the copy of b.txt, so
    // the error stands at index 2.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2],
              "Error: Previous operation was not complete. " + filesystem::error_text(ENOSPC) + "...");
    EXPECT_EQ(engine.pair_stats(), (stats::object{1, 0, 0, 1, 0, 1}));
    const auto failed = std::find_if(reports.begin(), reports.end(),
                                     [](const module::progress_info& r) { return r.path == "a/big.txt"; });
    ASSERT_NE(failed, reports.end());
    EXPECT_EQ(failed->error, ENOSPC);
    EXPECT_EQ(failed->action, 1);
}

// The old file must survive a failed replacement with its content and its time, since the next run
// decides by that time which side is newer.
TEST_F(execution_failures, a_replacement_on_a_full_disk_keeps_the_old_file_and_the_next_run_replaces_it) {
    file(left_base() + "/f.txt", 2000, 3000);
    file(right_base() + "/f.txt", 1000);
    // Old and new file are both 3000 bytes long, so size cannot tell them apart. The varying bytes
    // (7, 38, 69 and so on) would show any part overwritten with 'x' or cut and refilled.
    std::string old(3000, '\0');
    for (std::size_t i = 0; i < old.size(); ++i)
        old[i] = static_cast<char>(i * 31 + 7);
    // Writing the pattern sets the time to now, which would make the right side the newer one and
    // turn the copy round; the time is therefore put back to 1000, below the left side's 2000.
    write_keeping_time(right_base() + "/f.txt", old, 1000);
    store_history_for_pair({"f.txt"}, {"f.txt"});
    files.fill_disk_after(right_base(), 1000);
    {
        module engine(files);
        run(engine, template_::mirror());
        const std::string right_file = right_base() + "/f.txt";
        // "Removing" is logged although the old file is still there afterwards: the line announces
        // the replacement and does not prove that the file went.
        EXPECT_EQ(
            execution_lines(engine),
            (std::vector<std::string>{
                "Removing '" + right_file + "' ...",
                "Copying 'f.txt' ... From '" + left_base() + "' To '" + right_base() + "'",
                "Error: Previous operation was not complete. " + filesystem::error_text(ENOSPC) + "..."}));
        EXPECT_EQ(engine.pair_stats(), (stats::object{0, 0, 0, 0, 0, 1}));
        // run() stops after the execution, so the history is saved here by hand before another
        // engine takes up the pair.
        module_access::save_history(engine);
    }
    EXPECT_EQ(read_file(right_base() + "/f.txt"), old);
    struct stat info {};
    ASSERT_EQ(::stat((right_base() + "/f.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1000);
    std::vector<std::string> right_names;
    for (const auto& entry : fs::directory_iterator(right_base()))
        right_names.push_back(entry.path().filename().string());
    // Nothing but the old file may be in the folder; a leftover partial copy under another name
    // would show up here.
    EXPECT_EQ(right_names, std::vector<std::string>{"f.txt"});

    // This engine is made without the failing layer, so the disk is no longer full and the
    // replacement can succeed.
    module engine;
    engine.set_project(project);
    engine.set_template(template_::mirror());
    engine.sync();
    EXPECT_EQ(read_file(right_base() + "/f.txt"), read_file(left_base() + "/f.txt"));
}

TEST_F(execution_failures, a_folder_that_cannot_be_made_is_an_error_not_a_folder_created) {
    file(left_base() + "/d/x.txt", 1000, 3);
    files.fail_folder_creation(right_base() + "/d");
    module engine(files);
    run(engine, template_::backup());

    EXPECT_FALSE(fs::exists(right_base() + "/d"));
    const auto lines = execution_lines(engine);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1],
              "Error: Previous operation was not complete. " + filesystem::error_text(ENOSPC) + "...");
    EXPECT_EQ(engine.pair_stats().folders_created, 0);
    EXPECT_EQ(engine.pair_stats().errors, 2);  // the folder, then the file that had nowhere to go
    const auto failed = std::find_if(reports.begin(), reports.end(),
                                     [](const module::progress_info& r) { return r.path == "d"; });
    ASSERT_NE(failed, reports.end());
    EXPECT_EQ(failed->error, ENOSPC);
}

// The error of d is passed down to d/e, d/x.txt and d/e/y.txt. Those three log an error with no
// "Copying" line before it, since no attempt is made, and z.txt beside them is copied as usual.
TEST_F(execution_failures, nothing_below_a_folder_that_cannot_be_made_is_tried) {
    file(left_base() + "/d/x.txt", 1000, 3);
    file(left_base() + "/d/e/y.txt", 1000, 3);
    file(left_base() + "/z.txt", 1000, 3);
    files.fail_folder_creation(right_base() + "/d");
    module engine(files);
    run(engine, template_::backup());

    const std::string error =
        "Error: Previous operation was not complete. " + filesystem::error_text(ENOSPC) + "...";
    EXPECT_EQ(
        execution_lines(engine),
        (std::vector<std::string>{
            "Copying directory: 'd' ... From '" + left_base() + "' To '" + right_base() + "'", error, error,
            error, error, "Copying 'z.txt' ... From '" + left_base() + "' To '" + right_base() + "'"}));
    for (const auto& report : reports)
        EXPECT_EQ(report.error, report.path == "z.txt" ? 0 : ENOSPC) << report.path;
    EXPECT_EQ(reports.size(), 5u);  // d, d/e, d/x.txt, d/e/y.txt, z.txt
    EXPECT_EQ(engine.pair_stats(), (stats::object{1, 0, 0, 0, 0, 4}));
}

// Actions are counted by their result: a replacement and a deletion that both fail leave two
// errors and no other count, while the reports still carry the intended actions, 2 and 3.
TEST_F(execution_failures, a_file_that_stays_is_not_counted_as_deleted_and_is_not_replaced) {
    file(left_base() + "/new.txt", 2000, 5);
    file(right_base() + "/new.txt", 1000, 3);
    file(right_base() + "/stale.txt", 1000, 3);
    files.fail_removal(right_base() + "/new.txt");
    files.fail_removal(right_base() + "/stale.txt");
    module engine(files);
    run(engine, template_::backup());  // new.txt replaced on the right, stale.txt deleted there

    EXPECT_EQ(read_file(right_base() + "/new.txt"), "xxx");
    EXPECT_TRUE(fs::exists(right_base() + "/stale.txt"));
    const std::string error =
        "Error: Previous operation was not complete. " + filesystem::error_text(EBUSY) + "...";
    // The replacement goes by one rename after the copy: the file that stays makes the copy fail.
    EXPECT_EQ(execution_lines(engine),
              (std::vector<std::string>{
                  "Removing '" + right_base() + "/new.txt' ...",
                  "Copying 'new.txt' ... From '" + left_base() + "' To '" + right_base() + "'", error,
                  "Removing '" + right_base() + "/stale.txt' ...", error}));
    EXPECT_EQ(engine.pair_stats(), (stats::object{0, 0, 0, 0, 0, 2}));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].action, 2);
    EXPECT_EQ(reports[0].error, EBUSY);
    EXPECT_EQ(reports[1].action, 3);
    EXPECT_EQ(reports[1].error, EBUSY);
}

TEST_F(execution_failures, a_backup_that_fails_leaves_the_file_in_place) {
    file(left_base() + "/f.txt", 2000, 5);
    file(right_base() + "/f.txt", 1000, 3);
    preferences.safe_sync = true;
    preferences.backup_replaced = true;
    // The limit is armed while the engine is already running, because the backup root it applies
    // to has a name that is not known before the run makes it.
    module engine(files);
    // The roots exist once the execution has reported its start: the right one is out of room.
    engine.sync_progress.connect([this](const module::progress_info& info) {
        // With a limit of 0 the first byte of the backup already fails.
        if (info.phase == module::sync_started)
            files.fill_disk_after(backup_root("right"), 0);
    });
    run(engine, template_::backup());
    EXPECT_EQ(read_file(right_base() + "/f.txt"), "xxx");
    // After the failed backup neither "Removing" nor "Copying" follows: a file that could not be
    // backed up is not replaced, and the whole element counts as one error.
    EXPECT_EQ(execution_lines(engine),
              (std::vector<std::string>{
                  "Backup: '" + right_base() + "/f.txt' ...",
                  "Error: Previous operation was not complete. " + filesystem::error_text(ENOSPC) + "..."}));
    EXPECT_EQ(engine.pair_stats(), (stats::object{0, 0, 0, 0, 0, 1}));
}

}  // namespace
}  // namespace bv::sync
