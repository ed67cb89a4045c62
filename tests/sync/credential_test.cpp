#include "sync/credential.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/text.hpp"
#include "tests/sync/data_store_fixture.hpp"

namespace bv::sync {
namespace {

namespace fs = boost::filesystem;
using bv::testing::read_file;
using bv::testing::write_file;

class credential_test : public bv::testing::home_test {
  protected:
    fs::path key_file() const { return data_folder() / "credential.key"; }
};

TEST_F(credential_test, protected_values_come_back_and_hold_no_plain_text) {
    for (const std::string& plain :
         std::vector<std::string>{"a", "ann", "pa ss:word=!", "\xc3\xa9t\xc3\xa9", std::string(1000, 'x')}) {
        const std::string stored = protect_credential(plain);
        ASSERT_EQ(stored.rfind("!zk1:", 0), 0u);
        if (plain.size() > 8) {  // shorter texts may turn up in random Base64 by chance
            EXPECT_EQ(stored.find(plain), std::string::npos);
            EXPECT_EQ(stored.find(bv::core::base64_encode(plain)), std::string::npos);
        }
        EXPECT_EQ(unprotect_credential(stored), plain);
        EXPECT_NE(protect_credential(plain), stored);  // a fresh nonce each time
    }
}

TEST_F(credential_test, empty_stays_empty_and_the_earlier_form_is_plain_base64) {
    EXPECT_EQ(protect_credential(""), "");
    EXPECT_EQ(unprotect_credential(""), "");
    EXPECT_EQ(unprotect_credential(bv::core::base64_encode("secret")), "secret");
    // No value of the earlier form begins with the marker: it holds characters outside the alphabet.
    EXPECT_NE(std::string("!zk1:").find_first_not_of(bv::core::base64.alphabet), std::string::npos);
    EXPECT_FALSE(fs::exists(key_file()));  // nothing needed a key
}

TEST_F(credential_test, the_key_is_made_once_for_the_user_only) {
    const std::string stored = protect_credential("ann");
    struct stat status {};
    ASSERT_EQ(::stat(key_file().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_size, 32);
    const std::string key = read_file(key_file());
    protect_credential("bob");
    EXPECT_EQ(read_file(key_file()), key);
    EXPECT_EQ(unprotect_credential(stored), "ann");
}

TEST_F(credential_test, data_of_another_key_or_damaged_data_reads_as_empty) {
    const std::string stored = protect_credential("ann");
    std::string damaged = stored;
    // A character inside the nonce: each of its six bits is used. (A character near the end may only
    // carry padding bits that decoding drops, and then the damage would pass unnoticed.)
    damaged[20] = damaged[20] == 'A' ? 'B' : 'A';
    EXPECT_EQ(unprotect_credential(damaged), "");
    EXPECT_EQ(unprotect_credential("!zk1:"), "");
    EXPECT_EQ(unprotect_credential("!zk1:not base64 at all"), "");

    write_file(key_file(), std::string(32, '\x01'));  // another machine's key
    EXPECT_EQ(unprotect_credential(stored), "");
    fs::remove(key_file());
    EXPECT_EQ(unprotect_credential(stored), "");
    EXPECT_FALSE(fs::exists(key_file()));  // reading never makes a key
}

TEST_F(credential_test, a_key_file_that_cannot_be_used_is_never_replaced) {
    fs::create_directories(data_folder());
    write_file(key_file(), "short");
    EXPECT_EQ(protect_credential("ann"), "");  // nothing stored rather than the plain text
    EXPECT_EQ(read_file(key_file()), "short");
    EXPECT_EQ(errors_, "error protecting credential: cannot use the key file " + key_file().string() + "\n");
    EXPECT_EQ(stored_credential(bv::core::base64_encode("ann")), bv::core::base64_encode("ann"));
}

TEST_F(credential_test, a_save_protects_only_values_of_the_earlier_form) {
    const std::string earlier = bv::core::base64_encode("ann");
    const std::string upgraded = stored_credential(earlier);
    EXPECT_EQ(upgraded.rfind("!zk1:", 0), 0u);
    EXPECT_EQ(unprotect_credential(upgraded), "ann");
    EXPECT_EQ(stored_credential(upgraded), upgraded);
    EXPECT_EQ(stored_credential(""), "");
}

}  // namespace
}  // namespace bv::sync
