// Every process-wide object of the program, defined here in one translation unit so that they are
// built in this order before main() and destroyed in the reverse order at exit.
#include <boost/program_options/options_description.hpp>

#include "app/options.hpp"
#include "core/filesystem/monitor.hpp"
#include "core/log_channel.hpp"
#include "core/text.hpp"
#include "gui/image_cache.hpp"
#include "platform/service_manager.hpp"
#include "sync/vss.hpp"
#include "zidaded/queue.hpp"

namespace bv::platform {
systemctl_manager systemctl_user_manager;
service_manager* user_manager = &systemctl_user_manager;
}  // namespace bv::platform

namespace bv::core {
log_channel out(stdout_sink{}, true);
log_channel err(stderr_sink{}, true);
log_channel verbose(stdout_sink{}, false);
log_channel debug(stdout_sink{}, false);
const base64_tables base64;
}  // namespace bv::core

namespace bv::core::filesystem {
registry monitor_registry;
}  // namespace bv::core::filesystem

namespace bv::gui {
images image_cache;
}  // namespace bv::gui

namespace bv::instant {
job_queue queue;
std::atomic<bool> pause_flag{false};
}  // namespace bv::instant

namespace bv::core::application {
options program_options;
boost::program_options::options_description allowed_options("Allowed options", 80);
}  // namespace bv::core::application

namespace bv::sync {
vss shadow_copies;
}  // namespace bv::sync
