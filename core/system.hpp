// The environment, the user's home folder, the program's own path, starting the user's command
// lines and opening documents, and the single-instance mutex. Callable from any thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace bv::platform {
class instance_lock;
}

namespace bv::core {

std::string get_env(const std::string& name);  // "" when not set
// HOMEDRIVE followed by HOMEPATH when either is set, otherwise $HOME, otherwise the account's home.
std::string home_path();
std::string module_path();

// The per-user data folder, <home>/.brevan.zarn.2.0, or a folder below it named by its levels in order
// (a profile, then one of the profile's categories: data_folder({"default", "projects"})). Creates
// nothing.
std::string data_folder(std::initializer_list<std::string_view> levels = {});

// Runs the user's command line through /bin/sh; with wait, returns once it has ended. Answers whether
// it started and, when waited for, ended with status 0.
bool run_command(const std::string& command_line, bool wait);
// Opens a document or an address with the desktop's default program; the result is ignored.
void shell_open(const std::string& target);

// A named mutex held for the object's life; already_exists() tells that another holder had it.
// "Global\bv_zarn" is the lock file bv_zarn.lock in $XDG_RUNTIME_DIR, else in the data folder.
class named_mutex {
  public:
    explicit named_mutex(const std::string& name);
    ~named_mutex();
    named_mutex(const named_mutex&) = delete;
    named_mutex& operator=(const named_mutex&) = delete;

    bool already_exists() const;

  private:
    std::uint32_t last_error_ = 0;
    std::unique_ptr<platform::instance_lock> handle_;
};

}  // namespace bv::core
