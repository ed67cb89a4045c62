#include "sync/filesystem/local_directory.hpp"

#include <cerrno>

#include "platform/console.hpp"
#include "sync/filesystem/copy.hpp"
#include "sync/filesystem/paths.hpp"

namespace bv::sync::filesystem {
namespace {

// The zero file time (1601-01-01) in Unix seconds: what a folder or a missing path reads as.
constexpr std::int64_t zero_file_time = -11644473600;

// The directory layer's own traces go straight to the standard output, not to the log channels.
void trace(const std::string& text) {
    platform::console::write(platform::console::stream::output, text.data(), text.size());
}

}  // namespace

local_directory::local_directory(platform::files& files, vss& shadow) : files_(files), shadow_(shadow) {}

void local_directory::connect(const connection& target) {
    platform::file_status status;
    int error = files_.status(target.path, status, true);
    if (error != 0) {
        trace("Connect Error: " + files_.message(error) + "\n");
        if (error != ENOENT) {
            // The listing that follows reports this failure and marks its level.
            connected = target;
            return;
        }
        if (!missing_folder_query || !missing_folder_query(target.path))
            throw bad_connection(path_does_not_exist);
        create_path(target.path);
        if (files_.status(target.path, status, true) != 0)
            throw bad_connection(error_creating_path);
    }
    // A base that exists but cannot be listed would look empty, and an empty side makes the other
    // side's entries look new or deleted.
    std::unique_ptr<platform::folder_listing> listing;
    error = files_.open_folder(target.path, listing, true);
    if (error != 0) {
        trace("Connect Error: " + files_.message(error) + "\n");
        throw bad_connection(path_cannot_be_read);
    }
    connected = target;
}

void local_directory::disconnect() {}

void local_directory::list(folder_tree& out) {
    list_folder({connected.path, connected.path, false}, out);
}

void local_directory::list_recursive(folder_tree& out) {
    list_folder({connected.path, connected.path, true}, out);
}

void local_directory::list_subtree(const std::string& relative, folder_tree& out) {
    list_folder({connected.path, full_path(relative), true}, out);
}

int local_directory::status(const std::string& relative, platform::file_status& out) const {
    return files_.status(full_path(relative), out);
}

void local_directory::list_folder(const listing_context& context, folder_tree& level) {
    std::unique_ptr<platform::folder_listing> listing;
    int error = files_.open_folder(context.folder, listing, context.folder == context.root);
    if (error != 0) {
        trace("Error: " + files_.message(error) + "Path is: " + context.folder + "\n");
        level.enumeration_failed = true;
        return;
    }
    for (;;) {
        std::string name;
        platform::entry_kind kind;
        error = listing->next(name, kind);
        if (error != 0) {
            // Ends the listing like its normal end, but what was not read must not count as absent.
            level.enumeration_failed = true;
            return;
        }
        if (name.empty())
            return;
        if (kind != platform::entry_kind::other) {
            entry found;
            found.is_folder = kind == platform::entry_kind::folder;
            found.full_path = join_path(context.folder, name);
            found.name = name;
            found.relative_path = relative_path_of(found.full_path, context.root);
            if (!found.is_folder) {
                if (file_passes(name)) {
                    if (file_found)
                        file_found();
                    level.append(found);
                }
            } else if (folder_passes(name)) {
                if (folder_found)
                    folder_found();
                const auto node = level.append(found);
                if (context.recursive)
                    list_folder({context.root, found.full_path, true}, node->children);
            }
        }
        if (aborted())
            return;
    }
}

bool local_directory::exists(const std::string& relative) const {
    platform::file_status status;
    return files_.status(full_path(relative), status) == 0;
}

bool local_directory::is_directory(const std::string& relative) const {
    platform::file_status status;
    return files_.status(full_path(relative), status) == 0 && status.kind == platform::entry_kind::folder;
}

void local_directory::rename(const std::pair<std::string, std::string>& relative_paths) {
    const std::string from = full_path(relative_paths.first);
    const std::string to = full_path(relative_paths.second);
    files_.clear_read_only(from);
    files_.clear_read_only(to);
    files_.rename(from, to);
}

void local_directory::set_time(const std::string& full, std::int64_t seconds) {
    files_.set_time(full, {seconds, 0});
}

std::int64_t local_directory::get_time(const std::string& full) const {
    platform::file_status status;
    if (files_.status(full, status) != 0 || status.kind != platform::entry_kind::file)
        return zero_file_time;
    return status.modified.seconds;
}

std::int64_t local_directory::get_size(const std::string& full) const {
    platform::file_status status;
    if (files_.status(full, status) != 0 || status.kind != platform::entry_kind::file)
        return 0;
    return status.size;
}

error_code local_directory::remove(const std::string& full) {
    platform::file_status status;
    if (const int code = files_.status(full, status); code != 0)
        return code == ENOENT ? 0 : static_cast<error_code>(code);
    files_.clear_read_only(full);
    const int code =
        status.kind == platform::entry_kind::folder ? files_.remove_folder(full) : files_.remove_file(full);
    return static_cast<error_code>(code);
}

void local_directory::remove_relative(const std::string& relative) {
    remove(full_path(relative));
}

void local_directory::create_directory(const std::string& full) {
    files_.create_folder(full);
}

error_code local_directory::create_relative(const std::string& relative) {
    const std::string full = full_path(relative);
    int error = files_.create_folder(full);
    if (error != 0) {
        create_path(full);
        error = files_.create_folder(full);
    }
    if (error == EEXIST && is_directory(relative))
        return 0;
    return static_cast<error_code>(error);
}

void local_directory::create_path(const std::string& full) {
    for (std::size_t slash = full.find('/', 1); slash != std::string::npos;
         slash = full.find('/', slash + 1)) {
        files_.create_folder(full.substr(0, slash));
    }
    files_.create_folder(full);
}

void local_directory::remove_tree(const std::string& full) {
    remove_folder_tree(full);
}

void local_directory::remove_folder_tree(const std::string& folder) {
    std::unique_ptr<platform::folder_listing> listing;
    int error = files_.open_folder(folder, listing);
    if (error != 0) {
        trace("Invalid file handle. Error is: " + files_.message(error) + "\n");
    } else {
        for (;;) {
            std::string name;
            platform::entry_kind kind;
            error = listing->next(name, kind);
            if (error != 0) {
                trace("Dir List Error: " + files_.message(error) + "\n");
                break;
            }
            if (name.empty())
                break;
            // Links are removed themselves, never followed.
            if (kind == platform::entry_kind::folder) {
                remove_folder_tree(join_path(folder, name));
            } else {
                files_.remove_file(join_path(folder, name));
            }
        }
        listing.reset();
    }
    files_.remove_folder(folder);
}

std::string local_directory::full_path(const std::string& relative) const {
    return join_path(connected.path, relative);
}

std::string local_directory::leaf(const std::string& path) const {
    return leaf_of(path);
}

void local_directory::copy_from(const directory& source, const std::string& relative) {
    const auto* local = dynamic_cast<const local_directory*>(&source);
    if (local == nullptr)
        return;
    copy_file(files_, shadow_, local->full_path(relative), full_path(relative));
}

void local_directory::backup_from(const directory& source, const std::string& relative) {
    const auto slash = relative.find_last_of('/');
    if (slash != std::string::npos)
        create_path(full_path(relative.substr(0, slash)));
    copy_from(source, relative);
}

}  // namespace bv::sync::filesystem
