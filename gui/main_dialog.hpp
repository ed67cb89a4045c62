// The main window of a windowed run without a project file: the profile's preferences and projects,
// the project list and its summary, the one engine that compares and synchronises, and the pages
// that show a run. Built with no parent on the windowed start's stack, on the GUI thread, which alone
// touches it; a worker may read only the stop flag (is_stopped).
#pragma once

#include <QMainWindow>

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "gui/analyze_thread.hpp"
#include "gui/compare_fill.hpp"
#include "gui/events.hpp"
#include "gui/question.hpp"
#include "gui/sync_dialog.hpp"
#include "gui/sync_thread.hpp"
#include "gui/trayicon.hpp"
#include "sync/data_store.hpp"
#include "sync/module.hpp"
#include "sync/preferences.hpp"
#include "sync/project.hpp"
#include "ui_basic_main_dialog.h"

class QButtonGroup;
class QTimer;

namespace bv::testing {
struct main_dialog_access;
struct feedback_access;
}  // namespace bv::testing

namespace bv::gui {

class project_item;

// The width of each of the compare list's two name columns: what the list's width leaves beside the
// four date and size columns, the state image's 86 pixels and the vertical scroll bar (0 while it is
// hidden), halved, less 4. A list narrower than the rest still gets the halved difference.
int compare_name_width(int list_width, const std::array<int, 4>& measured, int scroll_bar_width);

class main_dialog : public QMainWindow, public Ui::basic_main_dialog, public sync_dialog {
    Q_OBJECT

  public:
    using project_record = sync::project::version_1_1::object;
    using preferences_record = sync::preferences::version_1_1::object;

    // Loads "globals" and every project of the profile, fills the list, registers the projects for
    // real-time replication, builds the tray and shows the window, unless the preferences start it
    // in a tray that is there. A failure to register throws, with no proxy left.
    main_dialog();
    ~main_dialog() override;
    main_dialog(const main_dialog&) = delete;
    main_dialog& operator=(const main_dialog&) = delete;

    // Any thread.
    bool is_stopped() const { return stop_flag.load(); }

    void layout_compare_columns();

    // The project list (main_dialog_projects.cpp).
    void add_project_item(int position, const project_record& project);
    // The row's last-sync cell as filling the list writes it.
    void show_last_sync(project_item& row, const project_record& project);
    // What the row's tip and the information say of a project whose file did not read whole.
    static QString damage_text(const project_record& project);
    void fill_project_list();
    static void project_info_text(std::ostream& out, const project_record& project);
    bool project_name_used(const std::string& name) const;
    void register_projects();
    void unregister_projects();

    // What a run reports, on the worker thread (main_dialog_feedback.cpp): counted, copied and posted
    // to the window. A synchronisation is never stopped through on_abort_query.
    bool on_question(const std::string& path) override;
    void on_directory_search() override;
    void on_left_file_found() override;
    void on_right_file_found() override;
    void on_left_folder_found() override;
    void on_right_folder_found() override;
    void on_generate_list() override;
    void on_begin_compare(const unsigned& count) override;
    void on_end_analyze_compare() override;
    void on_insert_item_compare(const sync::element& element) override;
    void on_progress_step(unsigned step) override;
    void on_begin_sync(const unsigned& count) override;
    void on_stats_sync(const sync::stats::object& stats) override;
    void on_end_sync() override;
    void on_end_analyze_sync() override;
    void on_sync_progress(const sync::module::progress_info& info) override;
    void on_error(std::string message) override;
    void on_run_fault(const sync::module::fault_report& report) override;

    // What the posted events show, on the GUI thread (main_dialog_feedback.cpp).
    void append_activity(int phase);
    void append_statistics(const sync::stats::object& stats);
    void wait_for_compare() { compare_worker.wait(); }
    // Runs `show` once the compared rows are all in the list, unless Stop was pressed meanwhile:
    // then the main page comes back. The page shown takes no input queued before it.
    void after_rows(std::function<void()> show);
    // Empties the compare list, with the rows still on their way to it.
    void clear_compare_list();
    // Real-time processing as the "Zidaded Sync" menu shows it: paused exactly when Resume is enabled.
    void restore_pause_choice();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;

  private slots:
    void slot_exit();
    void slot_stop();
    void slot_main_window();
    void slot_project_list_selection_changed();
    void slot_help_index();
    void slot_help_contents();
    void slot_help_compare();
    void slot_help_about();
    void slot_help_update();
    void view_filter_all_slot();
    void view_filter_equal_slot();
    void view_filter_newer_slot();
    void view_filter_single_slot();
    void view_filter_orphan_slot();
    // The tray and its menu (main_dialog_tray.cpp); slot_preferences is in main_dialog_preferences.cpp.
    void slot_preferences();
    void slot_pause_zidaded();
    void slot_resume_zidaded();
    // The sync templates manager (main_dialog_templates.cpp).
    void slot_sync_templates();

    // The project commands and the activities log viewer (main_dialog_commands.cpp).
    void slot_new_project();
    void slot_edit_project();
    void slot_copy_project();
    void slot_delete_project();
    void slot_project_info();
    void slot_zidaded_log();

  private:
    friend struct ::bv::testing::main_dialog_access;
    friend struct ::bv::testing::feedback_access;

    void set_up_lists();
    void lay_out_actions_view();
    void align_statistics();
    void connect_commands();
    void load_records();

    // Takes the project of the list's selected row as the current item and project: the current item
    // counts only while it is selected, since a click on empty space clears the selection but keeps
    // the current item. Answers whether there is one. Every project command starts here.
    bool take_selected_project();
    project_record& current() { return projects[*current_project]; }
    // Whether the current project's file read whole; else shows the "Error" box with the refusal, a
    // translatable text of the project's name (%1) and the reason (%2) (main_dialog_commands.cpp).
    bool current_read_whole(const char* refusal);
    // Its settings past the damage are defaults, which an edit, a copy or the properties would store
    // as the project's own: answers whether it may be edited, copied or changed.
    bool current_changeable();

    sync::module engine;
    std::vector<project_record> projects;
    project_item* current_item = nullptr;
    std::optional<std::size_t> current_project;
    preferences_record preferences;
    QButtonGroup* view_filter = nullptr;        // a child of the window
    fresh_input_only* compare_input = nullptr;  // a child of the compare page

    // The tray (main_dialog_tray.cpp). setup_tray rebuilds the menu and the icon whole from the
    // preferences and the pause flag; the icon goes before the menu that it pops up.
    void setup_tray();
    void retire_tray();
    void watch_tray();
    void show_raised();
    // Whether the window hides into the tray where the preferences' option asks for it.
    bool hides_into_tray(bool option) const;
    void show_pause_choice(bool paused);
    std::unique_ptr<QMenu> tray_menu;
    std::unique_ptr<trayicon> tray_icon;  // a child of the window
    QTimer* tray_watch = nullptr;         // a child of the window; runs while the icon is there
    std::atomic<bool> stop_flag{true};

    // The feedback of a run: the counts are written only by the running worker, and reset before
    // it starts.
    void post(QEvent* event) { post_event(this, event); }
    void found(int& count, QLabel* label);
    void compare_progress_step();
    post_function post_event = post_to_queue;
    question_registry questions;
    int left_files = 0;
    int right_files = 0;
    int left_folders = 0;
    int right_folders = 0;
    int compare_progress = 0;
    int compare_maximum = 0;
    analyze_thread compare_worker;
    sync_thread sync_worker;

    // ---- Compare and synchronise (main_dialog_compare.cpp). ----
  public:
    enum class run_kind { none, compare, synchronisation };
    // The window has handled the last report of a run of that kind: it is over, unless the run in
    // progress is of another kind (a synchronisation posts the compare's stop at a pair's end).
    // A run that ends while the window was asked to close ends the program.
    void end_run(run_kind kind);
    // Step 4 of the end of a synchronisation: the run's project takes the engine's rotation index and
    // the time (or a later run's that another process stored since the window read or wrote the
    // file), is stored, and its row shows the time; a failed save is reported, the entry keeps both.
    void update_project_after_sync();

  private slots:
    void slot_compare();
    void slot_referesh();
    void slot_compare_index_changed(int);
    void slot_sync();
    void slot_compare_to_sync();

  private:
    void connect_runs();
    void start_compare();
    void start_sync();
    void reset_analyze_page();
    // current_read_whole for a compare or a synchronisation: answers whether the project may run.
    bool current_runnable();
    bool confirm_sync();
    // A worker that has delivered its run's end may still be finishing; the engine is its until then.
    void wait_for_workers();
    void worker_finished(run_kind kind, int& finished, int started);
    // Exit or closing during a synchronisation: the window shows the run and says that it will close.
    void close_after_run();
    void save_after_sync(const project_record& entry);

    run_kind run_in_progress = run_kind::none;
    bool closing_after_run = false;
    std::string run_project;
    // Each start of a worker queues exactly one `finished`: a run is over by its worker only when the
    // worker has finished every run it was started for.
    int compare_starts = 0;
    int compare_finishes = 0;
    int sync_starts = 0;
    int sync_finishes = 0;
};

}  // namespace bv::gui
