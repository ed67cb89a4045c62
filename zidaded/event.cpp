#include "platform/console.hpp"
#include "sync/module.hpp"
#include "zidaded/queue.hpp"

namespace bv::instant {

void event::process() const {
    if (kind == change) {
        platform::console::write(platform::console::stream::output,
                                 "zidaded: Processing event -> " + path + "\n");
        module->sync_element(path);
    } else if (kind == rename) {
        platform::console::write(
            platform::console::stream::output,
            "zidaded: Processing event -> " + names.first + " -> " + names.second + "\n");
        module->rename(names);
    }
}

void thread::start() {
    start([](const event& job) { job.process(); });
}

}  // namespace bv::instant
