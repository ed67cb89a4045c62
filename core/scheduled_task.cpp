#include "core/scheduled_task.hpp"

#include <openssl/evp.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <tuple>

#include "core/desktop_entry.hpp"
#include "core/due_date.hpp"
#include "core/log_channel.hpp"
#include "core/text.hpp"
#include "core/time.hpp"
#include "core/xdg.hpp"
#include "platform/environment.hpp"
#include "platform/replace_file.hpp"
#include "platform/service_manager.hpp"

namespace bv::core {

namespace fs = boost::filesystem;

namespace {

constexpr std::size_t longest_file_name = 255;
// ".service" and ".desktop", the longest endings of a first trigger's files.
constexpr std::size_t longest_ending = 8;
const std::string job_prefix = "zarn-";

// Takes an unsigned char because a UTF-8 byte above 0x7F held in a signed char is negative and
// would pass as below 0x20.
bool control(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// The result is four characters long, '-' giving \x2d; task_file_base counts on that length when
// it shortens a name.
std::string hex_byte(unsigned char c) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", c);
    return text;
}

task_outcome fail(task_result result, const char* step, long code) {
    debug << "CScheduledTask::SaveTask() - " << step << ". Return = " << code << "\n";
    return {result};
}

// Two names never give the same result, because the backslash is escaped too, as \x5c. "a-b.c"
// becomes "a\x2db.c", and a dot in first place becomes \x2e. With '-' always escaped, a '-' in a
// file name after the prefix can only come from a trigger number or a digest.
std::string unit_name_escape(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == ':' || c == '_' || (c == '.' && i > 0);
        out += kept ? std::string(1, static_cast<char>(c)) : hex_byte(c);
    }
    return out;
}

// The first 8 bytes of the SHA-256 of the name, as 16 hex digits. It is taken from the name as
// given, so long names that are cut to the same beginning still get different files.
std::string digest_hex16(const std::string& name) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(name.data(), name.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < 8 && i < length; ++i) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

std::string autostart_folder() {
    return xdg::config_home() + "/autostart";
}

// Enabling a timer that is wanted by timers.target makes systemd put a link to it here.
std::string wants_folder() {
    return task_unit_folder() + "/timers.target.wants";
}

// The files of trigger k begin with this: the base itself for the first trigger.
std::string trigger_stem(const std::string& base, std::size_t k) {
    // For the base "zarn-backup" the second trigger's files begin with "zarn-backup-2"; job_file
    // recognises this form, so the two must change together.
    return k == 1 ? base : base + "-" + std::to_string(k);
}

// The text of a Description= line, which systemd keeps raw: it expands specifiers, strips blanks
// and joins a line that ends in '\'.
std::string unit_description(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8_sequence_length(text, i);
        // A line break would end the directive and let the rest of the text be read as another
        // one, so control characters become blanks. A length of 0 marks a byte that starts no
        // valid sequence; it is replaced alone and the scan goes on with the next byte.
        if (length == 0 || (length == 1 && control(static_cast<unsigned char>(text[i])))) {
            out += ' ';
            ++i;
            continue;
        }
        out += text[i] == '%' ? std::string("%%") : text.substr(i, length);
        i += length;
    }
    const auto first = out.find_first_not_of(' ');
    // Nothing but blanks is left, which is also the case for an empty text.
    if (first == std::string::npos)
        return {};
    const auto last = out.find_last_not_of(" \\");
    return out.substr(first, last + 1 - first);
}

// One word of ExecStart= or ExecCondition=, as systemd unquotes and unescapes it; with dollars, a
// '$' is doubled so that it is not read as a variable.
std::string exec_word(const std::string& argument, bool dollars) {
    // The word is always quoted, so blanks need no escape and an empty argument survives as "".
    // With dollars on, the argument a"b%$ becomes "a\"b%%$$".
    std::string word = "\"";
    for (std::size_t i = 0; i < argument.size();) {
        const unsigned char c = static_cast<unsigned char>(argument[i]);
        const std::size_t length = utf8_sequence_length(argument, i);
        // Valid multi-byte characters are copied whole; their bytes must not reach the switch,
        // which works on single bytes.
        if (length > 1) {
            word += argument.substr(i, length);
            i += length;
            continue;
        }
        ++i;
        switch (c) {
            case '\\':
                word += "\\\\";
                break;
            case '"':
                word += "\\\"";
                break;
            case '\n':
                word += "\\n";
                break;
            case '\t':
                word += "\\t";
                break;
            case '\r':
                word += "\\r";
                break;
            case '%':
                word += "%%";
                break;
            case '$':
                word += dollars ? "$$" : "$";
                break;
            default:
                // Stray bytes and the remaining control characters are written in hex, since they
                // can't stand raw in a unit file.
                word += length == 0 || control(c) ? hex_byte(c) : std::string(1, static_cast<char>(c));
        }
    }
    return word + "\"";
}

// The first word is the program's path, where systemd expands no variables, so only the later
// words get their '$' doubled.
std::string exec_line(const std::vector<std::string>& words) {
    std::string line;
    for (std::size_t i = 0; i < words.size(); ++i)
        line += (i == 0 ? "" : " ") + exec_word(words[i], i > 0);
    return line;
}

// The emptiness test comes first because front() needs a character. The leading '/' also
// guarantees that service_text finds a folder in front of the program's name.
bool acceptable_application(const std::string& application) {
    return !application.empty() && application.front() == '/' && valid_utf8(application) &&
           std::none_of(application.begin(), application.end(), [](char c) {
               return c == '"' || c == '\'' || c == '\\' || c == '$' ||
                      control(static_cast<unsigned char>(c));
           });
}

// A lone ';' separates two commands on an ExecStart= line, and no program argument can hold a NUL.
// An empty parameter is accepted.
bool acceptable_parameter(const std::string& parameter) {
    return parameter != ";" && parameter.find('\0') == std::string::npos;
}

// WorkingDirectory= is taken raw, so a trailing blank would be stripped and a trailing '\' would
// join the next line to it.
bool acceptable_directory(const std::string& folder) {
    return folder.empty() || (folder.front() == '/' && valid_utf8(folder) && folder.back() != ' ' &&
                              folder.back() != '\\' && std::none_of(folder.begin(), folder.end(), [](char c) {
                                  return control(static_cast<unsigned char>(c));
                              }));
}

// Units of the user's own manager run as that user, so another account can't be honoured and is
// refused.
bool acceptable_account(const std::string& account) {
    return account.empty() || account == platform::environment::account_name();
}

bool acceptable_trigger(const task_trigger& t) {
    if (t.kind < task_trigger::daily || t.kind > task_trigger::at_log_on || t.hour < 0 || t.hour > 23 ||
        t.minute < 0 || t.minute > 59 || !real_date(t.year, t.month, t.day))
        return false;
    switch (t.kind) {
        case task_trigger::daily:
            return t.interval >= 1;
        case task_trigger::weekly:
            return t.interval >= 1 && t.weekdays != 0 && (t.weekdays & ~0x7F) == 0;
        case task_trigger::monthly:
            return t.interval >= 1 && t.interval <= 31;
        case task_trigger::once:
            return t.year >= 1970 && t.year <= 2199;
        default:
            return true;
    }
}

bool weekly_without_day(const task_trigger& t) {
    return t.kind == task_trigger::weekly && (t.weekdays & 0x7F) == 0;
}

// A one-time timer whose moment has gone would be enabled and never elapse.
bool once_passed(const task_trigger& t) {
    if (t.kind != task_trigger::once)
        return false;
    const std::time_t now = static_cast<std::time_t>(current_time());
    std::tm local{};
    if (!::localtime_r(&now, &local))
        return false;
    const auto moment = [](int year, int month, int day, int hour, int minute) {
        return std::tuple(year, month, day, hour, minute);
    };
    return moment(t.year, t.month, t.day, t.hour, t.minute) <=
           moment(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
}

std::string calendar_expression(const task_trigger& t) {
    static const char* const day_names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:00", t.hour, t.minute);
    switch (t.kind) {
        case task_trigger::weekly: {
            std::string days;
            for (int bit = 0; bit < 7; ++bit)
                if (t.weekdays & (1 << bit))
                    days += (days.empty() ? "" : ",") + std::string(day_names[bit]);
            return days + " *-*-* " + clock;
        }
        case task_trigger::monthly: {
            char day[16];
            std::snprintf(day, sizeof day, "*-*-%02d ", t.interval);
            return day + std::string(clock);
        }
        case task_trigger::once:
            return date_text({t.year, t.month, t.day}) + " " + clock;
        default:
            return std::string("*-*-* ") + clock;
    }
}

std::string service_text(const std::string& name, const task_description& d, const task_trigger& t) {
    std::string text = "[Unit]\nDescription=" + unit_description(d.comment.empty() ? name : d.comment) + "\n";
    text += "[Service]\nType=oneshot\n";
    if (!d.working_directory.empty()) {
        std::string folder;
        for (const char c : d.working_directory)
            folder += c == '%' ? std::string("%%") : std::string(1, c);
        text += "WorkingDirectory=" + folder + "\n";
    }
    // Every N days or weeks is a daily or weekly timer whose runs on the days in between are skipped.
    if ((t.kind == task_trigger::daily || t.kind == task_trigger::weekly) && t.interval > 1) {
        const std::string due = d.application.substr(0, d.application.rfind('/')) + "/zarn-due";
        text += "ExecCondition=" +
                exec_line({due, t.kind == task_trigger::daily ? "days" : "weeks", std::to_string(t.interval),
                           date_text({t.year, t.month, t.day})}) +
                "\n";
    }
    std::vector<std::string> words{d.application};
    words.insert(words.end(), d.parameters.begin(), d.parameters.end());
    return text + "ExecStart=" + exec_line(words) + "\n";
}

// AccuracySec= is set because systemd may otherwise delay a run by up to a minute to group
// wake-ups. The WantedBy= line is what enabling acts on; without it the timer would not come back
// at the next log-in.
std::string timer_text(const std::string& name, const task_description& d, const task_trigger& t) {
    return "[Unit]\nDescription=" + unit_description(d.comment.empty() ? name : d.comment) +
           "\n[Timer]\nOnCalendar=" + calendar_expression(t) +
           "\nAccuracySec=1s\n[Install]\nWantedBy=timers.target\n";
}

// 0, or the errno of the write that failed.
int write_file(const std::string& path, const std::string& text) {
    if (platform::replace_file(path, text) == platform::replace_result::replaced)
        return 0;
    // Must follow the write directly, before another call can change errno. EIO stands in when
    // errno is 0, so that a failure is never answered as success.
    return errno != 0 ? errno : EIO;
}

// Looks at the link itself and not at its target, so a dangling link still counts as an existing
// entry.
bool entry_exists(const std::string& path) {
    boost::system::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// Covers every place save_trigger may have written to, for either kind of trigger. Removing a file
// that isn't there is no error, so this works whichever step failed.
void remove_trigger_files(const std::string& stem) {
    boost::system::error_code ignored;
    for (const std::string& path :
         {task_unit_folder() + "/" + stem + ".service", task_unit_folder() + "/" + stem + ".timer",
          wants_folder() + "/" + stem + ".timer", autostart_folder() + "/" + stem + ".desktop"})
        fs::remove(path, ignored);
}

struct trigger_failure {
    task_result result = task_result::saved;
    long code = 0;  // a negative errno of a file, or the service manager's status
};

// Writes and activates one trigger's files.
trigger_failure save_trigger(const std::string& name, const task_description& d, const task_trigger& t,
                             const std::string& stem) {
    if (t.kind == task_trigger::at_log_on) {
        const desktop_entry entry =
            program_entry(name, d.comment, d.application, d.parameters, d.working_directory);
        if (const int error = write_desktop_entry(autostart_folder() + "/" + stem + ".desktop", entry, 0644))
            return {task_result::not_written, -error};
        return {};
    }
    const std::string unit = task_unit_folder() + "/" + stem;
    if (const int error = write_file(unit + ".service", service_text(name, d, t)))
        return {task_result::not_written, -error};
    if (const int error = write_file(unit + ".timer", timer_text(name, d, t)))
        return {task_result::not_written, -error};
    if (const int status = platform::user_manager->daemon_reload())
        return {task_result::service_manager, status};
    if (const int status = platform::user_manager->enable_now(stem + ".timer")) {
        platform::user_manager->disable_now(stem + ".timer");
        return {task_result::service_manager, status};
    }
    return {};
}

// Whether the file name is one of the job's with that ending: the base, or the base, '-' and a
// trigger number, then the ending. The escape never writes '-', so no other job's file matches.
bool job_file(const std::string& file, const std::string& base, const std::string& ending) {
    // The length test comes first; without it the subtractions below could wrap around for a short
    // file name.
    if (file.size() < base.size() + ending.size() || file.compare(0, base.size(), base) != 0 ||
        file.compare(file.size() - ending.size(), ending.size(), ending) != 0)
        return false;
    // For base "zarn-a" and ending ".timer", the file "zarn-a-12.timer" leaves "-12" and matches.
    // A bare "-" or "-x" does not.
    const std::string middle = file.substr(base.size(), file.size() - base.size() - ending.size());
    return middle.empty() ||
           (middle.size() > 1 && middle[0] == '-' &&
            std::all_of(middle.begin() + 1, middle.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

std::vector<std::string> job_files(const std::string& folder, const std::string& base,
                                   std::initializer_list<const char*> endings) {
    std::vector<std::string> found;
    boost::system::error_code failed;
    // A folder that is missing or can't be read sets the error at once and gives an empty list; an
    // error later on ends the scan with what was found so far.
    for (fs::directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed)) {
        const std::string file = it->path().filename().string();
        for (const char* ending : endings)
            if (job_file(file, base, ending))
                found.push_back(file);
    }
    // Directory order is unspecified; sorting gives a fixed order of work and of log lines.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

std::string task_unit_folder() {
    return xdg::config_home() + "/systemd/user";
}

std::string task_file_base(const std::string& name) {
    const std::string escaped = unit_name_escape(name);
    // The prefix takes 5 characters and the ending 8, so up to 242 escaped characters fit without
    // shortening.
    if (job_prefix.size() + escaped.size() + longest_ending <= longest_file_name)
        return job_prefix + escaped;
    const std::string digest = "-h" + digest_hex16(name);
    // The digest part has 18 characters, "-h" and 16 digits, which leaves 255 - 8 - 5 - 18 = 224
    // for the name.
    const std::size_t room = longest_file_name - longest_ending - job_prefix.size() - digest.size();
    std::size_t cut = 0;
    while (cut < escaped.size()) {
        // A backslash in the escaped text always begins a four-character escape, so the cut falls
        // before or after it and never inside. With 222 characters taken, a following escape no
        // longer fits and is dropped whole.
        const std::size_t length = escaped[cut] == '\\' ? 4 : 1;
        if (cut + length > room)
            break;
        cut += length;
    }
    return job_prefix + escaped.substr(0, cut) + digest;
}

// Looks only at the first trigger's names, which carry no number. All three are tested because
// that trigger may be a timer or a log-on entry, and leftovers of either must block a new job.
bool CScheduledTask::TaskExists(const std::string& name) {
    const std::string base = task_file_base(name);
    return entry_exists(task_unit_folder() + "/" + base + ".service") ||
           entry_exists(task_unit_folder() + "/" + base + ".timer") ||
           entry_exists(autostart_folder() + "/" + base + ".desktop");
}

task_outcome CScheduledTask::SaveTask(const std::string& name, const task_description& d,
                                      const std::vector<task_trigger>& triggers) {
    if (TaskExists(name)) {
        debug << "SaveTask() - A task with the given name already exists; failing.\n";
        return {task_result::exists};
    }
    boost::system::error_code failed;
    fs::create_directories(task_unit_folder(), failed);
    const bool at_log_on = std::any_of(triggers.begin(), triggers.end(), [](const task_trigger& t) {
        return t.kind == task_trigger::at_log_on;
    });
    if (!failed && at_log_on)
        fs::create_directories(autostart_folder(), failed);
    if (failed)
        return fail(task_result::not_written, "couldn't create a new work item", -failed.value());
    if (!acceptable_application(d.application))
        return fail(task_result::bad_setting, "failed to set application", -EINVAL);
    if (!std::all_of(d.parameters.begin(), d.parameters.end(), acceptable_parameter))
        return fail(task_result::bad_setting, "failed to set parameters", -EINVAL);
    if (!acceptable_directory(d.working_directory))
        return fail(task_result::bad_setting, "failed to set starting directory", -EINVAL);
    if (!acceptable_account(d.account))
        return fail(task_result::other_account, "Failed to set Account info", -EPERM);

    const std::string base = task_file_base(name);
    for (std::size_t k = 1; k <= triggers.size(); ++k) {
        const task_trigger& t = triggers[k - 1];
        if (!acceptable_trigger(t))
            return fail(weekly_without_day(t) ? task_result::no_weekday : task_result::bad_trigger,
                        "failed to add trigger to the task", -EINVAL);
        if (once_passed(t))
            return fail(task_result::time_passed, "failed to add trigger to the task", -EINVAL);
        const std::string stem = trigger_stem(base, k);
        if (const trigger_failure failure = save_trigger(name, d, t, stem);
            failure.result != task_result::saved) {
            remove_trigger_files(stem);
            return fail(failure.result, "error saving task", failure.code);
        }
    }
    return {};
}

void CScheduledTask::DeleteTask(const std::string& name) {
    const std::string base = task_file_base(name);
    // The lists are made before a timer is stopped, because disabling removes its link. A file
    // that has vanished by the time of its removal is no error and isn't logged.
    const std::vector<std::string> units = job_files(task_unit_folder(), base, {".service", ".timer"});
    const std::vector<std::string> links = job_files(wants_folder(), base, {".timer"});
    const std::vector<std::string> entries = job_files(autostart_folder(), base, {".desktop"});
    if (units.empty() && links.empty() && entries.empty()) {
        debug << "CScheduledTask::DeleteTask() - failed to delete task. Return = " << -ENOENT << "\n";
        return;
    }
    // Without a manager nothing runs the timers, so a refused stop changes nothing.
    for (const std::string& unit : units)
        if (unit.size() > 6 && unit.compare(unit.size() - 6, 6, ".timer") == 0)
            platform::user_manager->disable_now(unit);
    // Each failure is logged and the loop goes on, so one stubborn file doesn't keep the others.
    const auto remove_all = [](const std::string& folder, const std::vector<std::string>& files) {
        for (const std::string& file : files) {
            boost::system::error_code failed;
            fs::remove(folder + "/" + file, failed);
            if (failed)
                debug << "CScheduledTask::DeleteTask() - failed to delete task. Return = " << -failed.value()
                      << "\n";
        }
    };
    remove_all(wants_folder(), links);
    remove_all(task_unit_folder(), units);
    remove_all(autostart_folder(), entries);
    // Comes last, so that the manager drops the units whose files are now gone.
    platform::user_manager->daemon_reload();
}

bool task_exists(const std::string& name) {
    return CScheduledTask::TaskExists(name);
}

task_outcome save_task(const std::string& name, const task_description& description,
                       const std::vector<task_trigger>& triggers) {
    return CScheduledTask::SaveTask(name, description, triggers);
}

void delete_task(const std::string& name) {
    CScheduledTask::DeleteTask(name);
}

}  // namespace bv::core
