// The synchronisation engine of one project: it holds copies of a project, a sync template and the
// preferences, lists, matches, compares and decides the entries of each folder pair and carries the plan
// out, reporting only through its signals and the log channels. Used by one thread at a time (a window's
// worker, the command run or the real-time worker); its signals call their listeners on that thread.
#pragma once

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/log_channel.hpp"
#include "core/signals.hpp"
#include "core/time.hpp"
#include "sync/element.hpp"
#include "sync/filesystem/entry.hpp"
#include "sync/filesystem/folder_tree.hpp"
#include "sync/history.hpp"
#include "sync/preferences.hpp"
#include "sync/project.hpp"
#include "sync/run_log.hpp"
#include "sync/stats.hpp"
#include "sync/template.hpp"

namespace bv::platform {
class file_lock;
class files;
}  // namespace bv::platform

namespace bv::testing {
struct module_access;
}  // namespace bv::testing

namespace bv::sync {

namespace filesystem {
class directory;
class local_directory;
}  // namespace filesystem

class pooled_copies;

class module {
  public:
    using project_record = project::version_1_1::object;
    using template_record = template_::version_1_1::object;
    using preferences_record = preferences::version_1_1::object;

    // What sync_progress reports: an executed element (phase `executed`) or the start of a phase
    // (empty texts, action `none` and error 0).
    struct progress_info {
        enum change : int { none = 0, created = 1, replaced = 2, removed = 3 };
        std::string path;
        std::string location;  // base folder of the side that the action changes
        int action = none;     // what the element's execution changed
        int error = 0;         // error code of the failed operation, 0 for success
        int phase = executed;
        // An element that was not synchronised: what the pair's errors counter counts.
        bool failed() const { return error != 0 && action != none; }
    };

    enum phase : int {
        executed = 0,  // not a phase: the report of an executed element
        done = 1,      // never reported by the engine; the windows' own end line
        connecting = 2,
        reading_structures = 3,
        analyzing = 4,
        performing_backup = 5,
        purging_backups = 6,
        sync_started = 7,
        sync_complete = 8,
        preparing_snapshot = 9,
        releasing_snapshot = 10,
        pre_sync_tasks = 11,
        post_sync_tasks = 12,
        mail_notification = 13,
        writing_log = 14,
        writing_history = 15,
    };

    using query_signal = boost::signals2::signal<bool(), core::last_answer<bool>>;
    using folder_query_signal = boost::signals2::signal<bool(const std::string&), core::last_answer<bool>>;
    using notify_signal = boost::signals2::signal<void()>;
    using count_signal = boost::signals2::signal<void(const unsigned&)>;

    // What kept the last run from doing all it should, though it went on: counted as it happens,
    // emptied when a synchronisation (whole or of one entry) starts, read by the owner afterwards.
    // Each is also reported through run_fault as it is counted (record_fault).
    struct run_faults {
        int unread_folders = 0;     // listed folders whose entries were left out
        int unsaved_histories = 0;  // pairs left with no stored history
        int unwritten_logs = 0;     // log files that could not be written
        int unsent_reports = 0;     // e-mail reports that were not sent
        int failed_commands = 0;    // pre- or waited-for post-sync commands that failed or did not start
        int refused_pairs = 0;      // pairs not executed because a side that had entries listed none
        bool any() const {
            return unread_folders + unsaved_histories + unwritten_logs + unsent_reports + failed_commands +
                       refused_pairs >
                   0;
        }
    };

    module();
    // Directories on the given file layer (the real one by default), for tests that make it fail.
    explicit module(platform::files& files);
    ~module();
    module(const module&) = delete;
    module& operator=(const module&) = delete;

    // Set-up, before each run.
    void set_project(const project_record& record);
    void set_template(const template_record& record);
    void set_preferences(const preferences_record& record);
    void select_pair(int left, int right);
    void clear_elements();
    project_record get_project() const;
    // How long the report's mail dialogue waits for each step before it gives up.
    std::chrono::milliseconds mail_timeout = std::chrono::seconds(60);
    // The threads on which the files pass may copy small files; with 0 it copies on its own thread.
    unsigned copy_threads = 4;

    // Runs.
    void analyze();
    void sync();
    void analyze_element(const std::string& relative_path);
    void sync_element(const std::string& relative_path);
    void rename(const std::pair<std::string, std::string>& names);

    // The (left, right) folder indices of the pairs that one run takes, in order, from the project's
    // folder mode and rotation; every pair the project can take with every_pair.
    std::vector<std::pair<int, int>> run_pairs(bool every_pair = false) const;
    // Throws core::run_refused naming the first of those pairs whose folders lie one inside the
    // other: synchronised, the right folder would nest one level deeper at every run.
    void check_pairs(bool every_pair = false) const;

    // What a run leaves behind, for the owner to read between runs.
    const std::vector<element>& element_list() const { return elements; }
    const history_set& left_history_set() const { return left_history; }
    const history_set& right_history_set() const { return right_history; }
    const stats::object& pair_stats() const { return pass_stats; }
    std::string run_log_text() const { return run_log->text(); }
    std::pair<int, int> current_pair() const { return {left_index, right_index}; }
    const run_faults& faults() const { return faults_; }

    // The fifteen signals, in this order. A listener connected later is called later; the answering
    // signals take the last listener's answer, false with none.
    query_signal abort_query;
    folder_query_signal missing_folder_query;
    notify_signal directory_search;
    notify_signal left_file_found;
    notify_signal left_folder_found;
    notify_signal right_file_found;
    notify_signal right_folder_found;
    notify_signal generate_list;
    count_signal begin_compare;
    boost::signals2::signal<void(const element&)> element_compared;
    notify_signal end_analyze;
    count_signal begin_sync;
    boost::signals2::signal<void(const progress_info&)> sync_progress;
    boost::signals2::signal<void(const stats::object&)> sync_stats;
    notify_signal end_sync;

    // One run fault as it is recorded: what it concerns (a folder, a file, a command, a pair) and the
    // text that says what went wrong. Emitted on the run's thread, before end_sync.
    struct fault_report {
        std::string object;
        std::string text;
    };
    boost::signals2::signal<void(const fault_report&)> run_fault;

  private:
    friend struct ::bv::testing::module_access;

    // ---- The steps of the runs above. The tests call a few of them one by one, through
    // bv::testing::module_access. ----

    // Folder pairs of one run (module_pairs.cpp). begin_run starts the walk over the pairs of any run:
    // no elements, no statistics, the start time, the first pair of the folder mode. The full
    // synchronisation calls it after its own start (faults cleared, pairs checked, the pre-sync command).
    void begin_run();
    bool next_pair();
    // The current pair's base folder of one side; bad_connection "Path does not exist!" when the
    // project has no folder at that index.
    const std::string& base_folder(bool left_side) const;

    // Listing and matching (module_analysis.cpp).
    void connect_and_list(folder_tree& left, folder_tree& right);
    void setup_filters();
    void match_trees(folder_tree& left, folder_tree& right);
    void add_element(element item);
    void fill_entry_info(element& item);
    bool size_filter(const element& item) const;
    bool date_filter(const element& item) const;
    static element make_element(const filesystem::entry* left, const filesystem::entry* right, int state);
    static bool combine(bool a, bool b, int op);
    static std::int64_t unit_bytes(int unit);

    // Compare and decide (module_decide.cpp).
    void decide();
    static int compare_times(const element::side& left, const element::side& right, int tolerance);
    static void resolve_action(element& item, const template_record& rules);

    // Shadow copies around the execution of one pair (module_snapshot.cpp).
    void prepare_snapshot();
    void release_snapshot();

    // Execution (module_execute.cpp).
    void execute();
    void element_done(const element& item, std::uint32_t code);

    // History sets of the current pair (module_history.cpp).
    std::pair<std::uint32_t, std::uint32_t> path_checksums() const;
    std::string history_name(bool left_set) const;
    void load_history();
    // Removes the current pair's two stored sets (and syncs their folder) before the run changes
    // anything in the pair, so that a run that never gets to save them leaves no history that could
    // take a later new entry for a deleted one. Throws core::run_refused when they cannot be removed.
    void retire_history();
    // True, with its line on the error channel, when a side listed no file although its history names
    // entries it no longer lists and the plan would remove or replace entries on the other side: an
    // unmounted or emptied folder would otherwise be mirrored onto the full one. The pair is then not
    // executed.
    bool refuse_empty_side();
    void save_history();
    void update_history(const std::string& relative_path);

    // Run log and statistics (module_run_log.cpp), commands (module_commands.cpp) and report
    // (module_report.cpp).
    void log_text(const std::string& text);
    void write_stats();
    void close_log();
    void send_report();
    void flush_zidaded_log();
    void run_pre_sync();
    void run_post_sync();

    // Reporting (module.cpp).
    void report_phase(int code);
    bool aborted() { return abort_query(); }

    // How the directories reach the module (module.cpp).
    void bind_directories();
    bool abort_slot() const { return false; }
    bool forward_abort() { return abort_query(); }
    void forward_found(notify_signal& signal) { signal(); }
    bool forward_missing_folder(const std::string& folder) { return missing_folder_query(folder); }

    // ---- What the steps share: the module's own helpers and state. ----

    void subscribe(boost::signals2::connection& subscription, core::log_channel& channel);
    // Counts one fault of the run under kind and reports it through run_fault: every fault the
    // module records goes through here.
    void record_fault(int run_faults::*kind, const std::string& object, const std::string& text);
    // Writes one log file of the run; one that cannot be written is a fault, said on the error channel.
    void write_run_log(const std::string& path, const std::string& text, bool replace);

    project_record project;
    int left_index = 0;
    int right_index = 0;
    template_record sync_template;
    preferences_record preferences;
    stats::object pass_stats;
    // Shared with the channel subscriptions, so that a text being written on another thread while the
    // module goes never reaches a destroyed buffer.
    std::shared_ptr<run_log_buffer> run_log;
    boost::signals2::connection verbose_subscription;
    boost::signals2::connection error_subscription;
    std::vector<element> elements;
    core::time_value start_time = 0;
    std::unique_ptr<filesystem::local_directory> left_directory;
    std::unique_ptr<filesystem::local_directory> right_directory;
    history_set left_history;
    history_set right_history;
    std::array<std::int64_t, 4> size_bounds{};  // include low, include high, exclude low, exclude high

    // add_element with the times and sizes that the listing read of the entries, where it read them.
    void add_listed_element(element item, const filesystem::entry* left, const filesystem::entry* right);
    void fill_entry_info(element& item, const filesystem::entry* left, const filesystem::entry* right);
    // How many of count entries a walk takes before the abort query first answers true.
    std::size_t walked_entries(std::size_t count);
    void match_level(folder_tree& level, folder_tree* right_level, const std::set<std::string>& unreadable,
                     std::size_t& paired);
    static element take_element(filesystem::entry* left, filesystem::entry* right, int state);
    // first_run: how many elements the left walk gave.
    void sort_elements(std::size_t first_run);

    // Parts of the steps above: of execution (module_execute.cpp), of the history sets
    // (module_history.cpp), of the folder pairs (module_pairs.cpp) and of the single-entry operations
    // (module_single_entry.cpp).
    enum class pass { create_folders, files, remove_folders };
    // False when the abort query ended the pass. Pass 2 copies small files on copy_threads threads
    // through a pooled_copies (module_pooled_copies.hpp), which states the rules the pass keeps with it.
    bool execute_pass(pass which, filesystem::directory* left_backup, filesystem::directory* right_backup);
    // One element of a pass: the ended copies reported, the abort query, the element given to the pool
    // or executed; false when the abort query ends the pass before the element.
    bool execute_step(pass which, const element& item, pooled_copies* pool,
                      filesystem::directory* left_backup, filesystem::directory* right_backup);
    // The code of the folder that could not be made and holds the element; 0 when there is none.
    std::uint32_t failed_parent(const std::string& relative_path) const;
    // The element's work in the pass, its failure written and reported.
    void execute_element(pass which, const element& item, std::uint32_t parent_failure,
                         filesystem::directory* left_backup, filesystem::directory* right_backup);
    void create_folder(const element& item);
    void execute_file(const element& item, filesystem::directory* left_backup,
                      filesystem::directory* right_backup);
    void remove_folder(const element& item);
    // The folders of the pair that pass 1 could not make, with their codes: nothing below them is executed.
    std::vector<std::pair<std::string, std::uint32_t>> failed_folders;
    void purge_backups();
    // Writes both sets; on a failure removes both files, says so on the error channel and counts it.
    void save_history_sets(const std::string& left_name, const std::string& right_name);
    void history_not_saved(const std::string& left_name, const std::string& right_name,
                           const std::string& error);
    // Holds the current pair's lock (across processes) for the life of the answer: one run of a pair
    // at a time, from before its history is loaded until it is saved. Waits for another holder, and
    // says so on the verbose channel once that passes a second; throws core::run_refused when the
    // lock file cannot be created or locked.
    std::unique_ptr<platform::file_lock> lock_pair();
    // "'<left base folder>' - '<right base folder>'", for the messages about the current pair.
    std::string pair_text() const;
    run_faults faults_;
    // Binds, connects and filters both directories for the current pair.
    void connect_pair();
    bool refuse_outside(const std::string& relative_path) const;

    // Single-entry synchronisation of the current pair (module_single_entry.cpp).
    struct file_stamp {
        std::int64_t size = 0;
        std::int64_t seconds = 0;
        std::int64_t nanoseconds = 0;
        bool operator==(const file_stamp&) const = default;
    };
    // A copy that a single-entry synchronisation made: a later write to its source may carry a time
    // within the tolerance of the copied one, which the comparison alone would call the same.
    struct recent_copy {
        bool from_left = true;
        file_stamp source;  // taken before the copy
        file_stamp target;  // after it
        core::time_value until = 0;
    };
    using copy_key = std::tuple<int, int, std::string>;  // left index, right index, relative path
    static bool stamp_of(const filesystem::directory& side, const std::string& relative_path,
                         file_stamp& out);
    // The start of a single-entry or rename run: the run log emptied (a real-time worker runs many
    // jobs on one module, while a full run's log starts with set_project), no faults, the pairs
    // checked, then begin_run. Unlike the full synchronisation it runs no pre-sync command.
    void start_run();
    void sync_pair_element(const std::string& relative_path);
    enum class rename_outcome { applied, refused, not_needed };
    rename_outcome rename_pair(const std::pair<std::string, std::string>& names);
    static void list_element(filesystem::directory& side, const std::string& relative_path, folder_tree& out);
    void follow_recent_copies();
    std::map<std::string, recent_copy> copy_sources() const;
    void remember_copies(const std::map<std::string, recent_copy>& sources,
                         const std::vector<std::string>& copied);
    void record_element_history(const std::string& relative_path);
    // Each side's history takes the name as that side now holds it.
    void note_presence(const std::string& name, bool on_left, bool on_right);
    std::map<copy_key, recent_copy> recent_copies;

    // The file layer of the two directories, also used by the backup and purge directories.
    platform::files* file_layer;
};

}  // namespace bv::sync
