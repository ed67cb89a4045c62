// A temporary folder for file tests, removed with everything in it when the test ends, and small
// helpers to make and read its entries with plain calls.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.hpp"

namespace bv::testing {

class folder_fixture : public ::testing::Test {
  protected:
    std::string path(const std::string& relative) const { return root + "/" + relative; }

    void write(const std::string& relative, const std::string& content) const {
        std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
        std::ofstream(path(relative), std::ios::binary) << content;
    }
    std::string read(const std::string& relative) const {
        std::ifstream in(path(relative), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void folder(const std::string& relative) const { std::filesystem::create_directories(path(relative)); }
    bool present(const std::string& relative) const {
        return std::filesystem::symlink_status(path(relative)).type() !=
               std::filesystem::file_type::not_found;
    }
    void set_read_only(const std::string& relative) const { ::chmod(path(relative).c_str(), 0444); }
    bool read_only(const std::string& relative) const {
        struct stat info;
        return ::lstat(path(relative).c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
    }
    // Every entry name of a folder, sorted, hidden ones included.
    std::vector<std::string> names(const std::string& relative = "") const {
        std::vector<std::string> result;
        for (const auto& e : std::filesystem::directory_iterator(relative.empty() ? root : path(relative))) {
            result.push_back(e.path().filename().string());
        }
        std::sort(result.begin(), result.end());
        return result;
    }

    temp_folder temp{"zarn-files-"};
    std::string root = temp.path().string();
};

}  // namespace bv::testing
