// For tests: a shadow-copy library that answers as it is told and records what it was asked.
// A snapshot path is the prefix followed by the file path. Used by one thread.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/libvss.hpp"

namespace bv::platform::libvss {

class fake_library : public library {
  public:
    bool loads = true;
    bool initializes = true;
    int error = 0;
    bool throws_on_initialize = false;
    std::string snapshot_prefix = "/snapshot";

    std::vector<std::string> calls;  // "load_dll <log>", "add_volume <root>", "initialize", "shutdown"

    bool load_dll(const std::string& log_file) override {
        calls.push_back("load_dll " + log_file);
        return loads;
    }
    void add_volume(const std::string& volume_root) override { calls.push_back("add_volume " + volume_root); }
    bool initialize() override {
        calls.push_back("initialize");
        if (throws_on_initialize)
            throw std::runtime_error("provider gone");
        return initializes;
    }
    int get_last_error() override { return error; }
    void get_shadow_path(const std::string& path, char* buffer, std::size_t size) override {
        const std::string shadow = snapshot_prefix + path;
        const std::size_t n = shadow.size() < size ? shadow.size() : size - 1;
        shadow.copy(buffer, n);
        buffer[n] = '\0';
    }
    void shutdown() override { calls.push_back("shutdown"); }
};

}  // namespace bv::platform::libvss
