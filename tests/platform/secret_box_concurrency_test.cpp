#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <string>
#include <thread>
#include <vector>

#include "platform/secret_box.hpp"
#include "tests/support/temp_folder.hpp"

namespace bv::platform::secret_box {
namespace {

namespace fs = boost::filesystem;

// Processes and threads that make the user's key at the same moment end up with one key.
TEST(credential_key, racing_first_uses_share_one_key) {
    // The key's folder is made by the first use.
    const bv::testing::temp_folder temp("key-");
    const fs::path folder = (temp.path() / "key").string();
    const std::string key_file = (folder / "credential.key").string();
    std::vector<std::string> sealed(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        threads.emplace_back(
            [&, i] { sealed[i] = seal(key_file, "text " + std::to_string(i)).value_or(""); });
    }
    for (auto& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        ASSERT_FALSE(sealed[i].empty());
        EXPECT_EQ(open(key_file, sealed[i]).value_or("?"), "text " + std::to_string(i));
    }
    std::vector<std::string> left;
    for (fs::directory_iterator entry(folder), end; entry != end; ++entry) {
        left.push_back(entry->path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"credential.key"});
}

}  // namespace
}  // namespace bv::platform::secret_box
