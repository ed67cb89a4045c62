// The user's service manager, as the scheduled jobs reach it: reload the unit files, and enable or
// disable a unit with its start or stop. Each call answers the manager's exit status, or -1 when it
// could not be asked. The program holds one process-wide manager (`user_manager`), which tests point
// at a fake before their first registration call; it is used from the GUI thread.
#pragma once

#include <string>

namespace bv::platform {

class service_manager {
  public:
    virtual ~service_manager() = default;
    virtual int daemon_reload() = 0;
    virtual int enable_now(const std::string& unit) = 0;
    virtual int disable_now(const std::string& unit) = 0;
};

// systemctl --user, started from an argument vector and waited for.
class systemctl_manager : public service_manager {
  public:
    int daemon_reload() override;
    int enable_now(const std::string& unit) override;
    int disable_now(const std::string& unit) override;
};

// Defined with the other process-wide objects: the real manager, and the one in use.
extern systemctl_manager systemctl_user_manager;
extern service_manager* user_manager;

}  // namespace bv::platform
