#include "sync/data_store.hpp"

#include <boost/filesystem.hpp>

#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>

#include "core/exception.hpp"
#include "core/log_channel.hpp"
#include "core/system.hpp"
#include "platform/replace_file.hpp"

namespace bv::core::application {
namespace {

namespace fs = boost::filesystem;

std::string report_archive_error(const boost::archive::archive_exception& error) {
    const std::string text = bv::sync::archive_error_text(error);
    bv::core::err << text + "\n";
    return text;
}

// The system's text of the error that the last call left, or the fallback when it left none.
std::string system_text(int code, const char* fallback) {
    return code != 0 ? std::strerror(code) : fallback;
}

void report_unreadable(const std::string& file) {
    bv::core::err << "error reading project file: " + file + "\n";
}

// A name that would read or write outside the store's folder.
bool refused_name(const std::string& name) {
    // The length 2 keeps the NUL in the searched set; without it the string would end after the
    // slash.
    return name == "." || name == ".." || name.find_first_of(std::string("/\0", 2)) != std::string::npos;
}

// The last read of a file fails for want of a full chunk but still delivers bytes, which the
// gcount test keeps: 100000 bytes come as 65536 and 34464, and the next round gets 0 and stops.
// Reaching the end without a bad stream tells a complete read from a broken one.
bool read_whole(std::istream& in, std::string& out) {
    char chunk[64 * 1024];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
        out.append(chunk, static_cast<std::size_t>(in.gcount()));
    return in.eof() && !in.bad();
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool opens_for_reading(const std::string& file) {
    boost::system::error_code ignored;
    return !fs::is_directory(file, ignored) && std::ifstream(file, std::ios::binary).is_open();
}

file_outcome read_record_file(const std::string& file, const std::function<void(std::istream&)>& read) {
    try {
        std::ifstream in(file, std::ios::in | std::ios::binary);
        // A file that does not open gives found = false with an empty error, so whole() still
        // holds and note_read marks such a record as read whole.
        if (!in.is_open())
            return {false, {}};
        // Read whole first: the archive asks its stream where it stands before every text, which a file
        // stream answers with a system call. A file that cannot be read whole is read as a stream.
        std::string bytes;
        if (read_whole(in, bytes)) {
            std::istringstream whole(std::move(bytes), std::ios::in | std::ios::binary);
            read(whole);
        } else {
            // The failed attempt left error flags set and the position moved on; both must be
            // reset for the archive to find its header.
            in.clear();
            in.seekg(0);
            read(in);
        }
        return {};
    } catch (const boost::archive::archive_exception& error) {
        return {true, report_archive_error(error)};
    } catch (...) {
        throw data_bad_object();
    }
}

file_outcome write_record_file(const std::string& file, const std::function<void(std::ostream&)>& write) {
    try {
        std::ostringstream bytes(std::ios::out | std::ios::binary);
        write(bytes);
        // errno is cleared before the call and copied right after it, as later calls may change
        // it. A code of 0 then means that no cause was left, and the fallback text is used.
        errno = 0;
        const platform::replace_result result = platform::replace_file(file, bytes.view());
        const int code = errno;
        switch (result) {
            case platform::replace_result::replaced:
                return {};
            case platform::replace_result::not_created:
                return {true, system_text(code, "the file cannot be created")};
            case platform::replace_result::write_failed:
                bv::core::err << "stream error\n";
                return {true, system_text(code, "stream error")};
        }
        return {true, "stream error"};
    } catch (const boost::archive::archive_exception& error) {
        // The earlier file stays as it was: only a whole archive replaces it.
        return {true, report_archive_error(error)};
    } catch (...) {
        throw data_bad_object();
    }
}

data_store::data_store(std::string owner, std::string category, std::string extension)
    : owner_(std::move(owner)), category_(std::move(category)), extension_(std::move(extension)) {}

std::string data_store::folder() const {
    const std::string folder = bv::core::data_folder({owner_, category_});
    // Parents come first because create_directory makes one level only: the data folder, then the
    // owner's, then the category's.
    for (const std::string& level : {bv::core::data_folder(), bv::core::data_folder({owner_}), folder})
        if (!fs::exists(level))
            fs::create_directory(level);
    return folder;
}

std::string data_store::path(const std::string& name) const {
    if (refused_name(name))
        throw data_bad_object();
    return folder() + "/" + name + extension_;
}

file_outcome data_store::load_item(const std::string& name,
                                   const std::function<void(std::istream&)>& read) const {
    try {
        // path is called inside the try so that a refused name is reported like a failed read.
        return read_record_file(path(name), read);
    } catch (const data_bad_object& failure) {
        report_unreadable(name + extension_);
        return {true, failure.message()};
    }
}

void data_store::for_each_file(const std::function<void(const std::string&)>& load) const {
    for (fs::directory_iterator entry(folder()), end; entry != end; ++entry) {
        if (fs::is_directory(entry->status()))
            continue;
        const std::string file = entry->path().string();
        if (!ends_with(file, extension_))
            continue;
        // Catching inside the loop drops this one file and lets the listing go on.
        try {
            load(file);
        } catch (const data_bad_object&) {
            report_unreadable(file);
        }
    }
}

void data_store::remove(const std::string& name) const {
    fs::remove(path(name));
}

std::string data_store::discard(const std::string& name) const {
    const std::string file = path(name);
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
        return std::strerror(errno);
    const int code = platform::sync_folder(folder());
    return code == 0 ? std::string() : std::strerror(code);
}

// Only filesystem_error is translated, including one from creating the folders inside path;
// data_bad_object for a refused name passes through unchanged.
void data_store::erase(const std::string& name) const {
    try {
        fs::remove(path(name));
    } catch (const fs::filesystem_error&) {
        throw data_bad_io();
    }
}

}  // namespace bv::core::application
