// Scheduled runs of a program as systemd user timers: a job is a oneshot service with a timer per
// calendar trigger in <config home>/systemd/user, activated through the process-wide service
// manager, and an autostart entry per at-log-on trigger. Failures are written to the debug channel
// with the failing step and a number, and answered as false with their reason. Called on the GUI
// thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bv::core {

struct task_description {
    std::string application;
    std::string working_directory;        // not set when empty
    std::vector<std::string> parameters;  // one element per argument of the started program
    std::string comment;                  // not set when empty
    std::string account;                  // empty: the current user
    std::string password;                 // never written anywhere
};

struct task_trigger {
    enum kind_code : std::int32_t { daily = 0, weekly = 1, monthly = 2, once = 3, at_log_on = 4 };
    std::int32_t kind = daily;  // monthly: on one day of the month
    std::int32_t interval = 0;  // days or weeks between runs, or the day of the month
    std::int32_t year = 0;      // first day on which the trigger is active
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;    // carried, not used
    std::int32_t weekdays = 0;  // weekly: 0x1 Sunday ... 0x40 Saturday
};

// Why a job was not saved.
enum class task_result {
    saved,
    exists,           // a job of that name is there already
    not_written,      // a folder or file of the job could not be written
    bad_setting,      // the program, its arguments or its folder cannot be put into a unit
    other_account,    // a user timer runs as the current user only
    no_weekday,       // a weekly trigger with no day of the week
    time_passed,      // a one-time trigger whose date and time are not in the future
    bad_trigger,      // any other trigger that no timer can express
    service_manager,  // the service manager refused, or could not be asked
};

// True only when the job was saved.
struct task_outcome {
    task_result result = task_result::saved;
    explicit operator bool() const { return result == task_result::saved; }
};

class CScheduledTask {
  public:
    // True when the job's first service, timer or at-log-on entry exists.
    static bool TaskExists(const std::string& name);
    // Writes and activates the job trigger by trigger; a job of that name is never replaced. On a
    // failure the failing trigger leaves nothing behind and the earlier ones stay; the answer says why.
    static task_outcome SaveTask(const std::string& name, const task_description& description,
                                 const std::vector<task_trigger>& triggers);
    // Stops and removes every file of the job.
    static void DeleteTask(const std::string& name);
};

bool task_exists(const std::string& name);
task_outcome save_task(const std::string& name, const task_description& description,
                       const std::vector<task_trigger>& triggers);
void delete_task(const std::string& name);

// "zarn-" and the job name escaped for a unit name: the name every file of the job begins with.
std::string task_file_base(const std::string& name);
// <config home>/systemd/user
std::string task_unit_folder();

}  // namespace bv::core
