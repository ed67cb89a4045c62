// Support of the project-command tests: the registration's fake service manager and the two service
// threads as the main routine runs them, the rows of the project list as a person reaches them, and
// what a project has registered with the system (wizard_support.hpp). GUI thread only.
#pragma once

#include <QTest>

#include <cstddef>
#include <filesystem>
#include <mutex>

#include "core/filesystem/monitor.hpp"
#include "platform/fake_service_manager.hpp"
#include "tests/gui/wizard_support.hpp"
#include "zidaded/queue.hpp"

namespace bv::testing {

// Made in initTestCase and dropped in cleanupTestCase: every registration reaches the fake manager,
// which answers 0 unless a test scripts a failure.
class registration_environment {
  public:
    registration_environment() {
        core::filesystem::start_monitoring_thread();
        instant::thread::start();
    }
    ~registration_environment() {
        instant::thread::stop();
        core::filesystem::stop_monitoring_thread();
    }
    registration_environment(const registration_environment&) = delete;
    registration_environment& operator=(const registration_environment&) = delete;

    platform::fake_service_manager manager;

  private:
    platform::fake_service_manager::installed installed_{manager};
};

inline std::size_t monitors() {
    const auto hold = core::filesystem::monitor_registry.lock_for_change();
    return core::filesystem::monitor_registry.monitors.size();
}

// The running profile's data folder, which holds every record kind.
inline std::filesystem::path data_folder() {
    return project_folder().parent_path();
}

}  // namespace bv::testing
