// The fake file layer for the execution tests, narrowed to what one element needs: removals and folder
// creations of chosen paths that are refused, and copies that fail midway only when they write into a chosen
// folder.
#pragma once

#include <cerrno>
#include <map>
#include <memory>
#include <string>

#include "platform/fake_files.hpp"

namespace bv::sync::testing {

class failing_files : public platform::fake_files {
  public:
    void fail_removal(const std::string& path, int code = EBUSY) { removals_[path] = code; }
    void fail_folder_creation(const std::string& path, int code = ENOSPC) { creations_[path] = code; }
    // Copies into the folder find the disk full after the given bytes; other copies go through.
    void fill_disk_after(const std::string& folder, std::size_t bytes) {
        full_folder_ = folder;
        write_failure = {bytes, ENOSPC};
    }

    int remove_file(const std::string& path) override {
        const auto failing = removals_.find(path);
        return failing != removals_.end() ? failing->second : fake_files::remove_file(path);
    }
    int remove_folder(const std::string& path) override {
        const auto failing = removals_.find(path);
        return failing != removals_.end() ? failing->second : fake_files::remove_folder(path);
    }
    int create_folder(const std::string& path) override {
        const auto failing = creations_.find(path);
        return failing != creations_.end() ? failing->second : fake_files::create_folder(path);
    }
    int create_output(const std::string& folder, std::unique_ptr<platform::output_file>& out) override {
        return folder == full_folder_ ? fake_files::create_output(folder, out)
                                      : platform::system_files().create_output(folder, out);
    }

  private:
    std::map<std::string, int> removals_;
    std::map<std::string, int> creations_;
    std::string full_folder_;
};

}  // namespace bv::sync::testing
