/*
 * Runs a synchronisation on a worker thread and passes the engine's signals to a window's
 * callbacks. The connections are made before the run starts and live inside the body given to
 * run_reporting, so they are dropped on a normal end as well as on an exception. Only after that
 * does an exception's text reach the window, through on_error.
 */
#include "gui/sync_thread.hpp"

#include "core/exception.hpp"
#include "core/signals.hpp"
#include "gui/sync_dialog.hpp"
#include "sync/module.hpp"

namespace bv::gui {

using core::bind_mem_fn;

// The slots keep the bare address of callbacks, so it must stay alive until held has been emptied
// or destroyed.
void connect_reading(sync::module& engine, sync_dialog& callbacks, connections& held) {
    sync_dialog* window = &callbacks;
    // The slot's return value travels back through the signal, so the engine waits in this
    // emission until the window has answered.
    held.emplace_back(engine.missing_folder_query.connect(bind_mem_fn(window, &sync_dialog::on_question)));
    held.emplace_back(
        engine.directory_search.connect(bind_mem_fn(window, &sync_dialog::on_directory_search)));
    held.emplace_back(engine.left_file_found.connect(bind_mem_fn(window, &sync_dialog::on_left_file_found)));
    held.emplace_back(
        engine.left_folder_found.connect(bind_mem_fn(window, &sync_dialog::on_left_folder_found)));
    held.emplace_back(
        engine.right_file_found.connect(bind_mem_fn(window, &sync_dialog::on_right_file_found)));
    held.emplace_back(
        engine.right_folder_found.connect(bind_mem_fn(window, &sync_dialog::on_right_folder_found)));
    held.emplace_back(engine.begin_compare.connect(bind_mem_fn(window, &sync_dialog::on_begin_compare)));
}

void run_reporting(sync_dialog& callbacks, const std::function<void()>& body) {
    std::string failure;
    try {
        body();
        return;
    } catch (const core::exception& error) {
        failure = error.message();
    } catch (...) {
        failure = "Critical error!";
    }
    // Outside the try block, so that an exception from on_error itself is not caught here and
    // reported a second time.
    callbacks.on_error(failure);
}

void sync_thread::run() {
    // Both pointers are read once, on the worker thread, and used without a null check: they must
    // be set before start.
    sync_dialog* window = callbacks;
    sync::module& module = *engine;
    run_reporting(*window, [window, &module] {
        connections held;
        // on_abort_query is a const member, hence the const pointer for this binding.
        held.emplace_back(module.abort_query.connect(
            bind_mem_fn(static_cast<const sync_dialog*>(window), &sync_dialog::on_abort_query)));
        connect_reading(module, *window, held);
        held.emplace_back(module.generate_list.connect(bind_mem_fn(window, &sync_dialog::on_generate_list)));
        held.emplace_back(module.end_analyze.connect(bind_mem_fn(window, &sync_dialog::on_end_analyze_sync)));
        held.emplace_back(module.begin_sync.connect(bind_mem_fn(window, &sync_dialog::on_begin_sync)));
        held.emplace_back(module.sync_progress.connect(bind_mem_fn(window, &sync_dialog::on_sync_progress)));
        held.emplace_back(module.sync_stats.connect(bind_mem_fn(window, &sync_dialog::on_stats_sync)));
        held.emplace_back(module.run_fault.connect(bind_mem_fn(window, &sync_dialog::on_run_fault)));
        held.emplace_back(module.end_sync.connect(bind_mem_fn(window, &sync_dialog::on_end_sync)));
        // Runs on this thread and returns when the run is over; if it throws, the pause below is
        // skipped and the connections go at once.
        module.sync();
        QThread::sleep(1);
    });
}

}  // namespace bv::gui
