// Test helper: the pid of a process that ran and is gone, as a killed copy's left-over temporary
// names it. Used by one test thread.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bv::testing {

inline pid_t ended_process() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

}  // namespace bv::testing
