// The SMTP client against a real server (tests/support/smtp_real_server.hpp) with a certificate
// made for the test and trusted through OpenSSL's SSL_CERT_FILE by this test program only.
#include <apr_general.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "core/log_channel.hpp"
#include "core/smtp/client.hpp"
#include "core/system.hpp"
#include "core/text.hpp"
#include "tests/support/smtp_real_server.hpp"
#include "tests/support/temp_folder.hpp"

namespace bv::core::smtp {
namespace {

namespace fs = boost::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The test server accepts this pair only as it stands: with it the log reads "LOGIN ann accepted",
// with another password "LOGIN ann refused".
const std::string user = "ann";
const std::string password = "s3cret:pa55";

using bv::testing::smtp_test_server;

// The folder and both certificates are made once for the suite, while each test starts servers of
// its own. What a test changes in SSL_CERT_FILE is put right by the next SetUp.
class smtp_real_server : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ::signal(SIGPIPE, SIG_IGN);
        // Paired with apr_terminate in TearDownTestSuite.
        apr_initialize();
        temp_ = std::make_unique<bv::testing::temp_folder>("smtp-");
        root_ = temp_->path().string();
        // The server's certificate names localhost only; the other one is trusted by nobody's server.
        make_certificate("server", "subjectAltName=DNS:localhost");
        // Same name as the server's certificate but a different key, so trusting this one fails on
        // the issuer and not on the name.
        make_certificate("stranger", "subjectAltName=DNS:localhost");
    }
    static void TearDownTestSuite() {
        ::unsetenv("SSL_CERT_FILE");
        // Released here because a static would otherwise live until the program exits, after
        // apr_terminate.
        temp_.reset();
        apr_terminate();
    }

    // ASSERT_TRUE returns only from this helper, so SetUpTestSuite goes on to its next statement
    // after a failure.
    static void make_certificate(const std::string& name, const std::string& names) {
        ASSERT_TRUE(bv::testing::make_test_certificate(root_, name, names))
            << "openssl could not make the test certificate";
    }

    void SetUp() override { trust("server"); }
    // The variable belongs to the whole process and is replaced if already set. Call this before
    // the client connects, since a connection already made is not checked again.
    void trust(const std::string& name) { ::setenv("SSL_CERT_FILE", (root_ / (name + ".pem")).c_str(), 1); }

    // The server presents the "server" certificate whatever trust has chosen; the two are
    // independent.
    std::vector<std::string> tls_options() const {
        return {"--cert", (root_ / "server.pem").string(), "--key", (root_ / "server.key").string()};
    }
    // Works only while a test is running, as current_test_info is null otherwise. The suffix keeps
    // apart the servers that one test starts, for example
    // "port_465_speaks_tls_from_the_start-465".
    fs::path folder(const std::string& name) const {
        return root_ / (::testing::UnitTest::GetInstance()->current_test_info()->name() + ("-" + name));
    }

    // The method is 0 for no log-in, 1 for LOGIN and 2 for PLAIN. The body has bare line feeds and
    // a line that begins with a dot, both of which need treatment before they can travel as SMTP
    // data.
    void fill(client& mail, int method) {
        mail.sender_name = "Zarn";
        mail.sender_address = "zarn@example.org";
        mail.reply_to_address = "zarn@example.org";
        mail.subject = "Sync Report - photos";
        mail.body =
            "The Sync project titled 'photos' has been completed!\n\nHere is the log file generated:\n\n"
            "Copied: a.txt\n.hidden copied\n\n\nThank you for using Zarnwell.\n";
        mail.add_recipient("ann@example.org", "Ann");
        mail.auth_method = method;
        if (method != 0) {
            mail.user_name = user;
            mail.password = password;
        }
        mail.timeout = std::chrono::seconds(10);
    }

    // Static because GoogleTest makes a new fixture object for each test, while these must last
    // for the whole suite.
    static inline std::unique_ptr<bv::testing::temp_folder> temp_;
    static inline fs::path root_;
};

TEST_F(smtp_real_server, receives_a_whole_report_over_starttls_with_either_log_in) {
    for (const int method : {1, 2}) {
        // A new server for each method, so that message 1 below is the one this method sent.
        smtp_test_server server(folder(std::to_string(method)), tls_options());
        ASSERT_NE(server.port(), 0) << "aiosmtpd did not start";
        std::string traces;
        bool sent;
        ::testing::internal::CaptureStderr();
        {
            // The connection ends with this block, before traces is read. The client is declared
            // after it and so destroyed first, which means that anything it reports while closing
            // is still collected.
            const boost::signals2::scoped_connection listening =
                out.connect([&](const std::string& text) { traces += text; });
            client mail;
            fill(mail, method);
            // A failed connect leaves the test here, so sent has a value wherever it is read
            // below.
            ASSERT_TRUE(mail.connect("localhost", server.port()));
            sent = mail.send();
        }
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(sent) << errors;
        EXPECT_THAT(server.auth_log(), HasSubstr(method == 1 ? "LOGIN ann accepted" : "PLAIN ann accepted"));
        ASSERT_TRUE(server.has_message(1));
        const auto message = server.message(1);
        EXPECT_TRUE(message.get<bool>("tls"));
        EXPECT_TRUE(message.get<bool>("authenticated"));
        EXPECT_EQ(message.get<std::string>("mail_from"), "zarn@example.org");
        // Only the first recipient is compared; fill adds just one.
        EXPECT_EQ(message.get_child("rcpt_tos").front().second.data(), "ann@example.org");
        const std::string content = message.get<std::string>("content");
        EXPECT_THAT(content, HasSubstr("Subject: Sync Report - photos\r\n"));
        EXPECT_THAT(content, HasSubstr("X-Mailer: BV.SMTP.Client by Kestrovan.\r\n"));
        // The leading blank line ends the headers, and each line feed of the body arrives as CR
        // LF. SMTP doubles a dot at the start of a line and the receiver removes one, so ".hidden"
        // with its single dot shows that the client doubled it.
        EXPECT_THAT(content,
                    HasSubstr("\r\n\r\nThe Sync project titled 'photos' has been completed!\r\n\r\n"
                              "Here is the log file generated:\r\n\r\nCopied: a.txt\r\n.hidden copied\r\n"
                              "\r\n\r\nThank you for using Zarnwell.\r\n"));
        // No credential in any trace, in either encoding.
        for (const std::string& secret : {password, base64_encode(password), base64_encode(user),
                                          base64_encode(std::string(1, '\0') + user + '\0' + password)}) {
            // The list holds the plain password, the two Base64 lines of a LOGIN exchange and the
            // single PLAIN line, which joins NUL, user, NUL and password before encoding.
            EXPECT_THAT(traces, Not(HasSubstr(secret)));
            EXPECT_THAT(errors, Not(HasSubstr(secret)));
        }
        // Proves that traces were collected at all; the checks for absent secrets would also pass
        // on an empty text.
        EXPECT_THAT(traces, HasSubstr("client: STARTTLS\r\n"));
    }
}

// This server takes mail without a log-in, so the message arrives although send reports failure. A
// false answer therefore does not mean that nothing was delivered.
TEST_F(smtp_real_server, refused_credentials_still_run_the_dialogue_but_send_answers_false) {
    const struct {
        int method;
        // The logged text has the form mechanism, user, result; with an empty user name two spaces
        // meet, as in "PLAIN  refused".
        std::string user, password, logged;
    } cases[] = {
        {1, user, "wrong", "LOGIN ann refused"},
        {2, "", "", "PLAIN  refused"},  // the credential line is then the Base64 of two NUL bytes
    };
    for (const auto& c : cases) {
        smtp_test_server server(folder(std::to_string(c.method)), tls_options());
        ASSERT_NE(server.port(), 0);
        ::testing::internal::CaptureStderr();
        {
            client mail;
            fill(mail, c.method);
            // Must follow fill, which has just set the valid pair.
            mail.user_name = c.user;
            mail.password = c.password;
            ASSERT_TRUE(mail.connect("localhost", server.port()));
            EXPECT_FALSE(mail.send());
        }
        ::testing::internal::GetCapturedStderr();
        EXPECT_THAT(server.auth_log(), HasSubstr(c.logged));
        ASSERT_TRUE(server.has_message(1)) << "MAIL FROM, RCPT TO and DATA still went out";
        EXPECT_FALSE(server.message(1).get<bool>("authenticated"));
    }
}

// A server that refuses the log-in method never asked for the credentials: sent anyway, they would
// reach it as unknown commands, which servers write to their logs.
TEST_F(smtp_real_server, a_refused_log_in_method_gets_no_credential_lines) {
    for (const auto& [method, mechanism] : {std::pair{1, "LOGIN"}, std::pair{2, "PLAIN"}}) {
        auto options = tls_options();
        // The option and its value go in as two separate arguments.
        options.insert(options.end(), {"--refuse-mechanism", mechanism});
        smtp_test_server server(folder(mechanism), options);
        ASSERT_NE(server.port(), 0);
        ::testing::internal::CaptureStderr();
        {
            client mail;
            fill(mail, method);
            ASSERT_TRUE(mail.connect("localhost", server.port()));
            EXPECT_FALSE(mail.send());
        }
        ::testing::internal::GetCapturedStderr();
        EXPECT_THAT(server.replies(), HasSubstr("504 5.5.4 Unrecognized authentication type"));
        // Credential lines sent after the 504 would be read as commands and answered with "not
        // recognized", so the absence of these words shows that none were sent.
        EXPECT_THAT(server.replies(), Not(HasSubstr("not recognized"))) << "a credential line went out";
        EXPECT_TRUE(server.has_message(1)) << "MAIL FROM, RCPT TO and DATA still went out";
    }
}

// All three mails go to one server, and the order counts: the first two must leave no message, so
// that message 1 is the one sent without log-in.
TEST_F(smtp_real_server, without_tls_no_credentials_leave_but_reports_without_log_in_do) {
    // Without a certificate the server has no STARTTLS to offer.
    smtp_test_server server(folder("plain"), {});
    ASSERT_NE(server.port(), 0);
    ::testing::internal::CaptureStderr();
    for (const int method : {1, 2}) {
        client mail;
        fill(mail, method);
        EXPECT_TRUE(mail.connect("localhost", server.port()));
        // The connection itself succeeds; it is send that refuses, because a log-in is wanted and
        // the line is not encrypted.
        EXPECT_FALSE(mail.send());
    }
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("client: "));
    // Read after both methods have run, so one empty log covers LOGIN and PLAIN.
    EXPECT_EQ(server.auth_log(), "") << "the server offered log-in in the clear; nothing was tried";
    EXPECT_FALSE(server.has_message(1));

    {
        client mail;
        fill(mail, 0);
        EXPECT_TRUE(mail.connect("localhost", server.port()));
        EXPECT_TRUE(mail.send());
    }
    ASSERT_TRUE(server.has_message(1));
    EXPECT_FALSE(server.message(1).get<bool>("tls"));
}

TEST_F(smtp_real_server, a_certificate_that_fails_the_check_ends_the_connection_before_any_log_in) {
    // Each case breaks one condition only. The first has the right host name but trusts another
    // certificate; the second trusts the server's own certificate but connects by address, while
    // the certificate lists just the DNS name localhost.
    const struct {
        const char* what;
        const char* trusted;
        const char* host;
    } cases[] = {
        {"unknown issuer", "stranger", "localhost"},
        {"name not in the certificate", "server", "127.0.0.1"},
    };
    for (const auto& c : cases) {
        // The std::string in the middle is needed, as two character pointers cannot be added. The
        // first case gives the suffix "stranger-localhost".
        smtp_test_server server(folder(c.trusted + std::string("-") + c.host), tls_options());
        ASSERT_NE(server.port(), 0);
        trust(c.trusted);
        ::testing::internal::CaptureStderr();
        {
            client mail;
            fill(mail, 2);
            EXPECT_FALSE(mail.connect(c.host, server.port())) << c.what;
            // Calling send after a failed connect is allowed and must answer false without
            // delivering anything.
            EXPECT_FALSE(mail.send()) << c.what;
        }
        EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("client: ")) << c.what;
        EXPECT_EQ(server.auth_log(), "") << c.what;
        EXPECT_FALSE(server.has_message(1)) << c.what;
    }
}

// Nothing in fill asks for TLS, so the port number is all that tells the client to start with the
// handshake instead of waiting for a greeting in the clear.
TEST_F(smtp_real_server, port_465_speaks_tls_from_the_start) {
    auto options = tls_options();
    options.insert(options.end(), {"--implicit-tls", "--port", "465"});
    smtp_test_server server(folder("465"), options);
    // Ports below 1024 often need special rights, so a server that did not start skips the test
    // here, where the other tests fail.
    if (server.port() == 0)
        GTEST_SKIP() << "port 465 cannot be bound here";
    {
        client mail;
        fill(mail, 1);
        ASSERT_TRUE(mail.connect("localhost", 465));
        EXPECT_TRUE(mail.send());
    }
    ASSERT_TRUE(server.has_message(1));
    // As the test without TLS shows, credentials are held back on a clear line, so a log-in here
    // also confirms the encryption.
    EXPECT_TRUE(server.message(1).get<bool>("authenticated"));
}

}  // namespace
}  // namespace bv::core::smtp
