// The template store's save of a whole list of templates, each put in place by a rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "core/exception.hpp"
#include "platform/replace_file.hpp"
#include "platform/temporary_names.hpp"
#include "sync/data_store.hpp"

namespace bv::core::application {

namespace {

std::string error_text(int code) {
    return std::strerror(code != 0 ? code : EIO);
}

// Writes the record whole under a fresh hidden name of the folder; answers that name, or "" with the
// failure's text.
std::string write_hidden(const std::string& folder, const sync::template_::version_1_1::object& record,
                         std::string& error) {
    std::string hidden;
    const int fd = platform::create_temporary_file(AT_FDCWD, folder, platform::temporary_kind::save, hidden);
    if (fd < 0) {
        error = error_text(errno);
        return {};
    }
    ::close(fd);
    try {
        const file_outcome written = write_record(hidden, record);
        if (written.whole())
            return hidden;
        error = written.error;
    } catch (...) {
        error = failure_text(std::current_exception());
    }
    ::unlink(hidden.c_str());
    return {};
}

bool is_folder(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace

templates_outcome template_store::replace_all(const std::vector<template_change>& changes) const {
    templates_outcome outcome;
    outcome.placed.assign(changes.size(), false);
    const std::string where = folder();
    std::vector<std::string> files(changes.size());
    std::vector<std::string> hidden(changes.size());
    const auto drop_hidden = [&hidden] {
        for (std::string& each : hidden)
            if (!each.empty()) {
                ::unlink(each.c_str());
                each.clear();
            }
    };

    for (std::size_t i = 0; i < changes.size() && !outcome.failed; ++i) {
        try {
            files[i] = path(changes[i].record.name);
        } catch (...) {
            outcome.error = failure_text(std::current_exception());
            outcome.failed = i;
            break;
        }
        // No rename replaces a folder.
        if (is_folder(files[i]))
            outcome.error = error_text(EISDIR);
        else
            hidden[i] = write_hidden(where, changes[i].record, outcome.error);
        if (hidden[i].empty())
            outcome.failed = i;
    }
    if (outcome.failed) {
        drop_hidden();
        return outcome;
    }

    // A new name may be one the file system refuses; a rename over a file that stands there is
    // done only once those have been taken, so that a refused one leaves every file as it was.
    std::vector<std::size_t> order;
    for (const bool replacing : {false, true})
        for (std::size_t i = 0; i < changes.size(); ++i)
            if (exists(files[i]) == replacing)
                order.push_back(i);
    for (const std::size_t i : order) {
        if (::rename(hidden[i].c_str(), files[i].c_str()) != 0) {
            outcome.error = error_text(errno);
            outcome.failed = i;
            break;
        }
        hidden[i].clear();
        outcome.placed[i] = true;
    }
    drop_hidden();
    platform::sync_folder(where);

    std::set<std::string> kept;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (outcome.placed[i])
            kept.insert(changes[i].record.name);
        else if (changes[i].old_name)
            kept.insert(*changes[i].old_name);
    }
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (!outcome.placed[i] || !changes[i].old_name || !kept.insert(*changes[i].old_name).second)
            continue;
        std::string error;
        try {
            error = discard(*changes[i].old_name);
        } catch (...) {
            error = failure_text(std::current_exception());
        }
        if (!error.empty())
            outcome.not_removed.emplace_back(*changes[i].old_name, error);
    }
    return outcome;
}

}  // namespace bv::core::application
