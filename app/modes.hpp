// The two modes of the program and the two service threads, as the main routine reaches them.
#pragma once

#include "gui/run.hpp"

namespace bv::nogui {
int run(int argc, char** argv);
}
namespace bv::core::filesystem {
void start_monitoring_thread();
void stop_monitoring_thread();
}  // namespace bv::core::filesystem
namespace bv::instant::thread {
void start();
void stop();
}  // namespace bv::instant::thread
