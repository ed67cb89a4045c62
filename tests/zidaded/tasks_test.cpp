// Project registration: the name, the scheduled job and the launcher read back from the files that
// the user's service manager and desktop would read, the start arguments by profile, a schedule that
// cannot be set up without a user manager, the windows' steps and their outcomes, and the template
// choice.
#include "zidaded/tasks.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <boost/filesystem/exception.hpp>
#include <boost/signals2/connection.hpp>

#include <exception>
#include <filesystem>
#include <functional>
#include <set>

#include "core/application.hpp"
#include "core/due_date.hpp"
#include "core/log_channel.hpp"
#include "core/scheduled_task.hpp"
#include "core/shortcut.hpp"
#include "core/system.hpp"
#include "core/xdg.hpp"
#include "platform/environment.hpp"
#include "platform/fake_service_manager.hpp"
#include "sync/credential.hpp"
#include "sync/data_store.hpp"
#include "sync/templates.hpp"
#include "tests/support/captured_fd.hpp"
#include "tests/support/entry_readers.hpp"
#include "tests/support/eventually.hpp"
#include "tests/support/files_under.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_folder.hpp"
#include "zidaded/registration.hpp"

namespace bv::sync {
namespace {

namespace fs = std::filesystem;
using bv::testing::desktop_exec;
using bv::testing::files_under;
using bv::testing::only_lines;
using bv::testing::read_file;
using bv::testing::systemd_exec;
using bv::testing::value_of;

// The wizard would refuse it; a project file need not.
const std::string hostile = "a \"b\" 'c' 100% $HOME \\d\ne";

// The lines a unit or entry may hold; keys whose value varies with the record end at the equals
// sign. The hostile name contains a line break, so a writer that let it through would produce a
// line that is not listed here.
const std::vector<std::string> service_lines = {"[Unit]",       "Description=",      "[Service]",
                                                "Type=oneshot", "WorkingDirectory=", "ExecCondition=",
                                                "ExecStart="};
const std::vector<std::string> timer_lines = {
    "[Unit]",    "Description=",          "[Timer]", "OnCalendar=", "AccuracySec=1s",
    "[Install]", "WantedBy=timers.target"};
const std::vector<std::string> entry_lines = {
    "[Desktop Entry]", "Type=Application", "Name=", "Comment=", "Exec=", "Path=", "Icon=", "Terminal=false"};

// Cuts at the last slash and leaves none at the end: "/opt/z/tests" gives "/opt/z".
std::string program_folder() {
    const std::string program = core::module_path();
    return program.substr(0, program.rfind('/'));
}

class registration : public ::testing::Test {
  protected:
    // The check sits here and not in the constructor because a fatal assertion needs a function
    // returning void, and one that fails in SetUp() keeps the test body from running.
    void SetUp() override {
        // Outside ctest a test would reach the real user manager and the real desktop.
        ASSERT_NE(std::getenv("ZARN_SYSTEMCTL_LOG"), nullptr) << "run through ctest (tests/run_isolated.sh)";
    }
    // The profile is global to the process, so a test that changed it must not pass it on to the
    // next one.
    ~registration() override { core::application::program_options.profile = "default"; }

    void use_profile(const std::string& profile) { core::application::program_options.profile = profile; }

    // A daily job at 22:30 with a launcher in the temporary folder; tests alter single fields from
    // there.
    project::object scheduled(const std::string& name) const {
        project::object record;
        record.name = name;
        record.schedule = true;
        record.frequency = 0;
        record.daily_interval = 1;
        record.start_hour = 22;
        record.start_minute = 30;
        record.shortcut = true;
        record.shortcut_folder = links.path().string();
        return record;
    }

    // The whole argument list in order: program, profile, project file. The profile is left out
    // only for the exact name "default".
    std::vector<std::string> expected_start(const std::string& name) const {
        const std::string profile = core::application::profile();
        std::vector<std::string> start{core::module_path()};
        if (profile != "default")
            start.push_back("--profile=" + profile);
        start.push_back("--project=" + core::application::project_store(profile).path(name));
        return start;
    }

    fs::path unit_file(const project::tasks& t, const std::string& ending) const {
        return fs::path(core::task_unit_folder()) / (core::task_file_base(t.name()) + ending);
    }
    // A job that starts at log-on is a desktop entry in the autostart folder and not a pair of
    // units.
    fs::path log_on_entry(const project::tasks& t) const {
        return config_home.path() / "autostart" / (core::task_file_base(t.name()) + ".desktop");
    }
    // The date expected as the last argument of the ExecCondition line, in local time.
    std::string today() const { return core::date_text(core::local_date(core::current_time())); }

    bv::testing::temp_config_home config_home;
    bv::testing::temp_folder links;
    platform::fake_service_manager manager;
    // Takes a reference to the manager, so it is declared after it and destroyed before it.
    platform::fake_service_manager::installed using_fake{manager};
    std::string debug_text;
    // Declared after debug_text, which the slot appends to: members go in reverse order, so the
    // connection is cut before the string is destroyed.
    boost::signals2::scoped_connection listening =
        core::debug.connect([this](const std::string& piece) { debug_text += piece; });
};

TEST_F(registration, the_name_carries_the_profile_outside_default) {
    project::object record = scheduled("Docs");
    EXPECT_EQ(project::tasks(record).name(), "Zarn - Docs");
    use_profile("work");
    EXPECT_EQ(project::tasks(record).name(), "Zarn - Docs - work");
    // The comparison is case-sensitive: "Default" is a profile of its own and shows up in the
    // name.
    use_profile("Default");
    EXPECT_EQ(project::tasks(record).name(), "Zarn - Docs - Default");
}

TEST_F(registration, a_hostile_name_reaches_every_reader_as_the_same_argument_list) {
    // Once without and once with the profile argument, since the two lists differ in length.
    for (const char* profile : {"default", "work"}) {
        use_profile(profile);
        project::object record = scheduled(hostile);
        const project::tasks t(record);
        const std::vector<std::string> start = expected_start(hostile);
        ASSERT_TRUE(t.create_schedule()) << debug_text;
        t.create_shortcut();

        const fs::path service = unit_file(t, ".service"), timer = unit_file(t, ".timer");
        const auto verified = bv::testing::run_program(
            {"systemd-analyze", "verify", "--man=no", service.string(), timer.string()});
        EXPECT_EQ(verified.status, 0) << verified.err;
        // Complaints that leave the exit status at zero should fail the test too, so the error
        // output has to be empty.
        EXPECT_EQ(verified.err, "");
        // A missing line becomes an empty string and fails the comparison, where dereferencing an
        // empty optional would be undefined.
        EXPECT_EQ(systemd_exec(value_of(read_file(service), "ExecStart").value_or("")), start) << profile;
        EXPECT_TRUE(only_lines(read_file(service), service_lines)) << read_file(service);
        EXPECT_TRUE(only_lines(read_file(timer), timer_lines)) << read_file(timer);

        const fs::path launcher = links.path() / (t.name() + ".desktop");
        EXPECT_EQ(desktop_exec(value_of(read_file(launcher), "Exec").value_or("")), start);
        EXPECT_TRUE(only_lines(read_file(launcher), entry_lines)) << read_file(launcher);

        // The units are removed while the record still describes them; the new frequency then
        // turns the schedule into a log-on entry through the same tasks object.
        t.delete_schedule();
        record.frequency = 4;
        ASSERT_TRUE(t.create_schedule()) << debug_text;
        EXPECT_EQ(desktop_exec(value_of(read_file(log_on_entry(t)), "Exec").value_or("")), start);
        EXPECT_TRUE(only_lines(read_file(log_on_entry(t)), entry_lines)) << read_file(log_on_entry(t));

        t.delete_schedule();
        t.delete_shortcut();
        // Nothing may remain, neither the units of the first schedule nor the autostart entry of
        // the second.
        EXPECT_TRUE(files_under(config_home.path()).empty());
        EXPECT_TRUE(fs::is_empty(links.path()));
    }
}

// What the desktop itself starts: gio reads the launcher and runs a script that writes the
// arguments it got, NUL-separated.
TEST_F(registration, a_launcher_started_by_the_desktop_gets_exactly_the_arguments) {
    const bv::testing::temp_folder work;
    // The blank in the script's name makes the launcher quote its target as well as the arguments.
    const fs::path script = work.path() / "print args", out = work.path() / "args";
    // The output is written under another name and then moved within the folder, so the file
    // appears at its final path complete and the wait below cannot read half of it.
    bv::testing::write_file(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done >'" +
                                        out.string() + ".part' && mv '" + out.string() + ".part' '" +
                                        out.string() + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    for (const char* profile : {"default", "work"}) {
        use_profile(profile);
        // The result of the previous profile would otherwise end the wait at once and be compared
        // with the wrong list.
        fs::remove(out);
        project::object record = scheduled(hostile);
        const project::tasks t(record);
        core::shortcut_description d;
        // The script stands in for the program, while the arguments are those the registration
        // would write.
        d.target = script.string();
        d.arguments = t.arguments();
        d.working_directory = work.path().string();
        const std::string launcher = core::shortcut_path(t.name(), links.path().string());
        ASSERT_TRUE(core::write_shortcut(launcher, d));
        const auto launched = bv::testing::run_program({"gio", "launch", launcher});
        ASSERT_EQ(launched.status, 0) << launched.err;
        // The launch command can return before the script has finished, so the file is waited for.
        bv::testing::eventually([&] { return fs::exists(out); });
        std::vector<std::string> got;
        const std::string bytes = read_file(out);
        // Each argument ends with a NUL, so an empty one survives as an empty string. For "a",
        // NUL, "b", NUL the cuts are at 1 and 3, and the search from 4 finds nothing and ends the
        // loop.
        for (std::size_t at = 0, end; (end = bytes.find('\0', at)) != std::string::npos; at = end + 1)
            got.push_back(bytes.substr(at, end - at));
        std::vector<std::string> start = expected_start(hostile);
        // The script prints what follows its own name, so the program is taken off the expected
        // list.
        start.erase(start.begin());
        EXPECT_EQ(got, start) << profile;
    }
}

TEST_F(registration, the_schedule_fields_become_the_trigger_read_from_the_unit_files) {
    project::object record = scheduled("Docs");
    record.comment = "nightly";
    const project::tasks t(record);
    const std::string zarn_due = "\"" + program_folder() + "/zarn-due\"";

    record.frequency = 1;
    record.weekly_interval = 2;
    // Bits 1 and 5 are set. Counted from Sunday as bit 0, they are Monday and Friday, as the
    // calendar line below shows.
    record.weekdays = 0x22;
    record.start_hour = 8;
    record.start_minute = 15;
    record.start_second = 0;
    ASSERT_TRUE(t.create_schedule()) << debug_text;
    EXPECT_EQ(value_of(read_file(unit_file(t, ".timer")), "OnCalendar"), "Mon,Fri *-*-* 08:15:00");
    // The calendar line can name the weekdays but not "every second week"; the interval goes to a
    // separate program, with the unit, the count and the date as arguments.
    EXPECT_EQ(value_of(read_file(unit_file(t, ".service")), "ExecCondition"),
              zarn_due + " \"weeks\" \"2\" \"" + today() + "\"");
    EXPECT_EQ(value_of(read_file(unit_file(t, ".service")), "Description"), "nightly");
    EXPECT_EQ(value_of(read_file(unit_file(t, ".service")), "WorkingDirectory"), program_folder());
    t.delete_schedule();

    // The start time is still 08:15 from the weekly case; the weekdays remain set but must not
    // appear in a daily trigger.
    record.frequency = 0;
    record.daily_interval = 3;
    ASSERT_TRUE(t.create_schedule());
    EXPECT_EQ(value_of(read_file(unit_file(t, ".timer")), "OnCalendar"), "*-*-* 08:15:00");
    EXPECT_EQ(value_of(read_file(unit_file(t, ".service")), "ExecCondition"),
              zarn_due + " \"days\" \"3\" \"" + today() + "\"");
    t.delete_schedule();

    // A single run takes its date from the three "once" fields: the 31st is used and month_day is
    // ignored. Months count from 1, and the 42 seconds are dropped, giving 23:59:00.
    record.frequency = 3;
    record.month_day = 7;
    record.once_year = 2030;
    record.once_month = 1;
    record.once_day = 31;
    record.start_hour = 23;
    record.start_minute = 59;
    record.start_second = 42;
    ASSERT_TRUE(t.create_schedule());
    EXPECT_EQ(value_of(read_file(unit_file(t, ".timer")), "OnCalendar"), "2030-01-31 23:59:00");
    // No such line at all, because a single date has no interval to check.
    EXPECT_EQ(value_of(read_file(unit_file(t, ".service")), "ExecCondition"), std::nullopt);
    t.delete_schedule();

    record.frequency = 4;
    // The earlier schedules went through the manager; the list is emptied so that it shows whether
    // the log-on entry needs it, which it must not.
    manager.calls.clear();
    ASSERT_TRUE(t.create_schedule());
    EXPECT_EQ(files_under(config_home.path()),
              std::set<std::string>{"autostart/" + core::task_file_base(t.name()) + ".desktop"});
    EXPECT_TRUE(manager.calls.empty());
    EXPECT_EQ(value_of(read_file(log_on_entry(t)), "Comment"), "nightly");
    EXPECT_EQ(value_of(read_file(log_on_entry(t)), "Path"), program_folder());
    t.delete_schedule();

    // A frequency without a trigger is refused with one line, and the check for files further down
    // shows that it left none behind.
    record.frequency = 7;
    debug_text.clear();
    EXPECT_FALSE(t.create_schedule());
    EXPECT_EQ(debug_text, "CScheduledTask::SaveTask() - failed to add trigger to the task. Return = -22\n");

    // A project without a schedule counts as success, although the frequency is still the refused
    // one: the switch is looked at first.
    record.schedule = false;
    manager.calls.clear();
    EXPECT_TRUE(t.create_schedule());
    EXPECT_TRUE(files_under(config_home.path()).empty());
    EXPECT_TRUE(manager.calls.empty());
}

TEST_F(registration, without_a_user_manager_the_schedule_answers_false_and_leaves_nothing) {
    const platform::fake_service_manager::installed real(platform::systemctl_user_manager);
    project::object record = scheduled("Docs");
    const project::tasks t(record);
    core::debug.echo = true;
    core::task_outcome saved;
    std::string printed;
    {
        bv::testing::captured_fd console(STDOUT_FILENO);
        saved = t.create_schedule();
        printed = console.text();
    }
    core::debug.echo = false;
    EXPECT_EQ(saved.result, core::task_result::service_manager);
    EXPECT_EQ(printed, "CScheduledTask::SaveTask() - error saving task. Return = 1\n");
    EXPECT_TRUE(files_under(config_home.path()).empty());
    EXPECT_EQ(read_file(std::getenv("ZARN_SYSTEMCTL_LOG")), "--user daemon-reload\n");
}

// Each schedule that cannot take says why; none writes a file, and only the last one asks the manager.
TEST_F(registration, a_schedule_that_cannot_take_answers_its_reason) {
    const core::civil_date yesterday = core::local_date(core::current_time() - 24 * 60 * 60);
    struct refused {
        const char* what;
        std::function<void(project::object&)> set;
        core::task_result reason;
    };
    const refused cases[] = {
        {"weekly with no day",
         [](project::object& p) { p.frequency = 1, p.weekly_interval = 1, p.weekdays = 0; },
         core::task_result::no_weekday},
        {"another account",
         [](project::object& p) { p.run_as = true, p.run_as_user = protect_credential("someone-else"); },
         core::task_result::other_account},
        {"once in 2000",
         [](project::object& p) { p.frequency = 3, p.once_year = 2000, p.once_month = 1, p.once_day = 1; },
         core::task_result::time_passed},
        {"once yesterday",
         [&](project::object& p) {
             p.frequency = 3, p.once_year = yesterday.year, p.once_month = yesterday.month,
             p.once_day = yesterday.day, p.start_hour = 23, p.start_minute = 59;
         },
         core::task_result::time_passed},
        {"a manager that refuses", [this](project::object&) { manager.enable_status = 1; },
         core::task_result::service_manager},
    };
    for (const refused& each : cases) {
        project::object record = scheduled("Docs");
        each.set(record);
        manager.calls.clear();
        EXPECT_EQ(project::tasks(record).create_schedule().result, each.reason) << each.what;
        EXPECT_TRUE(files_under(config_home.path()).empty()) << each.what;
        EXPECT_EQ(manager.calls.empty(), each.reason != core::task_result::service_manager) << each.what;
    }
}

TEST_F(registration, the_run_as_account_of_another_user_is_refused_and_no_password_is_written) {
    const std::string password = "pw-Secret-0815";
    project::object record = scheduled("Docs");
    record.run_as = true;
    record.run_as_user = protect_credential("someone-else");
    record.run_as_password = protect_credential(password);
    const project::tasks t(record);
    EXPECT_EQ(t.create_schedule().result, core::task_result::other_account);
    EXPECT_EQ(debug_text, "CScheduledTask::SaveTask() - Failed to set Account info. Return = -1\n");
    record.run_as_user = protect_credential(platform::environment::account_name());
    EXPECT_TRUE(t.create_schedule()) << debug_text;
    t.create_shortcut();
    for (const fs::path& root : {config_home.path(), links.path(), fs::path(core::home_path())})
        for (const std::string& file : files_under(root))
            EXPECT_EQ(read_file(root / file).find(password), std::string::npos) << file;
    EXPECT_EQ(debug_text.find(password), std::string::npos);
}

TEST_F(registration, the_launcher_names_the_program_its_picture_and_its_folder) {
    project::object record = scheduled("Docs");
    record.comment = "my documents";
    // With no folder given, the launcher goes to the user's desktop.
    record.shortcut_folder.clear();
    const project::tasks t(record);
    t.create_shortcut();
    const fs::path launcher = core::xdg::desktop() + "/Zarn - Docs.desktop";
    const std::string text = read_file(launcher);
    EXPECT_EQ(value_of(text, "Name"), "Zarn - Docs");
    EXPECT_EQ(value_of(text, "Comment"), "my documents");
    EXPECT_EQ(value_of(text, "Icon"), program_folder() + "/zarn.svg");
    EXPECT_EQ(value_of(text, "Path"), program_folder());
    EXPECT_EQ(desktop_exec(*value_of(text, "Exec")), expected_start("Docs"));
    t.delete_shortcut();
    EXPECT_FALSE(fs::exists(launcher));
    // Deleting a launcher that is already gone is no error.
    EXPECT_NO_THROW(t.delete_shortcut());
    // A folder with something in it cannot be removed like a file, so this provokes a real
    // failure, which must reach the caller as an exception.
    fs::create_directories(launcher / "inside");
    EXPECT_THROW(t.delete_shortcut(), boost::filesystem::filesystem_error);
    // Clears the path, or the last check would find the folder instead of a launcher.
    fs::remove_all(launcher);

    record.shortcut = false;
    t.create_shortcut();
    EXPECT_FALSE(fs::exists(launcher));
}

// The windows' steps hand back what failed, and the schedule's reason, instead of throwing.
TEST_F(registration, each_step_hands_back_its_own_outcome) {
    project::object record = scheduled("Docs");
    record.run_as = true;
    record.run_as_user = protect_credential("someone-else");
    const project::registration::schedule_outcome refused = project::registration::create_schedule(record);
    EXPECT_FALSE(refused);
    EXPECT_FALSE(refused.failure);
    EXPECT_EQ(refused.saved.result, core::task_result::other_account);

    const fs::path launcher = links.path() / "Zarn - Docs.desktop";
    fs::create_directories(launcher / "inside");
    const project::registration::outcome kept = project::registration::remove_launcher(record);
    ASSERT_FALSE(kept);
    EXPECT_THROW(std::rethrow_exception(kept.failure), boost::filesystem::filesystem_error);
    fs::remove_all(launcher);

    record.run_as = false;
    EXPECT_TRUE(project::registration::create_schedule(record)) << debug_text;
    EXPECT_TRUE(project::registration::create_launcher(record));
    EXPECT_TRUE(fs::exists(launcher));
    EXPECT_TRUE(project::registration::remove_schedule(record));
    EXPECT_TRUE(project::registration::remove_launcher(record));
    EXPECT_FALSE(core::task_exists("Zarn - Docs"));
    EXPECT_FALSE(fs::exists(launcher));
}

TEST(sync_template, built_in_types_and_user_templates_from_the_store) {
    project::version_1_1::object record;
    template_::version_1_1::object chosen;
    record.sync_type = 1;
    // Type 1 is built in and needs no template name.
    project::tasks(record).sync_template(chosen);
    EXPECT_EQ(chosen, template_::collect());

    template_::version_1_1::object mine;
    mine.name = "Mine";
    mine.singleLeft = 2;
    mine.purgeRightFolders = true;
    core::application::template_store("default").save("Mine", mine);
    record.template_name = "Mine";
    // None of these values selects a built-in type, so each one leads to the template named in the
    // record.
    for (const int type : {5, 7, -1}) {
        record.sync_type = type;
        // Filled with another template beforehand, so that a field the call failed to set would
        // show in the comparison.
        chosen = template_::backup();
        project::tasks(record).sync_template(chosen);
        EXPECT_EQ(chosen, mine) << type;
    }

    // A name that the store does not have yields a default-constructed template; the backup
    // settings put in before must not survive.
    record.sync_type = 5;
    record.template_name = "Deleted";
    chosen = template_::backup();
    project::tasks(record).sync_template(chosen);
    EXPECT_EQ(chosen, template_::version_1_1::object());
}

}  // namespace
}  // namespace bv::sync
