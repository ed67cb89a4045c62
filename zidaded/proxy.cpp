#include "zidaded/proxy.hpp"

#include "core/exception.hpp"
#include "core/log_channel.hpp"
#include "core/signals.hpp"
#include "sync/module.hpp"
#include "zidaded/queue.hpp"

namespace bv::instant {

proxy::proxy(const sync::project::version_1_1::object& project,
             const sync::template_::version_1_1::object& rules,
             const sync::preferences::version_1_1::object& preferences)
    : module(std::make_unique<sync::module>()) {
    module->set_project(project);
    module->set_template(rules);
    module->set_preferences(preferences);
    if (!project.read_whole) {
        core::err << "Real-time replication of the project '" + project.name +
                         "' is not started: its project file did not read whole.\n";
        return;
    }
    try {
        module->check_pairs(true);
    } catch (const core::exception& refused) {
        core::err << "Real-time replication of the project '" + project.name +
                         "' is not started: " + refused.message() + "\n";
        return;
    }
    for (const auto& folder : project.left_folders)
        add_folder(project.name, folder, project.recursive);
    for (const auto& folder : project.right_folders)
        add_folder(project.name, folder, project.recursive);
}

proxy::~proxy() {
    // The monitors go first, without the queue's lock: their destruction takes the registry's lock,
    // which always comes before the queue's.
    for (auto& watched : monitors) {
        watched->added.disconnect_all_slots();
        watched->removed.disconnect_all_slots();
        watched->modified.disconnect_all_slots();
        watched->renamed.disconnect_all_slots();
        watched.reset();
    }
    monitors.clear();
    drop_jobs(module.get());
}

void proxy::add_folder(const std::string& project_name, const std::string& folder, bool recursive) {
    monitors.emplace_back(core::filesystem::create_monitor(project_name, folder, recursive));
    auto& watched = *monitors.back();
    watched.added.connect(core::bind_mem_fn(this, &proxy::on_changed));
    watched.removed.connect(core::bind_mem_fn(this, &proxy::on_changed));
    watched.modified.connect(core::bind_mem_fn(this, &proxy::on_changed));
    watched.renamed.connect(core::bind_mem_fn(this, &proxy::on_renamed));
    watched.start();
}

void proxy::on_changed(const std::string& name) {
    queue_change(module.get(), name);
}

void proxy::on_renamed(const std::pair<std::string, std::string>& names) {
    queue_rename(module.get(), names);
}

}  // namespace bv::instant
