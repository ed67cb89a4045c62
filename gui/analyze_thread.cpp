/*
 * Runs one compare on a worker thread: run() connects the engine's signals to the main window's
 * operations and then starts the analysis, all inside run_reporting.
 */
#include "gui/analyze_thread.hpp"

#include "core/signals.hpp"
#include "gui/main_dialog.hpp"
#include "gui/sync_thread.hpp"
#include "sync/module.hpp"

namespace bv::gui {

void analyze_thread::run() {
    auto* window = static_cast<main_dialog*>(owner);
    // Both pointers are used unchecked, so the starter must have set them.
    sync::module& module = *engine;
    run_reporting(*window, [window, &module] {
        using core::bind_mem_fn;
        // Local to the lambda, so the connections last no longer than this one run.
        connections held;
        held.emplace_back(module.abort_query.connect(
            bind_mem_fn(static_cast<const main_dialog*>(window), &main_dialog::is_stopped)));
        connect_reading(module, *window, held);
        held.emplace_back(
            module.element_compared.connect(bind_mem_fn(window, &main_dialog::on_insert_item_compare)));
        held.emplace_back(
            module.end_analyze.connect(bind_mem_fn(window, &main_dialog::on_end_analyze_compare)));
        held.emplace_back(module.generate_list.connect(bind_mem_fn(window, &main_dialog::on_generate_list)));
        // Comes last, so that every handler is connected before the engine can emit.
        module.analyze();
    });
}

}  // namespace bv::gui
