#include "sync/data_store.hpp"

#include <boost/filesystem.hpp>

#include <fstream>
#include <initializer_list>
#include <sstream>

#include "core/exception.hpp"
#include "core/log_channel.hpp"
#include "core/system.hpp"
#include "platform/replace_file.hpp"

namespace bv::core::application {
namespace {

namespace fs = boost::filesystem;

void report_archive_error(const boost::archive::archive_exception& error) {
    bv::core::err << bv::sync::archive_error_text(error) + "\n";
}

void report_unreadable(const std::string& file) {
    bv::core::err << "error reading project file: " + file + "\n";
}

// A name that would read or write outside the store's folder.
bool refused_name(const std::string& name) {
    return name == "." || name == ".." || name.find_first_of(std::string("/\0", 2)) != std::string::npos;
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

void read_record_file(const std::string& file, const std::function<void(std::istream&)>& read) {
    try {
        std::ifstream in(file, std::ios::in | std::ios::binary);
        if (!in.is_open())
            return;
        read(in);
    } catch (const boost::archive::archive_exception& error) {
        report_archive_error(error);
    } catch (...) {
        throw data_bad_object();
    }
}

void write_record_file(const std::string& file, const std::function<void(std::ostream&)>& write) {
    try {
        std::ostringstream bytes(std::ios::out | std::ios::binary);
        write(bytes);
        if (platform::replace_file(file, bytes.view()) == platform::replace_result::write_failed) {
            bv::core::err << "stream error\n";
        }
    } catch (const boost::archive::archive_exception& error) {
        // The earlier file stays as it was: only a whole archive replaces it.
        report_archive_error(error);
    } catch (...) {
        throw data_bad_object();
    }
}

data_store::data_store(std::string owner, std::string category, std::string extension)
    : owner_(std::move(owner)), category_(std::move(category)), extension_(std::move(extension)) {}

std::string data_store::folder() const {
    std::string folder = bv::core::home_path();
    for (const std::string& level : {std::string(".brevan.zarn.2.0"), owner_, category_}) {
        folder += "/" + level;
        if (!fs::exists(folder))
            fs::create_directory(folder);
    }
    return folder;
}

std::string data_store::path(const std::string& name) const {
    if (refused_name(name))
        throw data_bad_object();
    return folder() + "/" + name + extension_;
}

void data_store::load_item(const std::string& name, const std::function<void(std::istream&)>& read) const {
    try {
        read_record_file(path(name), read);
    } catch (const data_bad_object&) {
        report_unreadable(name + extension_);
    }
}

void data_store::for_each_file(const std::function<void(const std::string&)>& load) const {
    for (fs::directory_iterator entry(folder()), end; entry != end; ++entry) {
        if (fs::is_directory(entry->status()))
            continue;
        const std::string file = entry->path().string();
        if (!ends_with(file, extension_))
            continue;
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

void data_store::erase(const std::string& name) const {
    try {
        fs::remove(path(name));
    } catch (const fs::filesystem_error&) {
        throw data_bad_io();
    }
}

}  // namespace bv::core::application
