// Test helper: runs a program from an argument vector, without a shell and with the test's
// environment, and answers whether it started, its exit status (-1 when it did not end normally) and
// what it wrote to the standard output and the standard error. Used by one thread.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.hpp"

extern char** environ;

namespace bv::testing {

struct program_result {
    bool started = false;
    int status = -1;
    std::string out;
    std::string err;
};

inline program_result run_program(std::vector<std::string> argv) {
    const temp_folder scratch;
    const std::filesystem::path out_file = scratch.path() / "stdout", err_file = scratch.path() / "stderr";
    std::vector<char*> pointers;
    for (auto& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int started = ::posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return {false, -1, "", "could not start " + argv[0]};
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {true, WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out_file), read_file(err_file)};
}

}  // namespace bv::testing
