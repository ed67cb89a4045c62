// The main routine: chooses the command-line run or the windowed run and starts and stops the two
// service threads around the windowed run. Runs on the main thread only.
#pragma once

#include <functional>

namespace bv {

// The modes and service threads the main routine drives; tests replace them.
struct main_services {
    std::function<int(int, char**)> nogui_run;
    std::function<int(int, char**)> gui_run;
    std::function<void()> start_monitoring;
    std::function<void()> stop_monitoring;
    std::function<void()> start_worker;
    std::function<void()> stop_worker;
};

main_services default_services();

int main();
int main(const main_services& services);

// The process entry after start-up hygiene: parses argv[1..] and runs the main routine.
int entry(int argc, char** argv);

}  // namespace bv
