// The command-line run's exit status through the built program: a record that did not read whole or a
// pair that cannot be synchronised refuses the run (1) before either tree changes; a run that went
// through but not all of it ends with 2.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "app/nogui.hpp"
#include "sync/history.hpp"
#include "sync/preferences.hpp"
#include "sync/template.hpp"
#include "sync/templates.hpp"
#include "tests/e2e/zarn_fixture.hpp"

namespace bv::e2e {
namespace {

// Runs the built program with --nogui on one left and right folder and checks that its exit status
// agrees with its messages and with what happened to the trees. Most situations are rows of one
// table: a row's function spoils the project record, the preferences or a stored file, then a
// common loop stores the record, runs the program and compares. Preferences belong to the whole
// profile and not to a project, so they have to be removed between rows. The last test needs a
// full disk and therefore runs the program from a shell script inside a mount namespace, passing
// its results out through files.
constexpr std::int64_t t0 = 1700000000;

// The two start trees share no name, so a.txt on the right is proof that a run copied something,
// and unchanged trees are proof that it did not.
const tree left_start = {
    {"a.txt", {false, "left", t0}}, {"sub", {true, {}, 0}}, {"sub/s.txt", {false, "s", t0}}};
const tree right_start = {{"b.txt", {false, "right", t0}}};

class run_status : public zarn_test {
  protected:
    void SetUp() override {
        zarn_test::SetUp();
        write_tree(left, left_start);
        write_tree(right, right_start);
    }
    void TearDown() override {
        // The preferences and templates are the profile's, shared by every test of the program.
        fs::remove_all(fs::path(core::application::preferences_store(core::application::profile()).folder()));
        fs::remove_all(fs::path(core::application::template_store(core::application::profile()).folder()));
        zarn_test::TearDown();
    }

    // Builds the record in memory only. A test can still change it, and the program sees it once
    // store() has written it.
    sync::project::object project(const std::string& name, int sync_type) const {
        sync::project::object record;
        record.name = name;
        record.sync_type = sync_type;
        record.left_folders = {left.string()};
        record.right_folders = {right.string()};
        record.recursive = true;
        record.time_tolerance = 2;
        return record;
    }
    // Answers the path to hand to --project. The file is named after the record, so two records of
    // one name share a file.
    static std::string store(const sync::project::object& record) {
        const core::application::project_store projects(core::application::profile());
        projects.save(record.name, record);
        return projects.path(record.name);
    }
    // Writes the preferences under "globals", the name the program reads them from. They then
    // apply to each later run of the profile until the folder is removed.
    static void store(const sync::preferences::object& record) {
        core::application::preferences_store(core::application::profile()).save("globals", record);
    }
    // Cuts a stored file right after the given string token.
    static void cut_after(const std::string& file, const std::string& text) {
        const std::string bytes = read_file(file);
        // A stored string is its length, a space and its text: "Short" is found as "5 Short".
        // Everything after the first such token is dropped.
        const std::string token = std::to_string(text.size()) + " " + text;
        const auto at = bytes.find(token);
        // A fatal assertion leaves only this helper, not the test that called it.
        ASSERT_NE(at, std::string::npos) << bytes;
        // The bytes were read before, as opening with trunc empties the file. The temporary stream
        // closes at the end of the statement, so the cut file is complete before the program
        // starts.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes.substr(0, at + token.size());
    }
};

TEST_F(run_status, a_project_file_cut_after_its_folder_lists_is_never_synchronised) {
    // A Merge project: cut short, the rest of its fields would read as defaults, that is as Backup.
    const std::string file = store(project("Cut", 3));
    // Both folder lists come before the cut and still read well, so a program that ignored the
    // stream error would have a pair to work on.
    cut_after(file, right.string());
    const auto result = zarn({"--nogui", "--project=" + file});
    EXPECT_EQ(result.status, nogui::run_failed);
    EXPECT_EQ(result.err, "stream error\nProgram Terminated: stream error\n");
    EXPECT_EQ(read_tree(left), left_start);
    EXPECT_EQ(read_tree(right), right_start);
}

struct status_case {
    // The loop stores the project record after this function returns, but never the preferences: a
    // case that changes them has to call store() itself.
    const char* what;
    // Prepares the case on the stored project's record and the profile's preferences.
    std::function<void(sync::project::object&, sync::preferences::object&)> set;
    int status;
    // Searched for as a substring, so a case with an empty text checks the status alone.
    std::string err;  // a part of the standard error
};

TEST_F(run_status, each_status_of_the_command_line_run) {
    // The path of the right side's history, whose own checksum comes first in the name. The case
    // that uses it creates a folder at this path, so the program meets a directory where it
    // expects a file.
    const auto history_file = [this](const sync::project::object& record) {
        const std::string name = sync::history_record_name(
            record.name, sync::history_checksum(right.string()), sync::history_checksum(left.string()));
        return core::application::history_store(core::application::profile()).path(name);
    };
    const status_case cases[] = {
        {"a run that went through", [](auto&, auto&) {}, 0, ""},
        {"a missing user template",
         [](auto& p, auto&) {
             // Type 5 takes its rules from the user template named in template_name, and no
             // template of this name is stored.
             p.sync_type = 5;
             p.template_name = "Absent";
         },
         1, "Program Terminated: The sync template 'Absent' cannot be loaded: it does not exist\n"},
        {"a user template cut short",
         [](auto& p, auto&) {
             p.sync_type = 5;
             p.template_name = "Short";
             auto rules = sync::template_::mirror();
             rules.name = "Short";
             const core::application::template_store templates(core::application::profile());
             templates.save("Short", rules);
             // The template's name still reads and its rules are gone. The file must be saved
             // first, as there is nothing to cut otherwise.
             cut_after(templates.path("Short"), "Short");
         },
         1, "' cannot be loaded: stream error\n"},
        {"preferences cut short",
         [](auto&, auto& prefs) {
             // A text that occurs nowhere else in the record, so that cut_after finds the intended
             // place.
             prefs.log_folder = "/a folder named to find it";
             store(prefs);
             cut_after(core::application::preferences_store(core::application::profile()).path("globals"),
                       prefs.log_folder);
         },
         1, "globals.zarn.pref' cannot be loaded: stream error\n"},
        {"a right folder inside the left one",
         [this](auto& p, auto&) { p.right_folders = {(left / "inner").string()}; }, 1,
         "Program Terminated: The folder pair '" + left.string() + "' - '" + (left / "inner").string() +
             "' cannot be synchronised: one folder lies inside the other\n"},
        {"a history that cannot be taken out of use",
         [&](auto& p, auto&) { fs::create_directories(history_file(p) + "/inside"); }, 1,
         "Program Terminated: The history of the folder pair '" + left.string() + "' - '" + right.string() +
             "' cannot be taken out of use: " + std::strerror(EISDIR) + "\n"},
        {"a pre-sync command that fails",
         [](auto&, auto& prefs) {
             prefs.pre_sync = true;
             // The shell ends with status 4. A failing command does not stop the synchronisation,
             // it only raises the final status to 2.
             prefs.pre_sync_commands = {"exit 4"};
             store(prefs);
         },
         2, ""},
        {"a waited-for post-sync command that cannot start",
         [](auto&, auto& prefs) {
             prefs.post_sync = true;
             // The failure can count towards the exit status because the run waits for the
             // command's result.
             prefs.post_sync_wait = true;
             prefs.post_sync_commands = {"/no/such/program 2>/dev/null"};
             store(prefs);
         },
         2, ""},
        {"a log file that cannot be written",
         [this](auto&, auto& prefs) {
             prefs.log_mode = 1;
             prefs.log_folder = (left / "a.txt").string();
             store(prefs);
         },
         2,
         "The log file " + (left / "a.txt").string() + "/zarn." + core::application::profile() +
             ".log could not be written: " + std::strerror(ENOTDIR) + "\n"},
        {"a report to a port outside 1-65535",
         [](auto&, auto& prefs) {
             prefs.mail_report = true;
             prefs.smtp_server = "127.0.0.1";
             // 65561 cut down to 16 bits would be 25, the usual SMTP port, so the range has to be
             // checked on the full number before any narrowing.
             prefs.smtp_port = 65536 + 25;
             prefs.sender_address = "zarn@example.org";
             prefs.recipient_address = "ann@example.org";
             store(prefs);
         },
         2, "mail: The SMTP port 65561 is outside 1-65535. The report is not sent.\n"},
        {"a report that cannot be sent",
         [](auto&, auto& prefs) {
             prefs.mail_report = true;
             prefs.smtp_server = "127.0.0.1";
             prefs.smtp_port = 1;  // nothing listens there
             prefs.sender_address = "zarn@example.org";
             prefs.recipient_address = "ann@example.org";
             store(prefs);
         },
         2, ""},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier cases may have copied between the sides, so both trees are built anew for each
        // one.
        fs::remove_all(left);
        fs::remove_all(right);
        write_tree(left, left_start);
        write_tree(right, right_start);
        // A name of its own for each case (Status1, Status2 and so on) also gives it its own
        // histories, so each run is a first run.
        auto record = project("Status" + std::to_string(++number), 4);
        sync::preferences::object prefs;
        c.set(record, prefs);
        const auto result = zarn({"--nogui", "--project=" + store(record)});
        // Removed straight after the run, before any check: preferences cut short by one case
        // would otherwise make the program refuse all the cases after it.
        fs::remove_all(fs::path(core::application::preferences_store(core::application::profile()).folder()));
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        // Status 1 promises that nothing was touched. With 0 or 2 the copying must have taken
        // place, whatever else failed.
        if (c.status == nogui::run_failed) {
            EXPECT_EQ(read_tree(left), left_start);
            EXPECT_EQ(read_tree(right), right_start);
        } else {
            EXPECT_EQ(read_tree(right).count("a.txt"), 1u);  // the run went through
        }
    }
}

// A home folder whose disk is full: the projects folder is a small tmpfs, in a mount namespace of the
// run's own, that holds the project file and a filler taking the rest.
TEST_F(run_status, a_history_that_cannot_be_saved_leaves_none_and_ends_with_status_two) {
    const std::string file = store(project("Full", 4));
    const fs::path projects = fs::path(file).parent_path();
    const fs::path scratch = root / "scratch";
    // The tmpfs will hide what the projects folder holds, so the project file is put aside here
    // for the script to copy back in.
    fs::copy_file(file, scratch / "Full.zarn.proj");
    // $1 is the projects folder, $2 the program, $3 the project file and $4 the scratch folder.
    // The mount is gone once the script ends, so the folder is listed inside it and all results go
    // to scratch, which is not on the full disk. The program's status is written to a file, as the
    // script itself ends with that of ls.
    const std::string script =
        "mount -t tmpfs -o size=1m tmpfs \"$1\" 2>/dev/null || exit 77\n"
        "cp \"$4/Full.zarn.proj\" \"$1/\"\n"
        "dd if=/dev/zero of=\"$1/filler\" bs=4k 2>/dev/null\n"
        "\"$2\" --nogui --project=\"$3\" >\"$4/run.out\" 2>\"$4/run.err\"; echo $? >\"$4/run.status\"\n"
        "ls -A \"$1\" >\"$4/run.files\"\n";
    const char* binary = std::getenv("ZARN_BINARY");
    ASSERT_NE(binary, nullptr);
    // The "sh" after the script becomes $0, which makes the projects folder $1.
    const auto wrapper = testing::run_program({"/usr/bin/unshare", "-m", "sh", "-c", script, "sh",
                                               projects.string(), binary, file, scratch.string()});
    // 77 comes from the script when the mount fails, 1 from unshare when it may not create the
    // namespace. Neither says anything about the program, so the test is skipped.
    if (wrapper.status == 77 || wrapper.status == 1)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << wrapper.err;
    ASSERT_EQ(wrapper.status, 0) << wrapper.err;
    EXPECT_EQ(read_file(scratch / "run.status"), std::to_string(nogui::elements_failed) + "\n");
    EXPECT_EQ(read_file(scratch / "run.err"), "stream error\nThe history of the folder pair '" +
                                                  left.string() + "' - '" + right.string() +
                                                  "' could not be saved: No space left on device\n");
    // The pair's lock file (empty, which a full disk still takes) stays, as lock files do.
    const std::string lock = sync::history_record_name("Full", sync::history_checksum(left.string()),
                                                       sync::history_checksum(right.string()));
    // The exact list shows that neither a history nor a partly written file is left behind; ls -A
    // would show hidden names too.
    EXPECT_EQ(read_file(scratch / "run.files"), lock + ".zarn.lock\nFull.zarn.proj\nfiller\n");
    // The folders lie outside the full disk, so the copying itself succeeded and only the history
    // was lost.
    EXPECT_EQ(read_tree(right).count("a.txt"), 1u);
}

}  // namespace
}  // namespace bv::e2e
