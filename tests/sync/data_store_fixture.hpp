// Test fixture of the stored-record tests: a fresh home folder per test and the text written to the
// error channel during the test.
#pragma once

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/signals2/connection.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/log_channel.hpp"
#include "core/system.hpp"
#include "sync/archive.hpp"
#include "tests/support/temp_folder.hpp"

namespace bv::testing {

namespace fs = boost::filesystem;

// The bytes of one archive of the value.
template <class T>
std::string written(const T& value) {
    std::ostringstream out(std::ios::binary);
    bv::sync::write_archive(out, value);
    return out.str();
}

// An archive text built from the token rules: tokens joined by one space, a string token as its
// byte length, one space and its bytes, and the final line feed.
class tokens {
  public:
    tokens& operator()(long long number) {
        add(std::to_string(number));
        return *this;
    }
    tokens& text(const std::string& value) {
        add(std::to_string(value.size()) + " " + value);
        return *this;
    }
    tokens& header(int version = 4) {
        text("serialization::archive");
        return (*this)(version);
    }
    std::string str() const { return bytes_ + "\n"; }

  private:
    void add(const std::string& token) { bytes_ += (bytes_.empty() ? "" : " ") + token; }
    std::string bytes_;
};

class home_test : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* old = std::getenv("HOME");
        old_home_ = old ? old : "";
        ::setenv("HOME", home_.string().c_str(), 1);
        connection_ = bv::core::err.connect([this](const std::string& text) { errors_ += text; });
    }
    void TearDown() override {
        connection_.disconnect();
        ::setenv("HOME", old_home_.c_str(), 1);
    }

    fs::path data_folder() const { return bv::core::data_folder(); }

    temp_folder home_folder_{"home-"};
    fs::path home_{home_folder_.path().string()};
    std::string errors_;

  private:
    std::string old_home_;
    boost::signals2::scoped_connection connection_;
};

}  // namespace bv::testing
