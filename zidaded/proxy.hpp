// Real-time replication of one project: its own engine module and one directory monitor per left and
// per right folder, whose reports become jobs of the real-time queue. Created and deleted on the GUI
// thread by the project's registration; after construction only the real-time worker uses the module.
// A project whose file did not read whole, or whose folder pairs lie inside each other, gets no monitor.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/filesystem/monitor.hpp"
#include "sync/preferences.hpp"
#include "sync/project.hpp"
#include "sync/template.hpp"

namespace bv::sync {
class module;
}

namespace bv::instant {

class proxy {
  public:
    proxy(const sync::project::version_1_1::object& project,
          const sync::template_::version_1_1::object& rules,
          const sync::preferences::version_1_1::object& preferences);
    // Waits for a running job of this proxy and drops its queued ones.
    virtual ~proxy();
    proxy(const proxy&) = delete;
    proxy& operator=(const proxy&) = delete;

    void add_folder(const std::string& project_name, const std::string& folder, bool recursive);

    // The monitors' slots, run by the monitoring thread with the monitor registry's lock held.
    void on_changed(const std::string& name);
    void on_renamed(const std::pair<std::string, std::string>& names);

  private:
    std::vector<std::unique_ptr<core::filesystem::monitor>> monitors;
    std::unique_ptr<sync::module> module;
};

}  // namespace bv::instant
