/*
 * Runs replace_file on real files in a fresh temporary folder and checks its result together with
 * what the disk holds afterwards. Each test also compares the folder's whole listing, so a working
 * file left behind by a success or a failure shows up as an extra name.
 */
#include "platform/replace_file.hpp"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>

#include "tests/support/temp_folder.hpp"

namespace bv::platform {
namespace {

namespace fs = boost::filesystem;

class replace_file_test : public ::testing::Test {
  protected:
    void SetUp() override {
        temp_ = std::make_unique<bv::testing::temp_folder>("replace-");
        folder_ = temp_->path().string();
    }
    void TearDown() override { temp_.reset(); }

    std::string contents(const fs::path& path) {
        std::ifstream in(path.string(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The directory gives its entries in no fixed order, so comparing with a list is dependable
    // only while one entry is expected.
    std::vector<std::string> names() {
        std::vector<std::string> found;
        for (fs::directory_iterator entry(folder_), end; entry != end; ++entry) {
            found.push_back(entry->path().filename().string());
        }
        return found;
    }

    std::unique_ptr<bv::testing::temp_folder> temp_;
    fs::path folder_;
};

TEST_F(replace_file_test, writes_a_new_file_and_replaces_an_old_one_whole) {
    const std::string path = (folder_ / "r.zarn.proj").string();
    EXPECT_EQ(replace_file(path, "first"), replace_result::replaced);
    EXPECT_EQ(contents(path), "first");
    // The explicit length keeps the bytes after the NUL; built from the literal alone, the string
    // would end at "a".
    EXPECT_EQ(replace_file(path, std::string("a\0b\n", 4)), replace_result::replaced);
    EXPECT_EQ(contents(path), std::string("a\0b\n", 4));
    EXPECT_EQ(names(), std::vector<std::string>{"r.zarn.proj"});

    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives 0666
    // & ~022 = 0644 below.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666u & ~mask);  // as an ordinary new file
}

TEST_F(replace_file_test, a_name_as_long_as_the_system_allows_is_replaced_too) {
    // 245 letters plus the 10 of ".zarn.proj" leave no room for a working name made by lengthening
    // this one.
    const std::string path = (folder_ / (std::string(245, 'n') + ".zarn.proj")).string();  // 255 bytes
    EXPECT_EQ(replace_file(path, "first"), replace_result::replaced);
    EXPECT_EQ(replace_file(path, "second"), replace_result::replaced);
    EXPECT_EQ(contents(path), "second");
    EXPECT_EQ(names(), std::vector<std::string>{std::string(245, 'n') + ".zarn.proj"});
}

TEST_F(replace_file_test, a_place_that_takes_no_file_changes_nothing) {
    EXPECT_EQ(replace_file((folder_ / "missing" / "r").string(), "x"), replace_result::not_created);
    fs::create_directories(folder_ / "dir" / "inside");
    // The target is a folder with something in it, which must survive the refusal.
    EXPECT_EQ(replace_file((folder_ / "dir").string(), "x"), replace_result::not_created);
    EXPECT_TRUE(fs::is_directory(folder_ / "dir" / "inside"));
    EXPECT_EQ(names(), std::vector<std::string>{"dir"});
}

TEST_F(replace_file_test, a_failed_write_leaves_the_old_file) {
    const std::string path = (folder_ / "r").string();
    ASSERT_EQ(replace_file(path, "old"), replace_result::replaced);
    // A file size limit stands in for a full disk.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    // Only the soft limit drops, so the process may raise it again. "old" fits in 4 bytes, the new
    // text does not, and with SIGXFSZ ignored the write fails instead of ending the process.
    small.rlim_cur = 4;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The result is checked after the limit is restored, since the limit binds the whole process,
    // including files the test itself writes.
    const replace_result result = replace_file(path, "longer than four bytes");
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(result, replace_result::write_failed);
    EXPECT_EQ(contents(path), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"r"});
}

}  // namespace
}  // namespace bv::platform
