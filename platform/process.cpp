#include "platform/process.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <cerrno>
#include <csignal>

extern char** environ;

namespace bv::platform::process {

namespace {

int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

result spawn(const std::vector<std::string>& argv, bool wait) {
    if (argv.empty())
        return {};
    // A program that is not waited for is started by a short-lived shell that puts it in the
    // background and exits: we reap the shell, and the system adopts and reaps the program.
    std::vector<std::string> args;
    if (!wait)
        args = {"/bin/sh", "-c", "\"$@\" &", "sh"};
    args.insert(args.end(), argv.begin(), argv.end());

    std::vector<char*> pointers;
    for (auto& arg : args)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    // The program ignores SIGPIPE for its own writes; an ignored signal would pass to the child
    // through exec, and a pipeline in a user's command would then meet write errors.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int failed = ::posix_spawnp(&pid, pointers[0], nullptr, &attributes, pointers.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    if (failed != 0)
        return {};
    return {true, wait_for(pid)};
}

result run_shell(const std::string& command_line, bool wait) {
    return spawn({"/bin/sh", "-c", command_line}, wait);
}

}  // namespace bv::platform::process
