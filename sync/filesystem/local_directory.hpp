// The directory backend on the local file system, through the file API layer. Every operation below the
// base folder starts from the base opened at connect and follows no symbolic link below it. While a
// shadow-copy snapshot is active, copies read their sources through it. Used by one thread at a time.
#pragma once

#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/files.hpp"
#include "sync/filesystem/copy.hpp"
#include "sync/filesystem/copy_queue.hpp"
#include "sync/filesystem/directory.hpp"
#include "sync/vss.hpp"

namespace bv::sync::filesystem {

class local_directory : public directory {
  public:
    explicit local_directory(platform::files& files = platform::system_files(), vss& shadow = shadow_copies);
    local_directory(const local_directory&) = delete;
    local_directory& operator=(const local_directory&) = delete;

    void connect(const connection& target) override;
    void disconnect() override;
    void list(folder_tree& out) override;
    void list_recursive(folder_tree& out) override;
    void list_subtree(const std::string& relative, folder_tree& out) override;
    // list (or list_recursive) of this directory into out, then of the second one into second_out, as
    // one call: both are read meanwhile by a few threads of their own, which touch nothing but the two
    // directories' files and read whole folders ahead of what this thread has reported. The entries are
    // then reported on this thread in the order of the sequential listing, the first directory's first,
    // with their found callbacks and an abort query after each entry; where the query first answers
    // true the listing ends, and the threads stop before the call returns.
    void list_with(local_directory& second, folder_tree& out, folder_tree& second_out, bool recursive);

    // Whether the listing reads each listed file's status (entry::listed) and keeps its full path; a
    // listing that only needs names and relative paths clears it, and its entries' full_path stay empty.
    bool read_listed_status = true;
    // The most entries of this directory that list_with's threads read ahead of what it has reported:
    // what they read waits in their own heaps, which this thread does not reuse.
    std::size_t read_ahead = 8192;
    int status(const std::string& relative, platform::file_status& out) const override;
    bool exists(const std::string& relative) const override;
    bool is_directory(const std::string& relative) const override;
    void rename(const std::pair<std::string, std::string>& relative_paths) override;
    void set_time(const std::string& full, std::int64_t seconds) override;
    std::int64_t get_time(const std::string& full) const override;
    std::int64_t get_size(const std::string& full) const override;
    error_code remove(const std::string& full, const file_version& listed = {}) override;
    void remove_relative(const std::string& relative) override;
    void create_directory(const std::string& full) override;
    error_code create_relative(const std::string& relative) override;
    void create_path(const std::string& full) override;
    void remove_tree(const std::string& full) override;
    std::string full_path(const std::string& relative) const override;
    std::string leaf(const std::string& path) const override;
    void copy_from(const directory& source, const std::string& relative) override;
    void backup_from(const directory& source, const std::string& relative) override;
    void replace_from(const directory& source, const std::string& relative,
                      const file_version& listed = {}) override;
    // The copy of copy_from, or of replace_from for a replacement, made on the queue's threads; the
    // queue answers its failure in its turn.
    void start_copy(copy_queue& queue, const directory& source, const std::string& relative, copy_mode mode,
                    const file_version& listed = {});

  private:
    struct listing_context {
        std::string root;
        std::string folder;  // relative to the base; empty for the base itself
        bool recursive;
    };
    // What reading the next name of an open folder gave.
    enum class next_entry { kept, passed_over, end, failed };
    class listing_pool;
    void report_found(bool folder);
    void list_folder(const listing_context& context, folder_tree& level);
    int open_level(const listing_context& context, std::unique_ptr<platform::folder_listing>& out) const;
    // The trace of a folder that could not be opened.
    std::string unopened_line(const listing_context& context, int error) const;
    // What the listing read of a name that passes the filters.
    struct listed_name {
        std::string name;
        bool is_folder = false;
        entry::status_read listed;
    };
    // The next name of the folder, with its status read when it is kept. A hidden temporary file that
    // a killed copy or save left there is removed on the way, so that it keeps no folder from going.
    next_entry read_next(const listing_context& context, platform::folder_listing& listing,
                         listed_name& out) const;
    // The entry of a kept name; its texts are allocated by the calling thread, which keeps them.
    entry make_entry(const listing_context& context, const listed_name& found) const;
    static listing_context below(const listing_context& context, const std::string& name);
    // A level's end other than by the abort query: failed when it could not be read whole.
    static void end_level(folder_tree& level, bool failed, const std::string& line);
    void remove_folder_tree(const std::string& relative);
    // The part of a full path below the base ("" for the base itself); false for a path elsewhere.
    bool below_base(const std::string& full, std::string& relative) const;
    // The entry itself, of whatever kind; the base's own error while it could not be opened.
    int raw_status(const std::string& relative, platform::file_status& out) const;
    // Time and size of an entry by its full path, as get_time and get_size answer them.
    entry::status_read read_entry(const std::string& full) const;
    void create_levels(const std::string& full);
    copy_job prepare_copy(const directory& source, const std::string& relative, copy_mode mode,
                          const file_version& listed) const;

    platform::files& files_;
    vss& shadow_;
    std::unique_ptr<platform::base_folder> base_;
    int base_error_ = EBADF;  // never connected
};

}  // namespace bv::sync::filesystem
