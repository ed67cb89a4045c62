// Test helper: a real SMTP server (aiosmtpd from Debian's packages, tests/support/smtp_real_server.py)
// on 127.0.0.1, one process serving from its own folder, and the certificates made for a test, which
// the test trusts through OpenSSL's SSL_CERT_FILE in its own process only. Needs ZARN_SOURCE_DIR.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/system.hpp"
#include "platform/process.hpp"
#include "tests/support/temp_folder.hpp"

namespace bv::testing {

// Writes NAME.pem and NAME.key into the folder, a self-signed certificate for the given
// subjectAltName; answers whether openssl made them.
inline bool make_test_certificate(const boost::filesystem::path& folder, const std::string& name,
                                  const std::string& names) {
    const auto result = platform::process::spawn(
        {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
         "-keyout", (folder / (name + ".key")).string(), "-out", (folder / (name + ".pem")).string(), "-days",
         "2", "-subj", "/CN=" + name, "-addext", names},
        true);
    return result.status == 0;
}

// One aiosmtpd process serving from its own folder; stopped when the object goes. port() is 0 when it
// did not start. The options are the script's (--cert, --key, --refuse-mechanism, ...).
class smtp_test_server {
  public:
    smtp_test_server(const boost::filesystem::path& folder, std::vector<std::string> options)
        : folder_(folder) {
        boost::filesystem::create_directories(folder_);
        const std::string script = core::get_env("ZARN_SOURCE_DIR") + "/tests/support/smtp_real_server.py";
        std::vector<std::string> args = {"/usr/bin/python3", script, folder_.string()};
        args.insert(args.end(), options.begin(), options.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (auto& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        for (int i = 0; i < 500 && !boost::filesystem::exists(folder_ / "port"); ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (boost::filesystem::exists(folder_ / "port"))
            port_ = static_cast<std::uint16_t>(std::stoi(read_file(folder_ / "port")));
    }
    ~smtp_test_server() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    smtp_test_server(const smtp_test_server&) = delete;
    smtp_test_server& operator=(const smtp_test_server&) = delete;

    std::uint16_t port() const { return port_; }
    // One line per log-in attempt: the mechanism, the user and "accepted" or "refused".
    std::string auth_log() const { return read_file(folder_ / "auth.log"); }
    std::string replies() const { return read_file(folder_ / "replies.log"); }
    // Message n (from 1): mail_from, rcpt_tos, content, tls and authenticated.
    bool has_message(int n) const { return boost::filesystem::exists(message_file(n)); }
    boost::property_tree::ptree message(int n) const {
        boost::property_tree::ptree tree;
        boost::property_tree::read_json(message_file(n).string(), tree);
        return tree;
    }

  private:
    boost::filesystem::path message_file(int n) const {
        return folder_ / ("message-" + std::to_string(n) + ".json");
    }

    boost::filesystem::path folder_;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace bv::testing
