// Test helpers: one environment variable set or unset for the life of the object, and a fresh
// temporary folder as XDG_CONFIG_HOME, so that each test starts with no unit, entry or launcher.
// Used by one test thread, before any other thread reads the environment.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/temp_folder.hpp"

namespace bv::testing {

class scoped_env {
  public:
    scoped_env(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name))
            saved_ = old;
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    ~scoped_env() { saved_ ? ::setenv(name_, saved_->c_str(), 1) : ::unsetenv(name_); }
    scoped_env(const scoped_env&) = delete;
    scoped_env& operator=(const scoped_env&) = delete;

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

class temp_config_home {
  public:
    temp_config_home() : folder_(), env_("XDG_CONFIG_HOME", folder_.path().string()) {}
    const std::filesystem::path& path() const { return folder_.path(); }

  private:
    temp_folder folder_;
    scoped_env env_;
};

}  // namespace bv::testing
