// One side of a folder pair: an abstract folder backend bound to one base folder. The engine binds
// the abort query, the found callbacks and the missing-folder question, connects, sets the filters
// and lists. A directory belongs to one module and is used by one thread at a time; the callbacks
// run on that thread.
//
// Failures: connect throws bad_connection; copy_from, replace_from and backup_from throw the error_code
// of the step that failed; remove answers whether the entry went; every other operation reports nothing
// and never throws.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/abortable.hpp"
#include "platform/files.hpp"
#include "sync/filesystem/bad_connection.hpp"
#include "sync/filesystem/error_text.hpp"
#include "sync/filesystem/folder_tree.hpp"

namespace bv::sync::filesystem {

struct connection {
    std::string path;  // the base folder
    std::string text2;
    std::string text3;
};

class directory : public core::abortable {
  public:
    using found_callback = std::function<void()>;
    using name_predicate = std::function<bool(const std::string&)>;
    using folder_query = std::function<bool(const std::string&)>;

    directory();

    // Operations in their fixed slot order. "relative" paths are below the connected base folder,
    // "full" paths are complete; a full path below the base is worked on as its relative part.
    ~directory() override;
    virtual void connect(const connection& target) = 0;
    virtual void disconnect() = 0;
    virtual void set_filters(const std::string& include_files, const std::string& include_folders,
                             const std::string& exclude_files, const std::string& exclude_folders);
    virtual void list(folder_tree& out) = 0;
    virtual void list_recursive(folder_tree& out) = 0;
    // The folder at the relative path and everything below it, named relative to the base folder.
    virtual void list_subtree(const std::string& relative, folder_tree& out) = 0;
    // The entry at the relative path itself, never what a link points to: 0 or the errno code. Only a
    // file or a folder is an entry of a pair: a link, FIFO, socket or device there answers ENOENT, and
    // exists and is_directory answer false for it.
    virtual int status(const std::string& relative, platform::file_status& out) const = 0;
    virtual bool exists(const std::string& relative) const = 0;
    virtual bool is_directory(const std::string& relative) const = 0;
    virtual void rename(const std::pair<std::string, std::string>& relative_paths) = 0;
    virtual void set_time(const std::string& full, std::int64_t seconds) = 0;
    virtual std::int64_t get_time(const std::string& full) const = 0;
    virtual std::int64_t get_size(const std::string& full) const = 0;
    // Answers 0 when the entry is gone (also when it was already missing), else the failure's code.
    // Given the version that a listing read of a file, removes only that version: a file changed since,
    // or gone, or no longer a file, stays and answers target_changed_error.
    virtual error_code remove(const std::string& full, const file_version& listed = {}) = 0;
    virtual void remove_relative(const std::string& relative) = 0;
    virtual void create_directory(const std::string& full) = 0;
    // Answers 0 when the folder exists afterwards, else the failure's code.
    virtual error_code create_relative(const std::string& relative) = 0;
    virtual void create_path(const std::string& full) = 0;
    virtual void remove_tree(const std::string& full) = 0;
    virtual std::string full_path(const std::string& relative) const = 0;
    virtual std::string leaf(const std::string& path) const = 0;
    virtual void copy_from(const directory& source, const std::string& relative) = 0;
    virtual void backup_from(const directory& source, const std::string& relative) = 0;
    // Like copy_from, but the complete copy takes the place of the file here by one rename: the old file
    // stays as it was until then, also when the copy fails. Given the version that a listing read of the
    // old file, only that version is replaced (see copy_file).
    virtual void replace_from(const directory& source, const std::string& relative,
                              const file_version& listed = {}) = 0;

    bool file_passes(const std::string& name) const;
    bool folder_passes(const std::string& name) const;

    found_callback file_found;
    found_callback folder_found;
    name_predicate include_files;
    name_predicate include_folders;
    name_predicate exclude_files;
    name_predicate exclude_folders;
    folder_query missing_folder_query;
    // Empty until the first successful connect.
    filesystem::connection connected;
};

}  // namespace bv::sync::filesystem
