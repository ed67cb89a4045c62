// For tests: files_wrapper, a base that forwards every call to another layer, and fake_files, the real
// layer with failures on chosen calls (a read error after N bytes, a full disk, a refused final link, a
// folder that cannot be listed), a count of reads and hooks around reads and writes. Failures name
// complete paths. Set them before use; used by one thread, except that listings (open_folder and its
// listing's calls) only read the failures and may run on several threads at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "platform/files.hpp"

namespace bv::platform {

// Forwards every call to its target, as the real layer would answer it: a fake derives from it and
// overrides only the calls it changes.
class files_wrapper : public files {
  public:
    explicit files_wrapper(files& target = system_files()) : target_(target) {}

    files& target() const { return target_; }

    int status(const std::string& path, file_status& out, bool follow_link = false) override {
        return target_.status(path, out, follow_link);
    }
    int create_folder(const std::string& path) override { return target_.create_folder(path); }
    int open_base(const std::string& path, std::unique_ptr<base_folder>& out) override {
        return target_.open_base(path, out);
    }
    int status(const base_folder& base, const std::string& relative, file_status& out) override {
        return target_.status(base, relative, out);
    }
    int clear_read_only(const base_folder& base, const std::string& relative) override {
        return target_.clear_read_only(base, relative);
    }
    int set_time(const base_folder& base, const std::string& relative, const file_time& modified) override {
        return target_.set_time(base, relative, modified);
    }
    int rename(const base_folder& base, const std::string& from, const std::string& to) override {
        return target_.rename(base, from, to);
    }
    int remove_file(const base_folder& base, const std::string& relative) override {
        return target_.remove_file(base, relative);
    }
    int remove_folder(const base_folder& base, const std::string& relative) override {
        return target_.remove_folder(base, relative);
    }
    int create_folder(const base_folder& base, const std::string& relative) override {
        return target_.create_folder(base, relative);
    }
    int open_folder(const base_folder& base, const std::string& relative,
                    std::unique_ptr<folder_listing>& out) override {
        return target_.open_folder(base, relative, out);
    }
    int open_input(const base_folder& base, const std::string& relative,
                   std::unique_ptr<input_file>& out) override {
        return target_.open_input(base, relative, out);
    }
    int create_output(const base_folder& base, const std::string& folder,
                      std::unique_ptr<output_file>& out) override {
        return target_.create_output(base, folder, out);
    }
    std::string message(int code) override { return target_.message(code); }

    // The complete path of an entry below a base, as the fakes' failures name it.
    static std::string path_of(const base_folder& base, const std::string& relative) {
        if (relative.empty() || relative == ".")
            return base.path();
        return !base.path().empty() && base.path().back() == '/' ? base.path() + relative
                                                                 : base.path() + "/" + relative;
    }

  private:
    files& target_;
};

// Forwards every call to the output file it owns, for fakes that change only some of them.
class output_wrapper : public output_file {
  public:
    explicit output_wrapper(std::unique_ptr<output_file> target) : target_(std::move(target)) {}

    int write(const char* data, std::size_t size) override { return target_->write(data, size); }
    int set_time(const file_time& modified) override { return target_->set_time(modified); }
    int publish(const std::string& name) override { return target_->publish(name); }
    int replace(const std::string& name) override { return target_->replace(name); }

  private:
    std::unique_ptr<output_file> target_;
};

class fake_files : public files_wrapper {
  public:
    struct failure {
        std::size_t after = std::numeric_limits<std::size_t>::max();  // bytes that still succeed
        int error = 0;
    };

    explicit fake_files(files& real = system_files()) : files_wrapper(real) {}

    failure read_failure;
    failure write_failure;
    int publish_error = 0;
    // Folder path -> error of opening it, or of the enumeration after `entries` names.
    std::map<std::string, int> open_folder_errors;
    struct listing_failure {
        std::size_t entries = 0;
        int error = 0;
    };
    std::map<std::string, listing_failure> listing_errors;
    // Entry path -> error of reading its status through the listing of its folder.
    std::map<std::string, int> listed_status_errors;
    // Runs before every write, with the bytes written so far.
    std::function<void(std::size_t)> before_write;
    int reads = 0;

    // Runs after every read that got bytes, with the bytes read so far.
    std::function<void(std::size_t)> after_read;

    int open_folder(const base_folder& base, const std::string& relative,
                    std::unique_ptr<folder_listing>& out) override {
        const std::string path = path_of(base, relative);
        if (const auto it = open_folder_errors.find(path); it != open_folder_errors.end())
            return it->second;
        const int error = files_wrapper::open_folder(base, relative, out);
        if (error == 0) {
            const auto it = listing_errors.find(path);
            if (it != listing_errors.end() || !listed_status_errors.empty())
                out = std::make_unique<failing_listing>(
                    std::move(out), it != listing_errors.end() ? it->second : listing_failure{max_entries, 0},
                    path, listed_status_errors);
        }
        return error;
    }

    int open_input(const base_folder& base, const std::string& relative,
                   std::unique_ptr<input_file>& out) override {
        const int error = files_wrapper::open_input(base, relative, out);
        if (error == 0)
            out = std::make_unique<counted_input>(std::move(out), *this);
        return error;
    }

    int create_output(const base_folder& base, const std::string& folder,
                      std::unique_ptr<output_file>& out) override {
        const int error = files_wrapper::create_output(base, folder, out);
        if (error == 0)
            out = std::make_unique<failing_output>(std::move(out), *this);
        return error;
    }

  private:
    static constexpr std::size_t max_entries = std::numeric_limits<std::size_t>::max();

    class failing_listing : public folder_listing {
      public:
        failing_listing(std::unique_ptr<folder_listing> real, listing_failure failure, std::string folder,
                        const std::map<std::string, int>& status_errors)
            : real_(std::move(real)),
              failure_(failure),
              folder_(std::move(folder)),
              status_errors_(status_errors) {}
        int next(std::string& name, entry_kind& kind) override {
            if (failure_.entries == 0)
                return failure_.error;
            --failure_.entries;
            return real_->next(name, kind);
        }
        int status(const std::string& name, file_status& out) override {
            const auto it = status_errors_.find(folder_ + "/" + name);
            return it != status_errors_.end() ? it->second : real_->status(name, out);
        }

      private:
        std::unique_ptr<folder_listing> real_;
        listing_failure failure_;
        std::string folder_;
        const std::map<std::string, int>& status_errors_;
    };

    class counted_input : public input_file {
      public:
        counted_input(std::unique_ptr<input_file> real, fake_files& owner)
            : real_(std::move(real)), owner_(owner) {}
        int read(char* buffer, std::size_t size, std::size_t& got) override {
            ++owner_.reads;
            got = 0;
            if (done_ >= owner_.read_failure.after)
                return owner_.read_failure.error;
            const int error = real_->read(buffer, std::min(size, owner_.read_failure.after - done_), got);
            done_ += got;
            if (error == 0 && got > 0 && owner_.after_read)
                owner_.after_read(done_);
            return error;
        }
        int status(file_status& out) override { return real_->status(out); }

      private:
        std::unique_ptr<input_file> real_;
        fake_files& owner_;
        std::size_t done_ = 0;
    };

    class failing_output : public output_wrapper {
      public:
        failing_output(std::unique_ptr<output_file> real, fake_files& owner)
            : output_wrapper(std::move(real)), owner_(owner) {}
        int write(const char* data, std::size_t size) override {
            if (owner_.before_write)
                owner_.before_write(done_);
            const std::size_t room = owner_.write_failure.after - done_;
            if (size > room) {
                output_wrapper::write(data, room);
                done_ += room;
                return owner_.write_failure.error;
            }
            done_ += size;
            return output_wrapper::write(data, size);
        }
        int publish(const std::string& name) override {
            return owner_.publish_error != 0 ? owner_.publish_error : output_wrapper::publish(name);
        }
        int replace(const std::string& name) override {
            return owner_.publish_error != 0 ? owner_.publish_error : output_wrapper::replace(name);
        }

      private:
        fake_files& owner_;
        std::size_t done_ = 0;
    };
};

}  // namespace bv::platform
