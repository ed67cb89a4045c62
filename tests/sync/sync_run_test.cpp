/*
 * Runs the sync engine on real folder trees and checks what it leaves on disk and what it reports
 * through its signals. One fixture syncs a pair of trees once, changes both sides and then
 * compares the outcome of the built-in rule sets with tables of expected contents. Another copies
 * a single file and looks at the log files, shell commands, faults and phases around that run, and
 * a fixture derived from it adds a scripted SMTP server on the local machine. The fixtures build a
 * new engine for a run and copy its signals and results into their own fields, so settings must be
 * in place before the run and results are read after it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <apr_general.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "core/application.hpp"
#include "core/log_channel.hpp"
#include "sync/module.hpp"
#include "sync/templates.hpp"
#include "tests/core/smtp_script_server.hpp"
#include "tests/sync/module_fixture.hpp"

namespace bv::sync {
namespace {

using testing::signal_recorder;
using testing::temp_pair;
namespace fs = std::filesystem;

// What a tree holds: relative path -> file content, or "/" for a folder.
using tree_state = std::map<std::string, std::string>;

// The base must be given without a trailing slash, because one character more than its length is
// cut off to get the relative path. The iterator visits entries in no fixed order; the map sorts
// them, so two snapshots of the same tree compare equal.
tree_state read_tree(const std::string& base) {
    tree_state state;
    for (const auto& entry : fs::recursive_directory_iterator(base)) {
        const std::string relative = entry.path().string().substr(base.size() + 1);
        if (entry.is_directory()) {
            state[relative] = "/";
        } else {
            std::ifstream file(entry.path(), std::ios::binary);
            state[relative] = {std::istreambuf_iterator<char>(file), {}};
        }
    }
    return state;
}

// The temporary stream is destroyed at the end of its statement, so the content is flushed and the
// file closed before the time is set; a later write would move the modification time again. The
// assertion leaves only this helper, not the test that called it.
void put(const std::string& path, const std::string& content, std::int64_t time) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    const timespec times[2] = {{static_cast<time_t>(time), 0}, {static_cast<time_t>(time), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// One pair of trees that, after a first synchronisation made both sides alike, holds every kind of
// change: newer on each side, deleted on each side, a conflict, new files on each side, a new folder.
class template_run : public temp_pair {
  protected:
    // Needs the project and the rules set beforehand, since it runs a sync itself. Without that
    // first run a name missing on one side could not be told from a name newly added on the other.
    void make_changes() {
        // Both sides get the same seven files with the same content and time 1000, so a later
        // difference comes from the changes made below.
        for (const std::string& base : {left_base(), right_base()}) {
            for (const char* name : {"keep.txt", "l_newer.txt", "r_newer.txt", "del_on_left.txt",
                                     "del_on_right.txt", "conflict.txt", "sub/in.txt"})
                put(base + "/" + name, "base", 1000);
        }
        run_sync();  // both sides alike: the histories now know every name on both sides
        // Time 3000 against 1000 makes this side the newer one, and the different content shows
        // which version survived.
        put(left_base() + "/l_newer.txt", "Lnew", 3000);
        put(right_base() + "/r_newer.txt", "Rnew", 3000);
        fs::remove(left_base() + "/del_on_left.txt");
        fs::remove(right_base() + "/del_on_right.txt");
        // Both versions keep time 1000 but differ in length, four bytes against two, so neither
        // side counts as newer and the template has to decide.
        put(left_base() + "/conflict.txt", "LLLL", 1000);
        put(right_base() + "/conflict.txt", "RR", 1000);
        put(left_base() + "/new_left.txt", "NL", 2000);
        put(right_base() + "/new_right.txt", "NR", 2000);
        put(left_base() + "/newdir/f.txt", "NF", 2000);
    }

    // Uses a new engine, so what one run knows of an earlier one comes from the stored history and
    // not from memory. The lists are emptied first and hold this run only, while the statistics
    // are replaced when the engine sends them.
    void run_sync() {
        module engine;
        engine.set_project(project);
        engine.set_template(rules);
        compared.clear();
        reports.clear();
        engine.element_compared.connect([this](const element& item) { compared.push_back(item); });
        // Phase 0 marks a report about a single entry; reports with another phase announce a stage
        // of the run and are left out here.
        engine.sync_progress.connect([this](const module::progress_info& info) {
            if (info.phase == 0)
                reports.push_back(info);
        });
        engine.sync_stats.connect([this](const stats::object& counts) { last_stats = counts; });
        engine.sync();
    }

    // Read by run_sync, and so also by make_changes; a test assigns it before calling either.
    module::template_record rules;
    stats::object last_stats;
    std::vector<element> compared;
    std::vector<module::progress_info> reports;
};

// The rules are held as a function, so a case gets a freshly built record when it is run.
struct template_case {
    const char* name;
    module::template_record (*rules)();
    // Contents after the run, left and right; "" where the side has no entry.
    std::map<std::string, std::pair<std::string, std::string>> after;
    // For Backup the row starts 3, 3, 2, 1: three files new to a side (del_on_right, new_left,
    // newdir/f), three overwritten (l_newer, r_newer, conflict), two deleted (del_on_left,
    // new_right) and one folder made (newdir). Distribute starts 3, 2, 0, 1, because r_newer is
    // left alone and nothing is deleted.
    stats::object counts;
};

// For each template the trees are rebuilt, synced, changed and synced again, then compared with
// the table. One more run must find nothing left to do, which shows that the result is stable
// under the same rules.
TEST_F(template_run,
       each_built_in_template_leaves_the_trees_as_its_rules_say_and_a_second_run_changes_nothing) {
    using both = std::pair<std::string, std::string>;
    const template_case cases[] = {
        {"Backup: the right side becomes the left",
         template_::backup,
         {{"l_newer.txt", {"Lnew", "Lnew"}},
          {"r_newer.txt", {"base", "base"}},
          {"del_on_left.txt", {"", ""}},
          {"del_on_right.txt", {"base", "base"}},
          {"conflict.txt", {"LLLL", "LLLL"}},
          {"new_left.txt", {"NL", "NL"}},
          {"new_right.txt", {"", ""}},
          {"newdir/f.txt", {"NF", "NF"}}},
         {3, 3, 2, 1, 0, 0}},
        {"Collect: only the left side changes, nothing is deleted",
         template_::collect,
         {{"l_newer.txt", {"Lnew", "base"}},
          {"r_newer.txt", {"Rnew", "Rnew"}},
          {"del_on_left.txt", {"base", "base"}},
          {"del_on_right.txt", {"base", ""}},
          {"conflict.txt", {"RR", "RR"}},
          {"new_left.txt", {"NL", ""}},
          {"new_right.txt", {"NR", "NR"}},
          {"newdir/f.txt", {"NF", ""}}},
         {2, 2, 0, 0, 0, 0}},
        {"Distribute: only the right side changes, nothing is deleted",
         template_::distribute,
         {{"l_newer.txt", {"Lnew", "Lnew"}},
          {"r_newer.txt", {"base", "Rnew"}},
          {"del_on_left.txt", {"", "base"}},
          {"del_on_right.txt", {"base", "base"}},
          {"conflict.txt", {"LLLL", "LLLL"}},
          {"new_left.txt", {"NL", "NL"}},
          {"new_right.txt", {"", "NR"}},
          {"newdir/f.txt", {"NF", "NF"}}},
         {3, 2, 0, 1, 0, 0}},
        {"Merge: newer and new entries both ways, deletions and conflicts ignored",
         template_::merge,
         {{"l_newer.txt", {"Lnew", "Lnew"}},
          {"r_newer.txt", {"Rnew", "Rnew"}},
          {"del_on_left.txt", {"", "base"}},
          {"del_on_right.txt", {"base", ""}},
          {"conflict.txt", {"LLLL", "RR"}},
          {"new_left.txt", {"NL", "NL"}},
          {"new_right.txt", {"NR", "NR"}},
          {"newdir/f.txt", {"NF", "NF"}}},
         {3, 2, 0, 1, 0, 0}},
        {"Mirror: as Merge, and a deletion on one side is carried over",
         template_::mirror,
         {{"l_newer.txt", {"Lnew", "Lnew"}},
          {"r_newer.txt", {"Rnew", "Rnew"}},
          {"del_on_left.txt", {"", ""}},
          {"del_on_right.txt", {"", ""}},
          {"conflict.txt", {"LLLL", "RR"}},
          {"new_left.txt", {"NL", "NL"}},
          {"new_right.txt", {"NR", "NR"}},
          {"newdir/f.txt", {"NF", "NF"}}},
         {3, 2, 2, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the base folders clears whatever the previous case left, including files its
        // rules chose to keep on one side; the empty folders are then made again.
        fs::remove_all(left_base());
        fs::remove_all(right_base());
        fs::create_directories(left_base());
        fs::create_directories(right_base());
        project.name = c.name;  // a history of its own
        rules = c.rules();
        // This already contains one sync that fills the history. The run after it is the one whose
        // statistics and trees are checked, and its counts replace those of the first.
        make_changes();
        run_sync();
        EXPECT_EQ(last_stats, c.counts);

        const tree_state left = read_tree(left_base());
        const tree_state right = read_tree(right_base());
        // The two files that no change touches must come through under all the rules, so they are
        // added here and not repeated in the table.
        auto expected = c.after;
        expected["keep.txt"] = both{"base", "base"};
        expected["sub/in.txt"] = both{"base", "base"};
        for (const auto& [path, contents] : expected) {
            // An absent name gives an empty string, the same mark the table uses for no entry.
            // This works because none of the files written here is empty.
            const auto content_of = [&path](const tree_state& tree) {
                const auto found = tree.find(path);
                return found == tree.end() ? std::string() : found->second;
            };
            EXPECT_EQ(content_of(left), contents.first) << path << " on the left";
            EXPECT_EQ(content_of(right), contents.second) << path << " on the right";
        }

        // Repeats the run on the unchanged result. All counts must be zero and both trees
        // identical to the snapshots taken before it.
        run_sync();
        EXPECT_EQ(last_stats, stats::object{});
        EXPECT_EQ(read_tree(left_base()), left);
        EXPECT_EQ(read_tree(right_base()), right);
        for (const element& item : compared) {
            EXPECT_EQ(item.action, 0) << item.relative_path;
            // Equality is demanded only where both sides hold the same content. After Merge, for
            // example, conflict.txt still has LLLL on the left and RR on the right: its action
            // must be 0, but its state is not expected to be equal.
            const auto l = left.find(item.relative_path), r = right.find(item.relative_path);
            if (l != left.end() && r != right.end() && l->second == r->second) {
                EXPECT_EQ(item.state, element::equal) << item.relative_path;
            }
        }
        for (const auto& report : reports)
            EXPECT_EQ(report.action, 0) << report.path;
    }
}

// The recorder is attached to a separate engine after the changes are made, so the preparing sync
// inside make_changes leaves no events in the list.
TEST_F(template_run, a_run_reports_its_elements_phases_and_statistics_in_order) {
    rules = template_::backup();
    make_changes();
    module engine;
    engine.set_project(project);
    engine.set_template(rules);
    signal_recorder recorder(engine);
    engine.sync();

    std::vector<std::string> from_execution;
    // Only what follows the analysis is compared. The assertion must stop the test when the marker
    // is missing, because the loop starts one past it and stepping beyond the end is undefined.
    const auto start = std::find(recorder.events.begin(), recorder.events.end(), "end_analyze");
    ASSERT_NE(start, recorder.events.end());
    for (auto event = start + 1; event != recorder.events.end(); ++event)
        if (event->find("_file") == std::string::npos && event->find("_folder") == std::string::npos)
            from_execution.push_back(*event);
    // The 12 counts all entries of both trees: ten files, of which keep.txt and sub/in.txt need
    // nothing, and the folders newdir and sub. Ten elements are therefore reported during
    // execution, the two folders and the eight files with work. Folders come first, so newdir
    // exists before newdir/f.txt is copied into it.
    EXPECT_EQ(from_execution,
              (std::vector<std::string>{"begin_sync 12", "phase 7",
                                        // pass 1: the folders
                                        "element newdir", "element sub",
                                        // pass 2: the files with something to do, in list order
                                        "element conflict.txt", "element del_on_left.txt",
                                        "element del_on_right.txt", "element l_newer.txt",
                                        "element new_left.txt", "element new_right.txt",
                                        "element newdir/f.txt", "element r_newer.txt", "phase 8",
                                        // the history's re-listing, the statistics, the run's end
                                        "phase 15", "phase 3", "stats", "phase 14", "end_sync"}));
}

// A run with one file to copy, its preferences and its end.
class run_traces : public temp_pair {
  protected:
    // The log folder is created up front because log_files iterates over it, which throws for a
    // missing folder, also in the tests that expect no file at all.
    run_traces() {
        preferences.log_folder = root + "/logs";
        fs::create_directories(preferences.log_folder);
        put(left_base() + "/a.txt", "a", 1000);
    }

    // Changes the name in a copy and leaves the fixture's project as it was. The name shows up in
    // log file names and in the mail's subject.
    module::project_record project_named(const std::string& name) const {
        auto record = project;
        record.name = name;
        return record;
    }

    // Handed to the engine at the start of a run. A test that waits for the limit to expire lowers
    // it first.
    std::chrono::milliseconds mail_timeout = std::chrono::seconds(60);

    // Runs a sync; answers whether it reported its end.
    bool run(const module::project_record& record, bool abort_in_execution = false) {
        module engine;
        engine.set_project(record);
        engine.set_template(template_::backup());
        engine.set_preferences(preferences);
        engine.mail_timeout = mail_timeout;
        // Becomes true at begin_sync, so a requested abort is answered only once execution has
        // begun and the analysis still runs to its end.
        bool executing = false;
        engine.begin_sync.connect([&executing](const unsigned&) { executing = true; });
        engine.abort_query.connect([&] { return abort_in_execution && executing; });
        bool ended = false;
        engine.end_sync.connect([&ended] { ended = true; });
        // Phases pile up over all runs of one test, unlike the fault reports, which are emptied
        // before each run. The front is thus the first phase of the first run and the back the
        // last phase of the latest.
        engine.sync_progress.connect([this](const module::progress_info& info) {
            if (info.phase != 0)
                phases.push_back(info.phase);
        });
        last_reports.clear();
        engine.run_fault.connect(
            [this](const module::fault_report& report) { last_reports.push_back(report); });
        engine.sync();
        // Log text and faults are copied out because the engine is gone when this method returns.
        // They are taken for aborted runs too, where no end is reported.
        last_log = engine.run_log_text();
        last_faults = engine.faults();
        return ended;
    }

    std::vector<std::string> log_files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(preferences.log_folder))
            names.push_back(entry.path().filename().string());
        // The iterator's order is unspecified. Sorting makes comparisons repeatable and, for names
        // ending in year, month, day, hour and minute, puts the newest last.
        std::sort(names.begin(), names.end());
        return names;
    }

    // A file that cannot be opened reads as an empty string, so a missing log fails the comparison
    // in the caller. Binary mode keeps the line ends as written.
    std::string log_file(const std::string& name) const {
        std::ifstream file(preferences.log_folder + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    // One whole run log: the header, the execution's lines, the statistics, the closing lines.
    static void expect_whole_run_log(const std::string& text, const std::string& what) {
        SCOPED_TRACE(what);
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // text begins with the header.
        EXPECT_EQ(text.rfind(std::string(46, '-') + "\nLog started at: ", 0), 0u);
        const auto copying = text.find("Copying 'a.txt' ... From '");
        // A text that is not found gives the largest possible position. A missing copy line or
        // statistics block therefore also fails the order checks below.
        const auto statistics =
            text.find("------------- Statistics -------------\nFiles Copied:\t1 files.\n");
        const auto closed = text.find("\n\nLog closed at: ");
        EXPECT_NE(copying, std::string::npos);
        EXPECT_LT(copying, statistics);
        EXPECT_LT(statistics, closed);
        // The tail is 41 characters long: one line feed, 38 dashes and two more line feeds. The
        // text must have at least that many, or substr throws.
        EXPECT_EQ(text.substr(text.size() - 41), "\n" + std::string(38, '-') + "\n\n");
        EXPECT_EQ(text.find('\r'), std::string::npos);  // line feeds stay line feeds
    }

    module::preferences_record preferences;
    std::vector<int> phases;
    std::string last_log;
    module::run_faults last_faults;
    std::vector<module::fault_report> last_reports;
};

TEST_F(run_traces, log_mode_one_appends_every_run_to_the_profiles_file) {
    preferences.log_mode = 1;
    ASSERT_TRUE(run(project_named("P")));
    const std::string first = last_log;
    // Deleting the copy gives the second run a file to copy again; with both sides alike its log
    // would lack the copy line that expect_whole_run_log looks for.
    fs::remove(right_base() + "/a.txt");
    ASSERT_TRUE(run(project_named("Q")));
    // Projects P and Q share one file in this mode. Its content must be both run logs joined with
    // nothing between them, so the second run neither truncates nor reformats what is there.
    EXPECT_EQ(log_files(), std::vector<std::string>{"zarn.default.log"});
    EXPECT_EQ(log_file("zarn.default.log"), first + last_log);
    expect_whole_run_log(first, "first run");
    expect_whole_run_log(last_log, "second run");
    EXPECT_NE(std::find(phases.begin(), phases.end(), module::writing_log), phases.end());
}

TEST_F(run_traces, log_mode_two_appends_to_the_projects_file) {
    preferences.log_mode = 2;
    ASSERT_TRUE(run(project_named("P")));
    // Here the project's name is part of the file name, between the prefix and the profile.
    EXPECT_EQ(log_files(), std::vector<std::string>{"zarn.P.default.log"});
    expect_whole_run_log(log_file("zarn.P.default.log"), "project file");
}

TEST_F(run_traces, log_mode_three_writes_one_file_per_run_named_with_its_minute) {
    preferences.log_mode = 3;
    // The minute is taken before and after the run, because the run may cross into the next one;
    // the file may carry either.
    const std::string before = core::format_time("%Y.%m.%d %H.%M", core::current_time());
    ASSERT_TRUE(run(project_named("P")));
    const std::string after = core::format_time("%Y.%m.%d %H.%M", core::current_time());
    const auto files = log_files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0] == "zarn.P.default." + before + ".log" ||
                files[0] == "zarn.P.default." + after + ".log")
        << files[0];
    expect_whole_run_log(log_file(files[0]), "per-run file");
    // The file is created anew: a run ending in the same minute replaces it.
    std::ofstream(preferences.log_folder + "/" + files[0], std::ios::app) << "left over\n";
    fs::remove(right_base() + "/a.txt");
    ASSERT_TRUE(run(project_named("P")));
    // Each file holds one run; the newest (the first one replaced when both ended in one minute) has
    // nothing of what was there before.
    const auto after_second = log_files();
    for (const auto& name : after_second) {
        const std::string text = log_file(name);
        // The first and the last header found are the same one, so no file holds two runs.
        EXPECT_EQ(text.find("Log started at"), text.rfind("Log started at")) << name;
    }
    EXPECT_EQ(log_file(after_second.back()).find("left over"), std::string::npos);
}

TEST_F(run_traces, other_log_modes_write_no_file) {
    // Values just outside 1 to 3, and a negative one, must all leave the log folder empty while
    // the run still ends normally.
    for (const int mode : {0, 4, -1}) {
        preferences.log_mode = mode;
        ASSERT_TRUE(run(project_named("P")));
    }
    EXPECT_TRUE(log_files().empty());
}

// The commands append to one file, so its lines show the order in which they ran. Waiting is
// switched on for the first part, as the file is read as soon as the run returns.
TEST_F(run_traces, commands_run_in_order_before_and_after_and_post_commands_need_not_be_waited_for) {
    const std::string out = root + "/commands.txt";
    preferences.pre_sync = true;
    preferences.pre_sync_commands = {"echo pre1 >> '" + out + "'", "echo pre2 >> '" + out + "'"};
    preferences.post_sync = true;
    preferences.post_sync_wait = true;
    preferences.post_sync_commands = {"echo post1 >> '" + out + "'", "echo post2 >> '" + out + "'"};
    ASSERT_TRUE(run(project_named("P")));
    std::ifstream file(out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "pre1\npre2\npost1\npost2\n");
    EXPECT_EQ(phases.front(), module::pre_sync_tasks);
    EXPECT_NE(std::find(phases.begin(), phases.end(), module::post_sync_tasks), phases.end());

    // Without waiting, the run ends while its command still waits for the test's go-ahead.
    const std::string go = root + "/go", done = root + "/done";
    preferences.pre_sync = false;
    preferences.post_sync_wait = false;
    // The command polls for the go file at most 400 times with 0.05 seconds between, about 20
    // seconds. If the run did wait for it, the loop would run out, the done file would exist and
    // the check after the run would fail, with no endless hang.
    preferences.post_sync_commands = {"i=0; while [ ! -e '" + go +
                                      "' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done; touch '" +
                                      done + "'"};
    fs::remove(right_base() + "/a.txt");
    ASSERT_TRUE(run(project_named("P")));
    EXPECT_FALSE(fs::exists(done));
    // Creating this file releases the command. The test then waits up to 400 times 25
    // milliseconds, 10 seconds, for it to finish.
    std::ofstream(go).put('x');
    for (int i = 0; i < 400 && !fs::exists(done); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_TRUE(fs::exists(done));
}

// A run that meets such failures must still report its end. They are counted by kind and also
// reported one by one in the order they occurred.
TEST_F(run_traces, the_run_records_each_log_file_and_command_that_failed) {
    struct fault_case {
        const char* what;
        std::function<void(module::preferences_record&)> set;
        int logs, commands;
        std::vector<std::string> objects;  // of the faults reported, in order
    };
    const std::string log_folder = preferences.log_folder;
    // The path lies below a regular file that the fixture created, so opening it fails with the
    // system's reason that a part of it is not a directory. The name is the one log mode 2 gives
    // for project P.
    const std::string unwritable = left_base() + "/a.txt/zarn.P." + core::application::profile() + ".log";
    const fault_case cases[] = {
        {"a clean run", [](auto&) {}, 0, 0, {}},
        {"a log folder that is a file",
         [&](auto& p) {
             p.log_mode = 2;
             p.log_folder = left_base() + "/a.txt";
         },
         1,
         0,
         {unwritable}},
        {"pre-sync commands that fail or cannot start",
         [](auto& p) {
             p.pre_sync = true;
             // The succeeding command in the middle shows that a failure does not stop the list:
             // the third is still tried. An exit code of 3 and a program the shell cannot find
             // count alike, giving two faults.
             p.pre_sync_commands = {"exit 3", "true", "/no/such/program 2>/dev/null"};
         },
         0,
         2,
         {"exit 3", "/no/such/program 2>/dev/null"}},
        {"a waited-for post-sync command that fails",
         [](auto& p) {
             p.post_sync = true;
             p.post_sync_wait = true;
             p.post_sync_commands = {"false"};
         },
         0,
         1,
         {"false"}},
        {"a post-sync command not waited for",
         [](auto& p) {
             p.post_sync = true;
             // The same failing command as in the case before, but without a request to wait; its
             // exit status must then not count as a fault.
             p.post_sync_commands = {"false"};
         },
         0,
         0,
         {}},
    };
    for (const auto& c : cases) {
        // Resets all settings so that nothing from one case reaches the next, then restores the
        // log folder, which a case may override.
        preferences = {};
        preferences.log_folder = log_folder;
        c.set(preferences);
        std::string errors;
        // The connection ends with each pass of the loop. It is declared after the string it
        // writes to and so is destroyed first, which keeps the reference valid.
        const boost::signals2::scoped_connection listening =
            core::err.connect([&errors](const std::string& text) { errors += text; });
        EXPECT_TRUE(run(project_named("P"))) << c.what;
        EXPECT_EQ(last_faults.unwritten_logs, c.logs) << c.what;
        EXPECT_EQ(last_faults.failed_commands, c.commands) << c.what;
        EXPECT_EQ(last_faults.any(), c.logs + c.commands > 0) << c.what;
        std::vector<std::string> objects;
        for (const auto& report : last_reports) {
            objects.push_back(report.object);
            EXPECT_NE(report.text.find(report.object), std::string::npos) << c.what;
        }
        // Compares the reported objects in order: for commands the full command line as
        // configured, for a log the path that could not be written.
        EXPECT_EQ(objects, c.objects) << c.what;
        // The log file that was not written is named on the error channel with the system's reason.
        const std::string line = "The log file " + unwritable + " could not be written: Not a directory\n";
        // The line must be there exactly when a log failed. The report carries the same sentence
        // without the line feed that ends it on the channel.
        EXPECT_EQ(errors.find(line) != std::string::npos, c.logs > 0) << c.what << errors;
        if (c.logs > 0) {
            EXPECT_EQ(last_reports.front().text + "\n", line);
        }
    }
}

// Log, post-sync command and mail are all switched on, so their absence is due to the abort alone.
// The log text in memory must still be closed properly.
TEST_F(run_traces, an_aborted_run_writes_no_log_runs_no_command_and_mails_nothing) {
    const std::string out = root + "/commands.txt";
    preferences.log_mode = 1;
    preferences.post_sync = true;
    preferences.post_sync_wait = true;
    preferences.post_sync_commands = {"echo post >> '" + out + "'"};
    preferences.mail_report = true;
    EXPECT_FALSE(run(project_named("P"), true));
    EXPECT_TRUE(log_files().empty());
    EXPECT_FALSE(fs::exists(out));
    EXPECT_NE(last_log.find("Log closed at: "), std::string::npos);
    // Phases that belong to a completed run must not be announced even once.
    for (const int phase :
         {module::sync_complete, module::post_sync_tasks, module::writing_log, module::mail_notification})
        EXPECT_EQ(std::count(phases.begin(), phases.end(), phase), 0) << phase;
}

class mail_report : public run_traces {
  protected:
    static void SetUpTestSuite() {
        // Writing to a connection the other end has closed then fails with an error code and does
        // not kill the test process.
        std::signal(SIGPIPE, SIG_IGN);
        apr_initialize();
    }
    // Balances the initialisation done once for the suite, after its last test.
    static void TearDownTestSuite() { apr_terminate(); }

    // Takes the port from a server that already exists, so it is called after the server is
    // constructed and before the run, and again for each new server.
    void mail_to(test::script_server& server) {
        preferences.mail_report = true;
        preferences.smtp_server = "127.0.0.1";
        preferences.smtp_port = server.port();
        preferences.sender_name = "Zarn";
        preferences.sender_address = "zarn@example.org";
        preferences.recipient_name = "Ann";
        preferences.recipient_address = "ann@example.org";
    }

    static std::vector<std::string> accepting_script() {
        // The replies follow an SMTP session: the greeting, then the answers to hello, sender,
        // recipient, the data command, the message itself and quit.
        return {
            "220 test.example ESMTP\r\n", "250 test.example\r\n", "250 sender ok\r\n", "250 recipient ok\r\n",
            "354 go ahead\r\n",           "250 queued\r\n",       "221 bye\r\n"};
    }
};

TEST_F(mail_report, the_report_carries_the_run_log_when_asked) {
    test::script_server server(accepting_script());
    mail_to(server);
    preferences.attach_log = true;
    ASSERT_TRUE(run(project_named("P")));
    server.finish();
    const std::string data = server.data();
    EXPECT_NE(data.find("Subject: Sync Report - P\r\n"), std::string::npos);
    EXPECT_NE(data.find("Reply-To: zarn@example.org\r\n"), std::string::npos);
    // The first blank line ends the mail's headers, so the search pins the text to the start of
    // the body. The 46 dashes are the run log's own first line, which places the log directly
    // after its introduction.
    EXPECT_NE(data.find("\r\n\r\nThe Sync project titled 'P' has been completed!\r\n\r\n"
                        "Here is the log file generated:\r\n\r\n" +
                        std::string(46, '-')),
              std::string::npos);
    EXPECT_NE(data.find("Copying 'a.txt' ... From '"), std::string::npos);
    EXPECT_NE(data.find("\r\n\r\nThank you for using Zarnwell.\r\n"), std::string::npos);
    EXPECT_EQ(phases.back(), module::mail_notification);
}

TEST_F(mail_report, without_attach_log_the_body_is_the_two_lines_only) {
    test::script_server server(accepting_script());
    mail_to(server);
    ASSERT_TRUE(run(project_named("P")));
    server.finish();
    const std::string data = server.data();
    // Four line ends in a row separate the two sentences, with no log or introduction between
    // them.
    const std::string body =
        "The Sync project titled 'P' has been completed!\r\n\r\n\r\n\r\n"
        "Thank you for using Zarnwell.\r\n";
    ASSERT_GE(data.size(), body.size());
    EXPECT_NE(data.find("\r\n\r\n" + body), std::string::npos) << data;
    EXPECT_EQ(data.find("Log started at"), std::string::npos);
}

TEST_F(mail_report, an_empty_recipient_sends_nothing_and_the_run_ends_normally) {
    // The script has no answers for sender, recipient or data, since the client is expected to
    // greet and quit without starting a message.
    test::script_server server({"220 test.example ESMTP\r\n", "250 test.example\r\n", "221 bye\r\n"});
    mail_to(server);
    preferences.recipient_address.clear();
    EXPECT_TRUE(run(project_named("P")));
    server.finish();
    for (const auto& line : server.lines())
        EXPECT_EQ(line.rfind("MAIL FROM", 0), std::string::npos) << line;
}

TEST_F(mail_report, a_server_that_goes_silent_gives_up_after_the_time_out_and_the_run_ends_normally) {
    test::script_server server({"220 test.example ESMTP\r\n"});  // then says nothing
    mail_to(server);
    // The bound of 30 seconds below lies under the default limit of 60, so a run that ignored this
    // shorter limit would fail the check, while a slow machine still has ample room.
    mail_timeout = std::chrono::milliseconds(300);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(run(project_named("P")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(phases.back(), module::mail_notification);
}

TEST_F(mail_report, an_unreachable_server_is_swallowed) {
    int port = 0;
    {
        // The inner scope destroys the server before the run and keeps only its port number, so
        // the mail goes to a port this test no longer serves.
        test::script_server closed({});
        port = closed.port();
    }
    // Set by hand because mail_to needs a living server to take the port from.
    preferences.mail_report = true;
    preferences.smtp_server = "127.0.0.1";
    preferences.smtp_port = port;
    preferences.recipient_address = "ann@example.org";
    preferences.sender_address = "zarn@example.org";
    EXPECT_TRUE(run(project_named("P")));
}

// A run with a delivered mail comes first to show the count at zero. The second run has its own
// engine and emptied reports, so the single fault found is its own.
TEST_F(mail_report, a_report_that_was_not_sent_is_a_fault_of_the_run) {
    {
        test::script_server server(accepting_script());
        mail_to(server);
        ASSERT_TRUE(run(project_named("P")));
        server.finish();
        EXPECT_EQ(last_faults.unsent_reports, 0);
    }
    test::script_server server({"220 test.example ESMTP\r\n", "250 test.example\r\n", "221 bye\r\n"});
    mail_to(server);
    preferences.recipient_address.clear();
    EXPECT_TRUE(run(project_named("P")));
    server.finish();
    EXPECT_EQ(last_faults.unsent_reports, 1);
    ASSERT_EQ(last_reports.size(), 1u);
    // The text names the configured server and not the missing recipient, though the run had
    // reached that server.
    EXPECT_EQ(last_reports[0].text, "The e-mail report could not be sent through the mail server 127.0.0.1");
}

}  // namespace
}  // namespace bv::sync
