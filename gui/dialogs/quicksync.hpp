// The quicksync window: runs the one project named on the command line (how timers and launchers start
// the program) after a countdown, with an engine and a worker of its own, shows the current phase or
// entry in one status line, saves the project with its new last-sync time and closes itself. It lives
// on the GUI thread; its worker calls the four callback overrides, which only post to the window and
// count what the exit status needs.
#pragma once

#include <QDialog>

#include <atomic>
#include <string>

#include "gui/events.hpp"
#include "gui/question.hpp"
#include "gui/sync_dialog.hpp"
#include "gui/sync_thread.hpp"
#include "sync/module.hpp"
#include "sync/preferences.hpp"
#include "sync/project.hpp"
#include "ui_basic_quicksync_dialog.h"

class QTimer;

namespace bv::gui::quicksync {

class dialog;

// The window's tick: ZARN_QUICKSYNC_TICK_MS when it holds a whole number from 1 to 1000 (tests shorten
// the countdown with it), else 1000 ms.
int tick_interval();

// The text of the status line for a progress report; a null string for a phase that shows nothing.
QString progress_text(const sync::module::progress_info& info);

class on_update_project_event : public events::custom_event {
  public:
    explicit on_update_project_event(dialog* window) : window_(window) {}
    void execute() override;

  private:
    dialog* window_;
};

class on_sync_progress_event : public events::custom_event {
  public:
    on_sync_progress_event(dialog* window, const sync::module::progress_info& info)
        : window_(window), info_(info) {}
    void execute() override;

  private:
    dialog* window_;
    sync::module::progress_info info_;
};

class dialog : public QDialog, public Ui::basic_quicksync_dialog, public sync_dialog {
    Q_OBJECT

  public:
    using project_record = sync::project::version_1_1::object;
    using preferences_record = sync::preferences::version_1_1::object;

    // The countdown's timer runs from here on.
    explicit dialog(QWidget* parent = nullptr);
    // Answers the questions still waiting No, then waits for the worker without a time limit.
    ~dialog() override;
    dialog(const dialog&) = delete;
    dialog& operator=(const dialog&) = delete;

    void set_project(const project_record& record);
    // A record that did not read whole is never run: says so in a box naming the file and the
    // failure, and closes the window as a close request does.
    void refuse_project(const std::string& file, const std::string& failure);
    // The process's exit status, once the window has closed: waits for the worker first. 0 when the
    // run went through and was saved, or none started; 1 when it failed or was refused, or its save
    // failed; 2 when it went through but not all of it.
    int exit_status();

    bool event(QEvent* event) override;

    // Worker thread.
    bool on_question(const std::string& path) override;
    void on_end_sync() override;
    void on_sync_progress(const sync::module::progress_info& info) override;
    void on_error(std::string message) override;

    // GUI thread, on the posted events. The save is made once per run.
    void update_project_after_sync();
    // A close was asked for while the run goes on: the status line says so until the run's end.
    bool closing_after_run() const { return close_requested && !done; }

  public slots:
    void process_timer();
    void abort_dialog();

  private:
    void start_sync();
    // The worker runs and has not yet reported the run's end or failure. GUI thread.
    bool run_going() const;
    // Notes a failure on the error channel, naming the project (or file); the exit status becomes 1.
    // Any thread.
    void fail(const std::string& subject, const std::string& failure);
    // Fails, shows the text in a critical box and closes the window without a run.
    void refuse(const std::string& subject, const std::string& failure, const QString& text);

    QTimer* timer;  // a child of the window
    int countdown = 3;
    bool done = false;
    project_record project;
    preferences_record preferences;
    sync::module engine;
    sync_thread worker;

    // The preferences' read, refused at the start of a run when it was not whole.
    std::string preferences_failure;
    question_registry questions;
    bool started = false;
    bool refused = false;      // set on the GUI thread only
    std::string running_name;  // written before the worker starts, read by it
    std::atomic<bool> failed{false};
    std::atomic<int> unsynchronised{0};  // failed entries and run faults of the run
    // Set by the worker once the run's end (and its save) or its failure has been posted.
    std::atomic<bool> run_ended{false};
    std::atomic<bool> run_over{false};
    bool close_requested = false;
    bool written_back = false;
};

}  // namespace bv::gui::quicksync
