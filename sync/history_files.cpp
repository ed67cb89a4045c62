#include "sync/history_files.hpp"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <set>

#include "core/application.hpp"
#include "core/exception.hpp"
#include "platform/file_lock.hpp"
#include "sync/data_store.hpp"
#include "sync/history.hpp"

namespace bv::sync {

namespace {

using hex_pair = std::pair<std::string, std::string>;  // own checksum, other checksum

constexpr std::size_t hex_digits = 10;

bool is_hex(const std::string& text, std::size_t from) {
    for (std::size_t i = from; i < from + hex_digits; ++i)
        if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f')))
            return false;
    return true;
}

// The checksum texts of the history files of that name: exactly <name>.<10 hex>.<10 hex> and the
// extension, so that no other project's files (whose names may start with this one) are taken.
std::vector<hex_pair> stored_histories(const core::application::history_store& store,
                                       const std::string& name) {
    const std::string prefix = name + ".";
    const std::size_t length = prefix.size() + 2 * hex_digits + 1 + store.extension().size();
    std::vector<hex_pair> found;
    for (boost::filesystem::directory_iterator item(store.folder()), end; item != end; ++item) {
        const std::string file = item->path().filename().string();
        if (file.size() != length || file.compare(0, prefix.size(), prefix) != 0 ||
            !is_hex(file, prefix.size()) || file[prefix.size() + hex_digits] != '.' ||
            !is_hex(file, prefix.size() + hex_digits + 1) ||
            file.compare(length - store.extension().size(), std::string::npos, store.extension()) != 0 ||
            boost::filesystem::is_directory(item->status()))
            continue;
        found.emplace_back(file.substr(prefix.size(), hex_digits),
                           file.substr(prefix.size() + hex_digits + 1, hex_digits));
    }
    std::sort(found.begin(), found.end());
    return found;
}

// (left, right) checksum texts of the record's folder pairs.
std::set<hex_pair> own_pairs(const project::version_1_1::object& record) {
    std::set<hex_pair> pairs;
    for (const auto& [l, r] : folder_pairs(record))
        if (static_cast<std::size_t>(l) < record.left_folders.size() &&
            static_cast<std::size_t>(r) < record.right_folders.size())
            pairs.emplace(history_hex(history_checksum(record.left_folders[static_cast<std::size_t>(l)])),
                          history_hex(history_checksum(record.right_folders[static_cast<std::size_t>(r)])));
    return pairs;
}

bool is_own(const std::set<hex_pair>& pairs, const hex_pair& file) {
    return pairs.count(file) != 0 || pairs.count({file.second, file.first}) != 0;
}

std::string record_name(const std::string& name, const hex_pair& checksums) {
    return name + "." + checksums.first + "." + checksums.second;
}

using held_locks = std::vector<std::unique_ptr<platform::file_lock>>;

// The lock of the pair whose left set is that record; a lock file that is missing and not to be
// created holds nothing.
void hold(held_locks& locks, const std::string& left_record, bool create) {
    const std::string path =
        core::application::pair_lock_store(core::application::profile()).path(left_record);
    auto lock = std::make_unique<platform::file_lock>(path, create);
    if (lock->error() == ENOENT && !create)
        return;
    if (lock->error() != 0)
        throw core::run_refused("The lock file '" + path +
                                "' cannot be locked: " + std::strerror(lock->error()));
    locks.push_back(std::move(lock));
}

// The locks of the pair of one history file. A pair of the record takes its own lock; the side of
// another pair's file is not known, so the lock of either orientation that a run once made is taken.
held_locks lock_history_pair(const std::string& name, const hex_pair& file, const std::set<hex_pair>& pairs) {
    held_locks locks;
    const hex_pair reverse{file.second, file.first};
    if (pairs.count(file))
        hold(locks, record_name(name, file), true);
    else if (pairs.count(reverse))
        hold(locks, record_name(name, reverse), true);
    else
        for (const hex_pair& side : std::set<hex_pair>{file, reverse})
            hold(locks, record_name(name, side), false);
    return locks;
}

}  // namespace

std::vector<std::pair<int, int>> folder_pairs(const project::version_1_1::object& record) {
    std::vector<std::pair<int, int>> pairs;
    switch (record.folder_mode) {
        case project::first_with_each:
            for (std::size_t r = 0; r < record.right_folders.size(); ++r)
                pairs.emplace_back(0, static_cast<int>(r));
            break;
        case project::each_with_first:
            for (std::size_t l = 0; l < record.left_folders.size(); ++l)
                pairs.emplace_back(static_cast<int>(l), 0);
            break;
        default:
            pairs.emplace_back(0, 0);
            break;
    }
    return pairs;
}

std::unique_ptr<platform::file_lock> lock_folder_pair(const std::string& left_history_name,
                                                      const std::string& pair_text,
                                                      const std::function<void()>& waiting) {
    std::string error;
    try {
        const std::string path =
            core::application::pair_lock_store(core::application::profile()).path(left_history_name);
        auto lock = std::make_unique<platform::file_lock>(path, true, waiting);
        if (lock->error() == 0)
            return lock;
        error = "'" + path + "': " + std::strerror(lock->error());
    } catch (...) {
        error = core::failure_text(std::current_exception());
    }
    throw core::run_refused("The folder pair " + pair_text +
                            " cannot be locked for its synchronisation: " + error);
}

void remove_histories(const std::string& name, const project::version_1_1::object& record,
                      bool keep_own_pairs) {
    const core::application::history_store store(core::application::profile());
    const std::set<hex_pair> pairs = own_pairs(record);
    // Both sets of a pair go under one hold of its lock.
    std::map<hex_pair, std::vector<hex_pair>> by_pair;
    for (const hex_pair& file : stored_histories(store, name))
        if (!(keep_own_pairs && is_own(pairs, file)))
            by_pair[std::minmax(file.first, file.second)].push_back(file);
    for (const auto& [pair, files] : by_pair) {
        const held_locks locks = lock_history_pair(name, files.front(), pairs);
        for (const hex_pair& file : files)
            if (const std::string error = store.discard(record_name(name, file)); !error.empty())
                throw core::run_refused("The history file '" + store.path(record_name(name, file)) +
                                        "' cannot be removed: " + error);
    }
}

void move_histories(const std::string& old_name, const project::version_1_1::object& record) {
    const core::application::history_store store(core::application::profile());
    const std::set<hex_pair> pairs = own_pairs(record);
    const std::vector<hex_pair> stored = stored_histories(store, old_name);
    std::vector<std::pair<std::string, std::string>> moved;  // from, to
    const auto move_back = [&moved] {
        for (auto done = moved.rbegin(); done != moved.rend(); ++done)
            std::rename(done->second.c_str(), done->first.c_str());
    };
    try {
        for (const hex_pair& pair : pairs) {
            const hex_pair reverse{pair.second, pair.first};
            held_locks locks;
            for (const hex_pair& file : std::set<hex_pair>{pair, reverse}) {
                if (!std::binary_search(stored.begin(), stored.end(), file))
                    continue;
                if (locks.empty()) {
                    hold(locks, record_name(old_name, pair), true);
                    hold(locks, record_name(record.name, pair), true);
                }
                const std::string from = store.path(record_name(old_name, file));
                const std::string to = store.path(record_name(record.name, file));
                if (std::rename(from.c_str(), to.c_str()) != 0)
                    throw core::run_refused("The history file '" + from + "' cannot be moved to '" + to +
                                            "': " + std::strerror(errno));
                moved.emplace_back(from, to);
            }
        }
    } catch (...) {
        move_back();
        throw;
    }
}

}  // namespace bv::sync
