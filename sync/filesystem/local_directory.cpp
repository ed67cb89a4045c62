#include "sync/filesystem/local_directory.hpp"

#include <cerrno>

#include "platform/console.hpp"
#include "platform/paths.hpp"
#include "platform/temporary_names.hpp"

namespace bv::sync::filesystem {
namespace {

// The zero file time (1601-01-01) in Unix seconds: what a folder or a missing path reads as.
constexpr std::int64_t zero_file_time = -11644473600;

// What get_time and get_size answer for an entry read with that result.
entry::status_read as_read(int error, const platform::file_status& status) {
    if (error != 0 || status.kind != platform::entry_kind::file)
        return {true, zero_file_time, 0};
    return {true,         status.modified.seconds, status.size, status.modified.nanoseconds, status.inode,
            status.device};
}

}  // namespace

local_directory::local_directory(platform::files& files, vss& shadow) : files_(files), shadow_(shadow) {}

void local_directory::connect(const connection& target) {
    base_.reset();
    platform::file_status status;
    int error = files_.status(target.path, status, true);
    if (error != 0) {
        platform::console::write(platform::console::stream::output,
                                 "Connect Error: " + files_.message(error) + "\n");
        if (error != ENOENT) {
            // The listing that follows reports this failure and marks its level.
            base_error_ = error;
            connected = target;
            return;
        }
        // An unset query counts as a refusal.
        if (!missing_folder_query || !missing_folder_query(target.path))
            throw bad_connection(path_does_not_exist);
        create_levels(target.path);
        // create_levels drops the results of its steps, so this second look is what tells whether
        // the folder now exists.
        if (files_.status(target.path, status, true) != 0)
            throw bad_connection(error_creating_path);
    }
    // The base itself may be a link: it is opened as the user named it, and everything below it is
    // then found from this one folder, whatever replaces a path below it meanwhile.
    error = files_.open_base(target.path, base_);
    // A base that exists but cannot be listed would look empty, and an empty side makes the other
    // side's entries look new or deleted.
    std::unique_ptr<platform::folder_listing> listing;
    // The listing is opened only as a test and is closed again when connect ends.
    if (error == 0)
        error = files_.open_folder(*base_, "", listing);
    if (error != 0) {
        // The base may have opened although its listing failed; it is dropped so that later calls
        // meet base_error_ instead of a folder that cannot be read.
        base_.reset();
        base_error_ = error;
        platform::console::write(platform::console::stream::output,
                                 "Connect Error: " + files_.message(error) + "\n");
        throw bad_connection(path_cannot_be_read);
    }
    connected = target;
}

// base_ stays open and connected stays set; the base is closed by the next connect or with the
// object.
void local_directory::disconnect() {}

void local_directory::report_found(bool folder) {
    const found_callback& callback = folder ? folder_found : file_found;
    if (callback)
        callback();
}

void local_directory::list(folder_tree& out) {
    list_folder({connected.path, "", false}, out);
}

void local_directory::list_recursive(folder_tree& out) {
    list_folder({connected.path, "", true}, out);
}

// Entry paths still start at the base: listing "a" yields "a/b", because the start folder is
// carried in the context.
void local_directory::list_subtree(const std::string& relative, folder_tree& out) {
    list_folder({connected.path, relative, true}, out);
}

// One trailing slash of the base is ignored, and the match must end at a separator. With the base
// "/data/" the length is 5: "/data/a/b" gives "a/b", "/data" gives the empty path, and "/database"
// fails because its character at index 5 is not '/'. While connected.path is empty, no path is
// below the base.
bool local_directory::below_base(const std::string& full, std::string& relative) const {
    if (connected.path.empty())
        return false;
    std::size_t length = connected.path.size();
    if (length > 0 && connected.path.back() == '/')
        --length;
    if (full.compare(0, length, connected.path, 0, length) != 0)
        return false;
    if (full.size() == length) {
        relative.clear();
        return true;
    }
    if (full[length] != '/')
        return false;
    relative = full.substr(length + 1);
    return true;
}

// Unlike status, this keeps links and other special entries visible, so that remove can delete
// them.
int local_directory::raw_status(const std::string& relative, platform::file_status& out) const {
    return base_ ? files_.status(*base_, relative, out) : base_error_;
}

int local_directory::status(const std::string& relative, platform::file_status& out) const {
    const int error = raw_status(relative, out);
    if (error == 0 && out.kind == platform::entry_kind::other)
        return ENOENT;
    return error;
}

void local_directory::list_folder(const listing_context& context, folder_tree& level) {
    std::unique_ptr<platform::folder_listing> listing;
    if (const int error = open_level(context, listing); error != 0) {
        end_level(level, true, unopened_line(context, error));
        return;
    }
    for (;;) {
        listed_name found;
        const next_entry read = read_next(context, *listing, found);
        if (read == next_entry::end || read == next_entry::failed) {
            end_level(level, read == next_entry::failed, {});
            return;
        }
        if (read == next_entry::kept) {
            report_found(found.is_folder);
            const auto node = level.append(make_entry(context, found));
            if (found.is_folder && context.recursive)
                list_folder(below(context, found.name), node->children);
        }
        if (aborted())
            return;
    }
}

int local_directory::open_level(const listing_context& context,
                                std::unique_ptr<platform::folder_listing>& out) const {
    return base_ ? files_.open_folder(*base_, context.folder, out) : base_error_;
}

std::string local_directory::unopened_line(const listing_context& context, int error) const {
    return "Error: " + files_.message(error) + "Path is: " +
           (context.folder.empty() ? context.root : platform::join_path(context.root, context.folder)) + "\n";
}

local_directory::next_entry local_directory::read_next(const listing_context& context,
                                                       platform::folder_listing& listing,
                                                       listed_name& out) const {
    platform::entry_kind kind;
    // Ends the listing like its normal end, but what was not read must not count as absent.
    if (listing.next(out.name, kind) != 0)
        return next_entry::failed;
    if (out.name.empty())
        return next_entry::end;
    // A leftover of a killed copy or save is the program's own, never a user's file.
    if (kind == platform::entry_kind::other)
        return next_entry::passed_over;
    if (platform::is_temporary_name(out.name)) {
        platform::file_status status;
        if (kind == platform::entry_kind::file && listing.status(out.name, status) == 0 &&
            status.kind == platform::entry_kind::file &&
            platform::is_abandoned_temporary(out.name, status.owner))
            files_.remove_file(*base_, platform::join_path(context.folder, out.name));
        return next_entry::passed_over;
    }
    out.is_folder = kind == platform::entry_kind::folder;
    if (!(out.is_folder ? folder_passes(out.name) : file_passes(out.name)))
        return next_entry::passed_over;
    if (out.is_folder) {
        out.listed = as_read(EISDIR, {});
    } else if (read_listed_status) {
        platform::file_status status;
        out.listed = as_read(listing.status(out.name, status), status);
    }
    return next_entry::kept;
}

// With root "/data", folder "a" and name "b.txt", relative_path is "a/b.txt" and full_path
// "/data/a/b.txt". Without read_listed_status, full_path stays empty and a file's listed stays
// unread.
entry local_directory::make_entry(const listing_context& context, const listed_name& found) const {
    entry made;
    made.is_folder = found.is_folder;
    made.name = found.name;
    made.relative_path = platform::join_path(context.folder, found.name);
    if (read_listed_status)
        made.full_path = platform::join_path(context.root, made.relative_path);
    made.listed = found.listed;
    return made;
}

local_directory::listing_context local_directory::below(const listing_context& context,
                                                        const std::string& name) {
    return {context.root, platform::join_path(context.folder, name), true};
}

void local_directory::end_level(folder_tree& level, bool failed, const std::string& line) {
    if (!line.empty())
        platform::console::write(platform::console::stream::output, line);
    if (failed)
        level.enumeration_failed = true;
}

bool local_directory::exists(const std::string& relative) const {
    platform::file_status status;
    // The local variable hides the method of the same name, hence this->.
    return this->status(relative, status) == 0;
}

bool local_directory::is_directory(const std::string& relative) const {
    platform::file_status status;
    return this->status(relative, status) == 0 && status.kind == platform::entry_kind::folder;
}

void local_directory::rename(const std::pair<std::string, std::string>& relative_paths) {
    if (!base_)
        return;
    // Both paths lose their read-only bit, the second one too because an entry may already be
    // there. The results are dropped, so a caller who must know the outcome has to look again.
    files_.clear_read_only(*base_, relative_paths.first);
    files_.clear_read_only(*base_, relative_paths.second);
    files_.rename(*base_, relative_paths.first, relative_paths.second);
}

// Sets whole seconds with the nanoseconds at 0, whereas copy_file carries over the source's full
// last-write time.
void local_directory::set_time(const std::string& full, std::int64_t seconds) {
    std::string relative;
    if (base_ && below_base(full, relative))
        files_.set_time(*base_, relative, {seconds, 0});
}

// raw_status is enough here, since as_read gives zero values to anything but a file. A path
// outside the base reads like a missing one.
entry::status_read local_directory::read_entry(const std::string& full) const {
    std::string relative;
    platform::file_status status;
    return as_read(below_base(full, relative) ? raw_status(relative, status) : ENOENT, status);
}

std::int64_t local_directory::get_time(const std::string& full) const {
    return read_entry(full).time;
}

std::int64_t local_directory::get_size(const std::string& full) const {
    return read_entry(full).size;
}

error_code local_directory::remove(const std::string& full, const file_version& listed) {
    std::string relative;
    if (!below_base(full, relative))
        return EXDEV;
    platform::file_status status;
    const int found = raw_status(relative, status);
    // A file that is no longer the one listed holds what the plan was not made from.
    if (listed.known() && (found != 0 || !is_version(status, listed)))
        return target_changed_error;
    if (found != 0)
        return found == ENOENT ? 0 : static_cast<error_code>(found);
    files_.clear_read_only(*base_, relative);
    const int code = status.kind == platform::entry_kind::folder ? files_.remove_folder(*base_, relative)
                                                                 : files_.remove_file(*base_, relative);
    return static_cast<error_code>(code);
}

void local_directory::remove_relative(const std::string& relative) {
    remove(full_path(relative), {});
}

// Outside the base the folder is created by its full path and needs no base_; below it, nothing
// happens without base_.
void local_directory::create_directory(const std::string& full) {
    std::string relative;
    if (!below_base(full, relative))
        files_.create_folder(full);
    else if (base_)
        files_.create_folder(*base_, relative);
}

// The plain creation is tried first, and the upper levels are built only when it fails. For "a/b"
// without "a", the first try fails, create_path makes "a" and "a/b", and the second try then
// answers EEXIST, which counts as success because a folder is there. A file or a link at that path
// keeps EEXIST as the answer.
error_code local_directory::create_relative(const std::string& relative) {
    if (!base_)
        return static_cast<error_code>(base_error_);
    int error = files_.create_folder(*base_, relative);
    if (error != 0) {
        create_path(full_path(relative));
        error = files_.create_folder(*base_, relative);
    }
    if (error == EEXIST && is_directory(relative))
        return 0;
    return static_cast<error_code>(error);
}

// For "a/b/c" below the base this creates "a", "a/b" and then the whole path. The results are
// ignored because a level may exist already, so create_relative tries once more to learn the
// outcome.
void local_directory::create_path(const std::string& full) {
    std::string relative;
    if (!below_base(full, relative)) {
        create_levels(full);
        return;
    }
    if (!base_)
        return;
    for (std::size_t slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', slash + 1)) {
        files_.create_folder(*base_, relative.substr(0, slash));
    }
    files_.create_folder(*base_, relative);
}

// Levels of a path outside any base: the base folders themselves and the backup roots.
void local_directory::create_levels(const std::string& full) {
    // The search starts at 1 to pass the leading slash: "/mnt/x/y" creates "/mnt", then "/mnt/x",
    // then the full path.
    for (std::size_t slash = full.find('/', 1); slash != std::string::npos;
         slash = full.find('/', slash + 1)) {
        files_.create_folder(full.substr(0, slash));
    }
    files_.create_folder(full);
}

void local_directory::remove_tree(const std::string& full) {
    std::string relative;
    // Unlike create_path, which also works outside the base, a removal there is refused.
    if (!below_base(full, relative)) {
        platform::console::write(platform::console::stream::output,
                                 "Invalid file handle. Error is: " + files_.message(EXDEV) + "\n");
        return;
    }
    remove_folder_tree(relative);
}

// Removes from the bottom up: the content of each folder first, then the folder itself. The
// filters and the temporary names are not consulted, so excluded entries go as well. The result of
// a single removal is dropped and the loop goes on with the next name.
void local_directory::remove_folder_tree(const std::string& relative) {
    std::unique_ptr<platform::folder_listing> listing;
    int error = base_ ? files_.open_folder(*base_, relative, listing) : base_error_;
    if (error != 0) {
        platform::console::write(platform::console::stream::output,
                                 "Invalid file handle. Error is: " + files_.message(error) + "\n");
    } else {
        for (;;) {
            std::string name;
            platform::entry_kind kind;
            error = listing->next(name, kind);
            if (error != 0) {
                platform::console::write(platform::console::stream::output,
                                         "Dir List Error: " + files_.message(error) + "\n");
                break;
            }
            if (name.empty())
                break;
            // Links are removed themselves, never followed.
            if (kind == platform::entry_kind::folder) {
                remove_folder_tree(platform::join_path(relative, name));
            } else {
                files_.remove_file(*base_, platform::join_path(relative, name));
            }
        }
        // Closes this level's listing before its folder is removed. The removal is tried even when
        // the listing broke off.
        listing.reset();
    }
    if (base_)
        files_.remove_folder(*base_, relative);
}

std::string local_directory::full_path(const std::string& relative) const {
    return platform::join_path(connected.path, relative);
}

std::string local_directory::leaf(const std::string& path) const {
    return platform::leaf_of(path);
}

copy_job local_directory::prepare_copy(const directory& source, const std::string& relative, copy_mode mode,
                                       const file_version& listed) const {
    copy_job job;
    job.listed = listed;
    const auto* local = dynamic_cast<const local_directory*>(&source);
    if (local == nullptr)
        return job;
    if (!local->base_) {
        job.refused = static_cast<error_code>(local->base_error_);
        return job;
    }
    if (!base_) {
        job.refused = static_cast<error_code>(base_error_);
        return job;
    }
    // The snapshot holds the source's base at its own path; below it, links are refused as in the live tree.
    if (shadow_.active()) {
        if (const int error = files_.open_base(shadow_.shadow_path(local->connected.path), job.snapshot)) {
            job.refused = static_cast<error_code>(error);
            return job;
        }
    }
    job.files = &files_;
    job.source_base = local->base_.get();
    job.target_base = base_.get();
    job.relative = relative;
    job.mode = mode;
    return job;
}

void local_directory::start_copy(copy_queue& queue, const directory& source, const std::string& relative,
                                 copy_mode mode, const file_version& listed) {
    queue.start(prepare_copy(source, relative, mode, listed));
}

void local_directory::copy_from(const directory& source, const std::string& relative) {
    prepare_copy(source, relative, copy_mode::new_entry, {}).run();
}

void local_directory::replace_from(const directory& source, const std::string& relative,
                                   const file_version& listed) {
    prepare_copy(source, relative, copy_mode::replacement, listed).run();
}

// For "a/b.txt" the folder "a" is created first; a name without a slash lies directly in the base
// and needs no folder. A failed creation is not reported here. As copy_from uses new_entry, a
// backup that already exists is refused with EEXIST and left as it is.
void local_directory::backup_from(const directory& source, const std::string& relative) {
    if (relative.find('/') != std::string::npos)
        create_path(full_path(platform::parent_of(relative)));
    copy_from(source, relative);
}

}  // namespace bv::sync::filesystem
