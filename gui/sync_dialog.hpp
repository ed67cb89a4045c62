// What a window shows of a running compare or synchronisation: the engine's signals reach these
// operations on the worker thread, inside the signal's emission. An implementation never touches a
// widget there; it posts events to its window and returns quickly, and only on_question may wait.
#pragma once

#include <string>

#include "sync/element.hpp"
#include "sync/module.hpp"
#include "sync/stats.hpp"

namespace bv::gui {

class sync_dialog {
  public:
    virtual ~sync_dialog() = default;

    virtual bool on_abort_query() const { return false; }
    // true creates the missing base folder.
    virtual bool on_question(const std::string& path) {
        static_cast<void>(path);
        return false;
    }
    virtual void on_directory_search() {}
    virtual void on_left_file_found() {}
    virtual void on_right_file_found() {}
    virtual void on_left_folder_found() {}
    virtual void on_right_folder_found() {}
    virtual void on_generate_list() {}
    virtual void on_begin_compare(const unsigned& count) { static_cast<void>(count); }
    virtual void on_end_analyze_compare() {}
    virtual void on_insert_item_compare(const sync::element& element) { static_cast<void>(element); }
    virtual void on_progress_step(unsigned step) { static_cast<void>(step); }
    virtual void on_begin_sync(const unsigned& count) { static_cast<void>(count); }
    virtual void on_stats_sync(const sync::stats::object& stats) { static_cast<void>(stats); }
    virtual void on_end_sync() {}
    virtual void on_end_analyze_sync() {}
    virtual void on_sync_progress(const sync::module::progress_info& info) { static_cast<void>(info); }
    virtual void on_error(std::string message) { static_cast<void>(message); }
    // A fault of the run that did not stop it (a log file not written, a command that failed, ...).
    virtual void on_run_fault(const sync::module::fault_report& report) { static_cast<void>(report); }
};

}  // namespace bv::gui
