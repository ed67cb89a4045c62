#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "core/log_channel.hpp"
#include "sync/module.hpp"

namespace bv::sync {
namespace {

// The run log listens to the process-wide channels, which other threads write to at any time: modules
// that come and go meanwhile must neither lose their own texts nor be written to once gone.
TEST(module_run_log, takes_texts_from_other_threads_while_modules_come_and_go) {
    std::atomic<bool> stop{false};
    std::thread writer([&stop] {
        while (!stop) {
            core::verbose << "other thread\n";
            core::err << "";
        }
    });
    module::preferences_record preferences;
    preferences.log_errors = true;
    for (int i = 0; i < 200; ++i) {
        auto engine = std::make_unique<module>();
        engine->set_project({});
        engine->set_preferences(preferences);
        core::verbose << "mine\n";
        EXPECT_NE(engine->run_log_text().find("mine\n"), std::string::npos);
        preferences.log_errors = i % 2 == 0;
    }
    stop = true;
    writer.join();
}

}  // namespace
}  // namespace bv::sync
