// Starting other programs, always from an argument vector; only the user's own pre- and post-sync
// command lines go through /bin/sh. A program that is not waited for is reaped by the system, so no
// zombie is left behind. Safe from any thread.
#pragma once

#include <string>
#include <vector>

namespace bv::platform::process {

struct result {
    bool started = false;  // false when the program could not be started at all
    int status = -1;       // the exit status when waited for and ended normally, else -1
};

// Starts argv[0] (looked up on PATH) with the process's environment, standard streams and folder.
// With wait, returns when it has ended; without, returns at once.
result spawn(const std::vector<std::string>& argv, bool wait);

// The user's command line as /bin/sh -c LINE.
result run_shell(const std::string& command_line, bool wait);

}  // namespace bv::platform::process
