// The fake file layer for the execution tests, narrowed to what one element needs: removals and folder
// creations of chosen paths that are refused, and copies that fail midway only when they write into a chosen
// folder. A path whose removal is refused cannot be replaced either, as with an entry that the system keeps.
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

    int remove_file(const platform::base_folder& base, const std::string& relative) override {
        const auto failing = removals_.find(path_of(base, relative));
        return failing != removals_.end() ? failing->second : fake_files::remove_file(base, relative);
    }
    int remove_folder(const platform::base_folder& base, const std::string& relative) override {
        const auto failing = removals_.find(path_of(base, relative));
        return failing != removals_.end() ? failing->second : fake_files::remove_folder(base, relative);
    }
    int create_folder(const platform::base_folder& base, const std::string& relative) override {
        const auto failing = creations_.find(path_of(base, relative));
        return failing != creations_.end() ? failing->second : fake_files::create_folder(base, relative);
    }
    int create_output(const platform::base_folder& base, const std::string& folder,
                      std::unique_ptr<platform::output_file>& out) override {
        const std::string path = path_of(base, folder);
        const int error = path == full_folder_ ? fake_files::create_output(base, folder, out)
                                               : files_wrapper::create_output(base, folder, out);
        if (error == 0)
            out = std::make_unique<kept_entries>(std::move(out), removals_, path);
        return error;
    }

  private:
    class kept_entries : public platform::output_wrapper {
      public:
        kept_entries(std::unique_ptr<platform::output_file> real, const std::map<std::string, int>& kept,
                     std::string folder)
            : output_wrapper(std::move(real)), kept_(kept), folder_(std::move(folder)) {}
        int replace(const std::string& name) override {
            const auto failing = kept_.find(folder_ + "/" + name);
            return failing != kept_.end() ? failing->second : output_wrapper::replace(name);
        }

      private:
        const std::map<std::string, int>& kept_;
        std::string folder_;
    };

    std::map<std::string, int> removals_;
    std::map<std::string, int> creations_;
    std::string full_folder_;
};

}  // namespace bv::sync::testing
