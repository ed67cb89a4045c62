// For tests: a service manager that records each call ("daemon-reload", "enable --now UNIT",
// "disable --now UNIT") and answers the status scripted for its kind, 0 unless set. `installed`
// puts a fake in place of the process-wide manager for its life. Used by one thread.
#pragma once

#include <string>
#include <vector>

#include "platform/service_manager.hpp"

namespace bv::platform {

class fake_service_manager : public service_manager {
  public:
    int reload_status = 0;
    int enable_status = 0;
    int disable_status = 0;
    std::vector<std::string> calls;

    int daemon_reload() override {
        calls.push_back("daemon-reload");
        return reload_status;
    }
    int enable_now(const std::string& unit) override {
        calls.push_back("enable --now " + unit);
        return enable_status;
    }
    int disable_now(const std::string& unit) override {
        calls.push_back("disable --now " + unit);
        return disable_status;
    }

    class installed {
      public:
        explicit installed(service_manager& manager) { user_manager = &manager; }
        ~installed() { user_manager = &systemctl_user_manager; }
        installed(const installed&) = delete;
        installed& operator=(const installed&) = delete;
    };
};

}  // namespace bv::platform
