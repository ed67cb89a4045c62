// Helpers of the whole-program tests: folder trees with fixed bytes and times in a temporary folder,
// a project stored through the data store of the test's HOME, and a run of the built zarn with its
// standard output, standard error and exit status. Used by one test thread.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/application.hpp"
#include "sync/data_store.hpp"
#include "sync/project.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/temp_folder.hpp"

namespace bv::e2e {

namespace fs = std::filesystem;

// One entry of a tree as the tests compare it: a folder, or a file's bytes and whole-second time.
struct entry {
    bool folder = false;
    std::string bytes;
    std::int64_t time = 0;
    bool operator==(const entry&) const = default;
};
using tree = std::map<std::string, entry>;

inline std::ostream& operator<<(std::ostream& out, const entry& e) {
    return e.folder ? out << "<folder>" : out << '"' << e.bytes << "\"@" << e.time;
}

using testing::read_file;

inline void write_file(const fs::path& path, const std::string& bytes, std::int64_t time) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    const timespec times[2] = {{static_cast<time_t>(time), 0}, {static_cast<time_t>(time), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

inline tree read_tree(const fs::path& root) {
    tree found;
    if (!fs::exists(root))
        return found;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(item.path(), root).string();
        if (item.is_directory()) {
            found[relative] = {true, {}, 0};
        } else {
            struct stat info {};
            ::stat(item.path().c_str(), &info);
            found[relative] = {false, read_file(item.path()), static_cast<std::int64_t>(info.st_mtime)};
        }
    }
    return found;
}

inline void write_tree(const fs::path& root, const tree& content) {
    fs::create_directories(root);
    for (const auto& [relative, e] : content) {
        if (e.folder)
            fs::create_directories(root / relative);
        else
            write_file(root / relative, e.bytes, e.time);
    }
}

// Runs the built zarn with these arguments and the test's environment.
inline testing::program_result run_zarn(const std::vector<std::string>& arguments) {
    const char* binary = std::getenv("ZARN_BINARY");
    EXPECT_NE(binary, nullptr);
    if (!binary)
        return {};
    std::vector<std::string> argv{binary};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    testing::program_result result = testing::run_program(std::move(argv));
    EXPECT_TRUE(result.started);
    return result;
}

// A temporary work folder with a left and a right tree, and projects stored in the test's HOME.
class zarn_test : public ::testing::Test {
  protected:
    void SetUp() override {
        // Outside ctest the test would store its projects in the real data folder.
        ASSERT_NE(std::getenv("ZARN_BINARY"), nullptr) << "run through ctest (tests/run_isolated.sh)";
        left = root / "left";
        right = root / "right";
        fs::create_directories(root / "scratch");
    }
    // Stores a project of one folder pair and answers its file's path.
    std::string save_project(const std::string& name, int sync_type,
                             const std::vector<std::string>& left_folders,
                             const std::vector<std::string>& right_folders) {
        sync::project::version_1_1::object record;
        record.name = name;
        record.sync_type = sync_type;
        record.left_folders = left_folders;
        record.right_folders = right_folders;
        record.recursive = true;
        record.time_tolerance = 2;
        const core::application::project_store store(core::application::profile());
        store.save(name, record);
        return store.path(name);
    }
    std::string save_project(const std::string& name, int sync_type) {
        return save_project(name, sync_type, {left.string()}, {right.string()});
    }

    testing::program_result zarn(const std::vector<std::string>& arguments) { return run_zarn(arguments); }

    testing::temp_folder temp{"zarn-e2e."};
    fs::path root = temp.path(), left, right;
};

}  // namespace bv::e2e
