// Scheduled jobs as unit files and autostart entries in the temporary XDG folders, activated through
// the fake service manager: the trigger table, the field and trigger checks, the failures that leave
// no file, the account rule and the password that goes nowhere.
#include "core/scheduled_task.hpp"

#include <gtest/gtest.h>

#include <boost/signals2/connection.hpp>

#include <filesystem>
#include <set>

#include "core/log_channel.hpp"
#include "core/xdg.hpp"
#include "platform/environment.hpp"
#include "platform/fake_service_manager.hpp"
#include "tests/support/entry_readers.hpp"
#include "tests/support/files_under.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_folder.hpp"

namespace bv::core {
namespace {

namespace fs = std::filesystem;
using bv::testing::files_under;
using bv::testing::read_file;
using bv::testing::value_of;

// Prefix of the lines that a failed save_task writes to the debug channel. The refusal of a name
// that already exists is the exception: its line starts with "SaveTask() - " alone, so that test
// spells it out in full.
const std::string line_start = "CScheduledTask::SaveTask() - ";

// Gives each test its own temporary configuration folder, a fake service manager and a copy of the
// debug output. Member order matters. The folder and the fake are in place before a test body
// runs. debug_text is declared before the connection that appends to it, so the connection is cut
// first on destruction and the slot can't write to a dead string.
class scheduled_task_test : public ::testing::Test {
  protected:
    // The program path holds a blank, so any missing quoting splits it into two arguments and
    // shows in the expected texts.
    scheduled_task_test() {
        description.application = "/opt/zarn dir/zarn";
        description.working_directory = "/opt/zarn dir";
        description.parameters = {"--project=/h/.brevan.zarn.2.0/default/projects/Docs.zarn.proj"};
    }

    // What interval means depends on kind: days between runs for kind 0, weeks for 1, the day of
    // the month for 2. Kinds 3 and 4 leave no trace of it in their files. The start date is fixed
    // at 2024-05-01, which the expected conditions repeat.
    static task_trigger trigger(int kind, int interval, int hour = 22, int minute = 30, int weekdays = 0) {
        task_trigger t;
        t.kind = kind;
        t.interval = interval;
        t.year = 2024;
        t.month = 5;
        t.day = 1;
        t.hour = hour;
        t.minute = minute;
        t.weekdays = weekdays;
        return t;
    }

    fs::path units() const { return task_unit_folder(); }
    fs::path config() const { return xdg::config_home(); }
    // Reads the unit of a job's first trigger. Later triggers put their position between base and
    // ending, as in "-2.service", and are not reached by this.
    std::string unit(const std::string& name, const std::string& ending) const {
        return read_file(units() / (task_file_base(name) + ending));
    }

    bv::testing::temp_config_home config_home;
    platform::fake_service_manager manager;
    platform::fake_service_manager::installed using_fake{manager};
    std::string debug_text;
    // A scoped connection, so the slot that captures this fixture is gone before the next test
    // builds its own.
    boost::signals2::scoped_connection listening =
        debug.connect([this](const std::string& piece) { debug_text += piece; });
    task_description description;
};

// Saves one trigger at a time, compares the files and manager calls it gives, then deletes the job
// and expects an empty folder. The delete is also what lets the next row use the same name, since
// saving over an existing job is refused.
TEST_F(scheduled_task_test, each_kind_of_trigger_gives_its_files_and_calendar) {
    struct row {
        task_trigger t;
        const char* calendar;   // nullptr: an at-log-on entry and no timer
        const char* condition;  // the ExecCondition line, nullptr when none
    };
    // The interval of 7 must have no effect on a one-time trigger: the row expects only
    // "2030-01-31 23:59:00" and no condition.
    task_trigger once = trigger(3, 7, 23, 59);
    once.year = 2030, once.month = 1, once.day = 31;
    // Weekday bits count from Sunday at bit 0, so 0x22 is bits 1 and 5, Mon and Fri, and 0x7F is
    // the whole week. A calendar expression can name days but not count every third day or second
    // week from a start date. An interval above 1 therefore keeps the plain daily or weekly
    // calendar and adds an ExecCondition that gets the unit, the interval and the start date.
    const row table[] = {
        {trigger(0, 1, 22, 30), "*-*-* 22:30:00", nullptr},
        {trigger(0, 3, 5, 7), "*-*-* 05:07:00", "\"/opt/zarn dir/zarn-due\" \"days\" \"3\" \"2024-05-01\""},
        {trigger(1, 2, 8, 15, 0x22), "Mon,Fri *-*-* 08:15:00",
         "\"/opt/zarn dir/zarn-due\" \"weeks\" \"2\" \"2024-05-01\""},
        {trigger(1, 1, 0, 0, 0x7F), "Sun,Mon,Tue,Wed,Thu,Fri,Sat *-*-* 00:00:00", nullptr},
        {trigger(2, 31, 6, 0), "*-*-31 06:00:00", nullptr},
        {once, "2030-01-31 23:59:00", nullptr},
        {trigger(4, 0, 9, 0), nullptr, nullptr},
    };
    for (const row& r : table) {
        const std::string name = "Zarn - Docs";
        // Drops the calls made by the previous row's delete_task, so the comparison below sees
        // only this save.
        manager.calls.clear();
        ASSERT_TRUE(save_task(name, description, {r.t})) << debug_text;
        const std::string base = task_file_base(name);
        // An at-log-on trigger is an autostart entry and involves no unit, so the manager must not
        // be called at all, not even to reload.
        if (!r.calendar) {
            EXPECT_EQ(files_under(config()), std::set<std::string>{"autostart/" + base + ".desktop"});
            EXPECT_TRUE(manager.calls.empty());
            const std::string entry = read_file(config() / "autostart" / (base + ".desktop"));
            EXPECT_EQ(value_of(entry, "Name"), name);
            EXPECT_EQ(value_of(entry, "Path"), "/opt/zarn dir");
            // The Exec value is parsed back into arguments rather than compared as text, so the
            // check is on what gets started and not on how it is quoted.
            EXPECT_EQ(bv::testing::desktop_exec(*value_of(entry, "Exec")),
                      (std::vector<std::string>{description.application, description.parameters[0]}));
        } else {
            EXPECT_EQ(files_under(config()), (std::set<std::string>{"systemd/user/" + base + ".service",
                                                                    "systemd/user/" + base + ".timer"}));
            EXPECT_EQ(unit(name, ".timer"),
                      "[Unit]\nDescription=Zarn - Docs\n[Timer]\nOnCalendar=" + std::string(r.calendar) +
                          "\nAccuracySec=1s\n[Install]\nWantedBy=timers.target\n");
            // value_of answers an empty optional for a missing key, so rows without a condition
            // also prove that no ExecCondition line was written.
            EXPECT_EQ(value_of(unit(name, ".service"), "ExecCondition"),
                      r.condition ? std::optional<std::string>(r.condition) : std::nullopt);
            EXPECT_EQ(manager.calls,
                      (std::vector<std::string>{"daemon-reload", "enable --now " + base + ".timer"}));
            // Asks the real systemd-analyze whether the expression is valid, which the fake can't
            // tell. The single quotes keep the shell from expanding the asterisks. The tool must
            // be installed, or the shell's non-zero status fails the row.
            const std::string check =
                "systemd-analyze calendar '" + std::string(r.calendar) + "' >/dev/null 2>&1";
            EXPECT_EQ(std::system(check.c_str()), 0) << r.calendar;
        }
        delete_task(name);
        EXPECT_TRUE(files_under(config()).empty());
    }
}

// Runs three groups of refusals: triggers, a bad trigger after a good one, and description fields.
// Whole debug lines are compared, so a refusal that writes a second line fails too.
TEST_F(scheduled_task_test, a_refused_trigger_or_field_writes_its_line_and_no_file) {
    struct row {
        const char* what;
        task_trigger t;
        const char* line;
    };
    // Day 30 is within 1 to 31 and month 2 within 1 to 12, so only a check of the date as a whole
    // refuses this. It also shows that the start date of a daily trigger is checked.
    task_trigger bad_date = trigger(0, 1);
    bad_date.month = 2, bad_date.day = 30, bad_date.year = 2030;
    // 1 May 2200 is a real date, so it is the year alone that gets this trigger refused.
    task_trigger once_too_late = trigger(3, 1);
    once_too_late.year = 2200;
    const char* trigger_line = "failed to add trigger to the task. Return = -22\n";
    // Each row breaks one value and keeps the others usable. 0x80 is bit 7, one above Saturday at
    // bit 6, and days 0 and 32 lie just outside the month.
    const row table[] = {
        {"weekdays 0", trigger(1, 1, 8, 15, 0), trigger_line},
        {"weekday bit above Saturday", trigger(1, 1, 8, 15, 0x80), trigger_line},
        {"month day 0", trigger(2, 0), trigger_line},
        {"month day 32", trigger(2, 32), trigger_line},
        {"2030-02-30", bad_date, trigger_line},
        {"hour 24", trigger(0, 1, 24, 0), trigger_line},
        {"minute 60", trigger(0, 1, 1, 60), trigger_line},
        {"interval 0", trigger(0, 0), trigger_line},
        {"kind 5", trigger(5, 1), trigger_line},
        {"once in 2200", once_too_late, trigger_line},
    };
    for (const row& r : table) {
        debug_text.clear();
        EXPECT_FALSE(save_task("Zarn - Docs", description, {r.t})) << r.what;
        EXPECT_EQ(debug_text, line_start + r.line) << r.what;
        EXPECT_TRUE(files_under(config()).empty()) << r.what;
    }
    // A refused second trigger leaves the first as saved.
    debug_text.clear();
    // Triggers are handled in list order and earlier ones are not rolled back. save_task answers
    // false here although the job now exists with its log-on entry, so a caller must delete it
    // before trying the name again.
    EXPECT_FALSE(save_task("Zarn - Docs", description, {trigger(4, 0), trigger(2, 32)}));
    EXPECT_EQ(debug_text, line_start + trigger_line);
    EXPECT_EQ(files_under(config()),
              std::set<std::string>{"autostart/" + task_file_base("Zarn - Docs") + ".desktop"});
    delete_task("Zarn - Docs");

    struct field {
        const char* what;
        task_description d;
        const char* line;
    };
    // Changes a copy, so each row differs from the fixture's valid description in one field only.
    const auto with = [this](auto change) {
        task_description d = description;
        change(d);
        return d;
    };
    // Several values have a meaning of their own in unit files: a lone ";" separates commands, "$"
    // starts a variable, and a backslash at the end of a line joins it to the next. The NUL case
    // passes the length 3, because a string built from the literal alone would stop after "a".
    const field fields[] = {
        {"relative program", with([](auto& d) { d.application = "zarn"; }),
         "failed to set application. Return = -22\n"},
        {"quote in program", with([](auto& d) { d.application = "/a\"b/zarn"; }),
         "failed to set application. Return = -22\n"},
        {"$ in program", with([](auto& d) { d.application = "/a$b/zarn"; }),
         "failed to set application. Return = -22\n"},
        {"\\ in program", with([](auto& d) { d.application = "/a\\b/zarn"; }),
         "failed to set application. Return = -22\n"},
        {"line feed in program", with([](auto& d) { d.application = "/a\nb/zarn"; }),
         "failed to set application. Return = -22\n"},
        {"separator", with([](auto& d) { d.parameters.push_back(";"); }),
         "failed to set parameters. Return = -22\n"},
        {"NUL", with([](auto& d) { d.parameters.push_back(std::string("a\0b", 3)); }),
         "failed to set parameters. Return = -22\n"},
        {"relative folder", with([](auto& d) { d.working_directory = "dir"; }),
         "failed to set starting directory. Return = -22\n"},
        {"trailing blank", with([](auto& d) { d.working_directory = "/dir "; }),
         "failed to set starting directory. Return = -22\n"},
        {"trailing backslash", with([](auto& d) { d.working_directory = "/dir\\"; }),
         "failed to set starting directory. Return = -22\n"},
        {"tab in folder", with([](auto& d) { d.working_directory = "/d\tir"; }),
         "failed to set starting directory. Return = -22\n"},
    };
    // Cleared here and checked after the loop: a refused field must be noticed before the manager
    // is called.
    manager.calls.clear();
    for (const field& f : fields) {
        debug_text.clear();
        EXPECT_FALSE(save_task("Zarn - Docs", f.d, {trigger(0, 1)})) << f.what;
        EXPECT_EQ(debug_text, line_start + f.line) << f.what;
        EXPECT_TRUE(files_under(config()).empty()) << f.what;
    }
    EXPECT_TRUE(manager.calls.empty());
}

// debug_text is not cleared after the first save, so the exact comparison below also shows that
// this save wrote nothing.
TEST_F(scheduled_task_test, a_name_that_exists_an_empty_list_and_an_unknown_name_to_delete) {
    ASSERT_TRUE(save_task("Zarn - Docs", description, {trigger(0, 1)}));
    const std::string service = unit("Zarn - Docs", ".service");
    // The time is kept as well as the text, because a rewrite with identical content would show
    // only in the time.
    const auto before = fs::last_write_time(units() / (task_file_base("Zarn - Docs") + ".service"));
    description.comment = "changed";
    EXPECT_FALSE(save_task("Zarn - Docs", description, {trigger(0, 2)}));
    EXPECT_EQ(debug_text, "SaveTask() - A task with the given name already exists; failing.\n");
    EXPECT_EQ(unit("Zarn - Docs", ".service"), service);
    EXPECT_EQ(fs::last_write_time(units() / (task_file_base("Zarn - Docs") + ".service")), before);
    EXPECT_TRUE(task_exists("Zarn - Docs"));

    debug_text.clear();
    const auto files = files_under(config());
    // An empty trigger list counts as success but leaves nothing behind, so the job does not exist
    // afterwards.
    EXPECT_TRUE(save_task("Zarn - Other", description, {}));
    EXPECT_EQ(files_under(config()), files);
    EXPECT_FALSE(task_exists("Zarn - Other"));

    delete_task("Zarn - Unknown");
    EXPECT_EQ(debug_text, "CScheduledTask::DeleteTask() - failed to delete task. Return = -2\n");
}

// The two names are chosen to be close. "Docs-2" could be mistaken for the second trigger of
// "Docs", but a "-" in a name is escaped, giving "zarn-Docs\x2d2", while the separator before a
// trigger's position stays a plain "-".
TEST_F(scheduled_task_test, deleting_a_job_removes_its_units_its_entry_and_its_links_and_nothing_else) {
    ASSERT_TRUE(save_task("Docs", description, {trigger(0, 1), trigger(4, 0), trigger(1, 2, 8, 15, 0x22)}));
    ASSERT_TRUE(save_task("Docs-2", description, {trigger(0, 1)}));
    // enable links the timers as a running manager would.
    const fs::path wants = units() / "timers.target.wants";
    // The fake makes no links when it is told to enable a timer, so the test creates them for the
    // deletion to find.
    fs::create_directories(wants);
    for (const std::string& timer : {task_file_base("Docs") + ".timer", task_file_base("Docs") + "-3.timer",
                                     task_file_base("Docs-2") + ".timer"})
        fs::create_symlink(units() / timer, wants / timer);
    const std::string base = task_file_base("Docs");
    EXPECT_EQ(base, "zarn-Docs");
    // Five files for Docs (two services, two timers, one entry), two for Docs-2, and the three
    // links.
    EXPECT_EQ(files_under(config()).size(), 10u);
    manager.calls.clear();
    delete_task("Docs");
    EXPECT_EQ(debug_text, "");
    // The suffix is the trigger's place in the whole list, so the third is "-3" although the
    // second has no timer. Both timers are stopped before the single reload.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"disable --now zarn-Docs-3.timer",
                                                       "disable --now zarn-Docs.timer", "daemon-reload"}));
    const std::string other = task_file_base("Docs-2");
    EXPECT_EQ(files_under(config()),
              (std::set<std::string>{"systemd/user/" + other + ".service", "systemd/user/" + other + ".timer",
                                     "systemd/user/timers.target.wants/" + other + ".timer"}));
    EXPECT_FALSE(task_exists("Docs"));

    // With no manager a stop is refused: the files go all the same.
    manager.disable_status = 1;
    manager.reload_status = 1;
    delete_task("Docs-2");
    EXPECT_EQ(debug_text, "");
    EXPECT_TRUE(files_under(config()).empty());
}

// Covers three points of failure in the second trigger: writing the service, reloading the manager
// and enabling the timer. In each, the first trigger's entry stays and the second leaves no files.
TEST_F(scheduled_task_test, a_failed_write_or_activation_leaves_the_earlier_triggers_and_nothing_of_its_own) {
    const std::string base = task_file_base("Docs");
    // A folder where the second trigger's service goes.
    fs::create_directories(units() / (base + "-2.service"));
    bv::testing::write_file(units() / (base + "-2.service") / "inside");
    EXPECT_FALSE(save_task("Docs", description, {trigger(4, 0), trigger(0, 1)}));
    EXPECT_EQ(debug_text, line_start + "error saving task. Return = -21\n");
    EXPECT_EQ(files_under(config()), (std::set<std::string>{"autostart/" + base + ".desktop",
                                                            "systemd/user/" + base + "-2.service/inside"}));
    fs::remove_all(units() / (base + "-2.service"));
    delete_task("Docs");

    // The manager's status is passed on as the Return value: 1 from the failed reload in the first
    // round, 5 from the failed enable in the second.
    for (const bool reload_fails : {true, false}) {
        debug_text.clear();
        manager.calls.clear();
        manager.reload_status = reload_fails ? 1 : 0;
        manager.enable_status = reload_fails ? 0 : 5;
        EXPECT_FALSE(save_task("Docs", description, {trigger(4, 0), trigger(0, 1)}));
        EXPECT_EQ(debug_text,
                  line_start + "error saving task. Return = " + (reload_fails ? "1" : "5") + "\n");
        // A failed reload ends the attempt before enable. A failed enable is followed by a
        // disable, so that nothing half-enabled remains. Neither case reloads again.
        const std::vector<std::string> calls =
            reload_fails ? std::vector<std::string>{"daemon-reload"}
                         : std::vector<std::string>{"daemon-reload", "enable --now " + base + "-2.timer",
                                                    "disable --now " + base + "-2.timer"};
        EXPECT_EQ(manager.calls, calls);
        EXPECT_EQ(files_under(config()), std::set<std::string>{"autostart/" + base + ".desktop"});
        delete_task("Docs");
    }
}

TEST_F(scheduled_task_test, only_the_current_user_and_the_password_goes_nowhere) {
    const std::string password = "pw-Secret-4711";
    description.account = "someone-else";
    description.password = password;
    // The account is checked before any trigger is handled: unlike a bad second trigger, this
    // leaves no file from either of the two.
    EXPECT_FALSE(save_task("Docs", description, {trigger(0, 1), trigger(4, 0)}));
    EXPECT_EQ(debug_text, line_start + "Failed to set Account info. Return = -1\n");
    EXPECT_TRUE(files_under(config()).empty());

    const std::string me = platform::environment::account_name();
    ASSERT_FALSE(me.empty());
    description.account = me;
    debug.echo = true;
    EXPECT_TRUE(save_task("Docs", description, {trigger(0, 1), trigger(4, 0)})) << debug_text;
    debug.echo = false;
    // Service, timer and autostart entry, so the search below has files of each sort to read.
    EXPECT_EQ(files_under(config()).size(), 3u);
    EXPECT_EQ(debug_text.find(password), std::string::npos);
    // Searches the folders behind these variables and not just the configuration folder. Each one
    // must be set while the test runs, because std::getenv answers null for an unset variable and
    // neither a path nor a string can be built from that.
    for (const char* variable :
         {"HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_RUNTIME_DIR", "XDG_DESKTOP_DIR", "TMPDIR"})
        for (const std::string& file : files_under(std::getenv(variable)))
            EXPECT_EQ(read_file(fs::path(std::getenv(variable)) / file).find(password), std::string::npos)
                << file;
}

TEST_F(scheduled_task_test, names_escape_to_unit_names_and_long_ones_end_in_a_digest) {
    // Blank, "-" and "/" become \xNN, while ":" and "_" stay. A dot is escaped only at the start
    // of the name. Bytes outside ASCII are escaped one by one, so the two-byte letter below takes
    // eight characters.
    EXPECT_EQ(task_file_base("Zarn - Docs"), "zarn-Zarn\\x20\\x2d\\x20Docs");
    EXPECT_EQ(task_file_base(".a.b/c:d_e"), "zarn-\\x2ea.b\\x2fc:d_e");
    EXPECT_EQ(task_file_base("\xc3\xa9"), "zarn-\\xc3\\xa9");
    // A Linux file name holds at most 255 bytes. ".service" takes 8, leaving 247 for the base, and
    // "zarn-" takes 5 of those: 242 characters is the longest name kept whole.
    const std::string fits(247 - 5, 'a');
    EXPECT_EQ(task_file_base(fits), "zarn-" + fits);
    // One character too many, a name where each character grows to four (300 become 1200), and one
    // that mixes both kinds.
    for (const std::string& name :
         {fits + "a", std::string(300, '-'), std::string(100, 'a') + std::string(100, '-')}) {
        const std::string base = task_file_base(name);
        ASSERT_LE(base.size() + 8, 255u) << name;
        // Keeping escapes whole can cost up to three characters of the 247, so a base of 244 is
        // still full use of the room.
        EXPECT_GT(base.size() + 8, 250u) << "the room is used";
        EXPECT_EQ(base.substr(base.size() - 18, 2), "-h");
        // What remains of the name after taking off the 5-character prefix and the 18-character
        // tail, which is "-h" and 16 more. An escape starting at i needs four characters, so i + 4
        // may not pass the end.
        const std::string cut = base.substr(5, base.size() - 5 - 18);
        for (std::size_t i = cut.find('\\'); i != std::string::npos; i = cut.find('\\', i + 1))
            EXPECT_LE(i + 4, cut.size()) << "no \\xNN is split";
        // The added "b" lies beyond the cut, so only the digest can keep these two names apart.
        EXPECT_NE(task_file_base(name + "b"), base);
        ASSERT_TRUE(save_task(name, description, {trigger(0, 1)})) << debug_text;
        EXPECT_TRUE(task_exists(name));
        delete_task(name);
        EXPECT_TRUE(files_under(config()).empty());
    }
}

}  // namespace
}  // namespace bv::core
