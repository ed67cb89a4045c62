// The real file layer with chosen failures, for the execution tests: removals of chosen paths that are
// refused, and copies into a chosen folder whose writes find the disk full after some bytes.
#pragma once

#include <cerrno>
#include <map>
#include <memory>
#include <string>

#include "platform/files.hpp"

namespace bv::sync::testing {

class failing_files : public platform::files {
  public:
    void fail_removal(const std::string& path, int code = EBUSY) { removals_[path] = code; }
    void fill_disk_after(const std::string& folder, std::size_t bytes) { full_folders_[folder] = bytes; }

    int status(const std::string& path, platform::file_status& out, bool follow_link) override {
        return real_.status(path, out, follow_link);
    }
    int clear_read_only(const std::string& path) override { return real_.clear_read_only(path); }
    int set_time(const std::string& path, const platform::file_time& modified) override {
        return real_.set_time(path, modified);
    }
    int rename(const std::string& from, const std::string& to) override { return real_.rename(from, to); }
    int remove_file(const std::string& path) override {
        const auto failing = removals_.find(path);
        return failing != removals_.end() ? failing->second : real_.remove_file(path);
    }
    int remove_folder(const std::string& path) override {
        const auto failing = removals_.find(path);
        return failing != removals_.end() ? failing->second : real_.remove_folder(path);
    }
    int create_folder(const std::string& path) override { return real_.create_folder(path); }
    int open_folder(const std::string& path, std::unique_ptr<platform::folder_listing>& out,
                    bool follow_link) override {
        return real_.open_folder(path, out, follow_link);
    }
    int open_input(const std::string& path, std::unique_ptr<platform::input_file>& out) override {
        return real_.open_input(path, out);
    }
    int create_output(const std::string& folder, std::unique_ptr<platform::output_file>& out) override {
        const int code = real_.create_output(folder, out);
        const auto full = full_folders_.find(folder);
        if (code == 0 && full != full_folders_.end())
            out = std::make_unique<filling_output>(std::move(out), full->second);
        return code;
    }
    std::string message(int code) override { return real_.message(code); }

  private:
    class filling_output : public platform::output_file {
      public:
        filling_output(std::unique_ptr<platform::output_file> real, std::size_t room)
            : real_(std::move(real)), room_(room) {}
        int write(const char* data, std::size_t size) override {
            if (size > room_) {
                real_->write(data, room_);
                room_ = 0;
                return ENOSPC;
            }
            room_ -= size;
            return real_->write(data, size);
        }
        int set_time(const platform::file_time& modified) override { return real_->set_time(modified); }
        int publish(const std::string& path) override { return real_->publish(path); }

      private:
        std::unique_ptr<platform::output_file> real_;
        std::size_t room_;
    };

    platform::files& real_ = platform::system_files();
    std::map<std::string, int> removals_;
    std::map<std::string, std::size_t> full_folders_;
};

}  // namespace bv::sync::testing
