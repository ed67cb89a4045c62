#include "platform/console.hpp"
#include "sync/module.hpp"
#include "zidaded/queue.hpp"

namespace bv::instant {

namespace {
void write_line(const std::string& text) {
    platform::console::write(platform::console::stream::output, text.data(), text.size());
}
}  // namespace

void event::process() const {
    if (kind == change) {
        write_line("zidaded: Processing event -> " + path + "\n");
        module->sync_element(path);
    } else if (kind == rename) {
        write_line("zidaded: Processing event -> " + names.first + " -> " + names.second + "\n");
        module->rename(names);
    }
}

void thread::start() {
    start([](const event& job) { job.process(); });
}

}  // namespace bv::instant
