/*
 * Runs systemctl for the user's units: each method supplies only its verb and options, and one
 * helper puts the --user prefix before them, spawns the command and folds the outcome into a
 * single int.
 */
#include "platform/service_manager.hpp"

#include <vector>

#include "platform/process.hpp"

namespace bv::platform {

namespace {

int systemctl(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"systemctl", "--user"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const process::result ended = process::spawn(argv, true);
    return ended.started ? ended.status : -1;
}

}  // namespace

int systemctl_manager::daemon_reload() {
    return systemctl({"daemon-reload"});
}

int systemctl_manager::enable_now(const std::string& unit) {
    return systemctl({"enable", "--now", unit});
}

int systemctl_manager::disable_now(const std::string& unit) {
    return systemctl({"disable", "--now", unit});
}

}  // namespace bv::platform
