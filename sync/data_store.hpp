// The per-user data store: loads, saves and removes records of any serializable type by name in
// <home>/.brevan.zarn.2.0/<owner>/<category>/<name><extension>. Holds no file and no cache; made on
// the stack of any thread. Two writers of one record at the same moment are not guarded against.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "sync/archive.hpp"
#include "sync/template.hpp"

namespace bv::core::application {

// What a read or a write of one record file came to: whether the file was there (a read of a missing
// file changes nothing), and the text of the failure that kept the record from being read or written
// whole ("" when it was).
struct file_outcome {
    bool found = true;
    std::string error;
    bool whole() const { return error.empty(); }
};

// Whether the file opens for reading. A folder opens on Linux but reads nothing, so it counts as a
// file that cannot be opened.
bool opens_for_reading(const std::string& file);

// The record reader: a missing file changes nothing; an archive error is written to the error
// channel and leaves the record as far as it was read; any other failure throws data_bad_object.
file_outcome read_record_file(const std::string& file, const std::function<void(std::istream&)>& read);
// The record writer: the archive is written beside the file and replaces it only when it is whole.
// A file that cannot be created is left alone without a message; an archive or write error goes to
// the error channel; any other failure throws data_bad_object. Every failure is in the outcome.
file_outcome write_record_file(const std::string& file, const std::function<void(std::ostream&)>& write);

// Records that carry, in memory, the last-sync time that their file held when it was last read or
// written.
template <class T>
void note_file_time(const T& record) {
    if constexpr (requires { record.file_last_sync; })
        record.file_last_sync = record.last_sync;
}

// Records that carry, in memory, whether they were read whole (and their file's last-sync time).
template <class T>
void note_read(T& record, const file_outcome& outcome) {
    if constexpr (requires { record.read_whole; }) {
        record.read_whole = outcome.whole();
        record.read_error = outcome.error;
    }
    if (outcome.found)
        note_file_time(record);
}

template <class T>
file_outcome read_record(const std::string& file, T& record) {
    const file_outcome outcome =
        read_record_file(file, [&record](std::istream& is) { bv::sync::read_archive(is, record); });
    note_read(record, outcome);
    return outcome;
}

template <class T>
file_outcome write_record(const std::string& file, const T& record) {
    const file_outcome outcome =
        write_record_file(file, [&record](std::ostream& os) { bv::sync::write_archive(os, record); });
    if (outcome.whole())
        note_file_time(record);
    return outcome;
}

class data_store {
  public:
    data_store(std::string owner, std::string category, std::string extension);

    // The store's folder, each missing level below the home folder created on the way (a level that
    // cannot be created throws boost::filesystem::filesystem_error).
    std::string folder() const;
    // folder() + "/" + name + extension. A name that holds '/' or NUL, or is "." or "..", would
    // leave the folder: it is refused with data_bad_object.
    std::string path(const std::string& name) const;

    // Loads one record into the caller's record (which keeps what the file does not reach). A reader
    // failure other than an archive error, or a refused name, writes "error reading project file: "
    // and name + extension to the error channel, and is "bad object" in the outcome.
    template <class T>
    file_outcome load(const std::string& name, T& record) const {
        const file_outcome outcome =
            load_item(name, [&record](std::istream& is) { bv::sync::read_archive(is, record); });
        note_read(record, outcome);
        return outcome;
    }

    // Appends one default record per file of the folder that is not a folder and whose full path ends
    // with the extension, in listing order; a file the reader fails on ("error reading project file: "
    // and its full path) is left out.
    template <class List>
    void load_all(List& records) const {
        for_each_file([&records](const std::string& file) {
            typename List::value_type record{};
            read_record(file, record);
            records.push_back(std::move(record));
        });
    }

    // Replaces the item's file; data_bad_object passes to the caller.
    template <class T>
    file_outcome save(const std::string& name, const T& record) const {
        return write_record(path(name), record);
    }
    // As save, answering whether the item's file now holds the record: false when the new file could
    // not be created, written or put in place, and then nothing changed on disk.
    template <class T>
    bool save_checked(const std::string& name, const T& record) const {
        return save(name, record).whole();
    }

    // Deletes the item's file when it exists; a file that cannot be deleted throws
    // boost::filesystem::filesystem_error.
    void remove(const std::string& name) const;
    // As remove, with any file-system error turned into data_bad_io.
    void erase(const std::string& name) const;
    // Deletes the item's file when it exists and syncs the folder, so that the deletion outlasts a
    // power loss. Answers the system's text of the first failure, "" once the file is gone for good.
    std::string discard(const std::string& name) const;

    const std::string& owner() const { return owner_; }
    const std::string& category() const { return category_; }
    const std::string& extension() const { return extension_; }

  private:
    file_outcome load_item(const std::string& name, const std::function<void(std::istream&)>& read) const;
    void for_each_file(const std::function<void(const std::string&)>& load) const;

    std::string owner_;
    std::string category_;
    std::string extension_;
};

// The stores of the record kinds; the owner of the first four is the running profile.
class project_store : public data_store {
  public:
    explicit project_store(const std::string& profile) : data_store(profile, "projects", ".zarn.proj") {}
};

class preferences_store : public data_store {
  public:
    explicit preferences_store(const std::string& profile)
        : data_store(profile, "preferences", ".zarn.pref") {}
};

// One template that a save puts in place under its record's name; old_name names the file that
// the template had until then (none for a template with no file yet).
struct template_change {
    std::optional<std::string> old_name;
    bv::sync::template_::version_1_1::object record;
};

struct templates_outcome {
    // Per change, in order: whether the file of its name now holds its record.
    std::vector<bool> placed;
    // The change that could not be put in place, with the system's text of the failure; none when
    // every change was.
    std::optional<std::size_t> failed;
    std::string error;
    // Old names whose file could not be removed, each with the text of the failure.
    std::vector<std::pair<std::string, std::string>> not_removed;
};

class template_store : public data_store {
  public:
    explicit template_store(const std::string& profile)
        : data_store(profile, "templates", ".zarn.template") {}

    // Puts every record in place under its name and then removes the old files that no template has
    // any more. Every record is first written whole under a hidden name that no listing shows; only
    // when all are written are they renamed into place, those that take a new name before those
    // that replace a file, stopping at the first rename that fails; the folder is synced. A change
    // put in place keeps its file whatever follows; the old files of the changes put in place go
    // unless a change holds that name. When a write fails nothing is changed.
    templates_outcome replace_all(const std::vector<template_change>& changes) const;
};

class history_store : public data_store {
  public:
    explicit history_store(const std::string& profile) : data_store(profile, "projects", ".zarn.history") {}
};

// The lock files of the folder pairs, named as the pair's left history set is: the history and
// project stores never list them.
class pair_lock_store : public data_store {
  public:
    explicit pair_lock_store(const std::string& profile) : data_store(profile, "projects", ".zarn.lock") {}
};

class info_store : public data_store {
  public:
    info_store() : data_store("default", "global", ".nfo") {}
};

}  // namespace bv::core::application
