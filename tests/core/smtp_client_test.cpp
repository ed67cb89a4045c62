/*
 * Drives the mail client through SMTP dialogues with a scripted server on the loopback interface,
 * then compares what the server received with what the client answered and logged. The server
 * hands out its replies strictly in order, one per line received outside the message data, so a
 * script must match the client's sequence of commands. Tests that read the server's record first
 * let the client go or disconnect it, then call finish, which waits for the connection to close
 * and joins the server thread. The later tests cover refusals, time-outs, the stop flag and texts
 * with embedded line breaks.
 */
#include "core/smtp/client.hpp"

#include <apr_general.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <regex>
#include <thread>

#include "core/log_channel.hpp"
#include "core/text.hpp"
#include "tests/core/smtp_script_server.hpp"

namespace bv::core::smtp {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The last line has a space after the code instead of a hyphen, which ends a multi-line reply. It
// offers AUTH but not STARTTLS, and the test for log-in without TLS depends on that.
const std::string ehlo_plain = "250-test.example greets you\r\n250-8BITMIME\r\n250 AUTH LOGIN PLAIN\r\n";

std::string host_name() {
    // Zero-filled and offered one byte short, so the name is terminated even if gethostname has to
    // cut it.
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// Replies for a whole dialogue that the server accepts: greeting, EHLO, MAIL, one RCPT per
// recipient, DATA, the final dot and QUIT.
std::vector<std::string> accepting_script(int recipients = 1) {
    // With one recipient the entries are 0 greeting, 1 EHLO, 2 MAIL, 3 RCPT, 4 DATA, 5 final dot
    // and 6 QUIT. Tests replace entries by these numbers; each further recipient moves everything
    // from DATA on by one.
    std::vector<std::string> script = {"220 test.example ESMTP\r\n", ehlo_plain, "250 sender ok\r\n"};
    for (int i = 0; i < recipients; ++i)
        script.push_back("250 recipient ok\r\n");
    script.insert(script.end(), {"354 go ahead\r\n", "250 queued\r\n", "221 bye\r\n"});
    return script;
}

class smtp_client : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Writing to a connection the other side has closed raises SIGPIPE, which by default ends
        // the process. Ignored, it becomes an ordinary write error that the client can report.
        std::signal(SIGPIPE, SIG_IGN);
        // APR must be initialised before it is used; the call is paired with apr_terminate after
        // the last test of the suite.
        apr_initialize();
    }
    static void TearDownTestSuite() { apr_terminate(); }

    // Sets everything a message needs except a recipient, so each test adds its own. Changes to
    // single fields have to come after this call, or they are overwritten.
    void fill(client& mail) {
        mail.sender_name = "Zarn Runner";
        mail.sender_address = "runner@example.org";
        mail.reply_to_address = "runner@example.org";
        mail.subject = "Sync Report - photos";
        mail.body = "Done.\n";
        mail.timeout = std::chrono::seconds(5);
    }

    // Connects, sends and destroys one client; answers what send answered.
    bool deliver(test::script_server& server, client& mail) {
        // The answer of connect is dropped on purpose of the callers: after a failed connect, send
        // must answer false by itself. The client stays with the caller, whose block ends its
        // life.
        mail.connect("127.0.0.1", server.port());
        return mail.send();
    }
};

TEST_F(smtp_client, dialogue_without_log_in_goes_line_by_line) {
    test::script_server server(accepting_script());
    std::string traces;
    bool sent;
    {
        client mail;
        fill(mail);
        ASSERT_TRUE(mail.add_recipient("ann@example.org", "Ann"));
        // Destroyed before the client because it is declared after it, so output from the client's
        // destructor would not be collected.
        const boost::signals2::scoped_connection listening =
            out.connect([&](const std::string& text) { traces += text; });
        ASSERT_TRUE(mail.connect("127.0.0.1", server.port()));
        sent = mail.send();
        // Called while the listener is still connected; the QUIT exchange has to be in the traces
        // checked at the end.
        mail.disconnect();
    }
    server.finish();
    EXPECT_TRUE(sent);

    const std::vector<std::string> lines = server.lines();
    // The body "Done.\n" becomes "Done.\r\n", and the client puts a further line break before the
    // final dot even though the body already ended with one. That is the empty line ahead of the
    // dot.
    const std::vector<std::string> expected = {
        "EHLO " + host_name() + "\r\n",
        "MAIL FROM: <runner@example.org>\r\n",
        "RCPT TO: <ann@example.org>\r\n",
        "DATA\r\n",
        "DATE: ",  // checked below
        "FROM: Zarn Runner <runner@example.org>\r\n",
        "To: Ann<ann@example.org>\r\n",
        "Subject: Sync Report - photos\r\n",
        "X-Mailer: BV.SMTP.Client by Kestrovan.\r\n",
        "Reply-To: runner@example.org\r\n",
        "MIME-Version: 1.0\r\n",
        "Content-type: text/plain; charset=US-ASCII\r\n",
        "\r\n",
        "Done.\r\n",
        "\r\n",
        ".\r\n",
        "QUIT\r\n",
    };
    // The loop indexes both lists with the same counter, so a difference in length must stop the
    // test here.
    ASSERT_EQ(lines.size(), expected.size()) << server.all_text();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 4)
            EXPECT_TRUE(
                std::regex_match(lines[i], std::regex("DATE: [A-Z][a-z]{2}, \\d\\d [A-Z][a-z]{2} \\d{4} "
                                                      "\\d\\d:\\d\\d:\\d\\d GMT\r\n")))
                << lines[i];
        else
            EXPECT_EQ(lines[i], expected[i]) << "line " << i;
    }

    // Each trace is the text with its own line break followed by one more "\n", hence the doubled
    // ending.
    EXPECT_THAT(traces, HasSubstr("server: 220 test.example ESMTP\r\n\n"));
    EXPECT_THAT(traces, HasSubstr("client: MAIL FROM: <runner@example.org>\r\n\n"));
    EXPECT_THAT(traces, HasSubstr("server: " + ehlo_plain + "\n"));
    EXPECT_THAT(traces, HasSubstr("client: QUIT\r\n\nserver: 221 bye\r\n\n"));
}

TEST_F(smtp_client, body_goes_out_with_crlf_and_doubled_leading_dots) {
    // Lone CR, lone LF and CRLF each go out as one CRLF, and a line that starts with a dot gets a
    // second one. In the fourth case "." becomes ".." and "..x" becomes "...x"; sent as it is, the
    // "." would end the message early.
    const struct {
        std::string body;
        std::string sent;
    } cases[] = {
        {"line1\nline2\n", "line1\r\nline2\r\n\r\n.\r\n"},
        {".hidden", "..hidden\r\n.\r\n"},
        {"kept\r\nas is\r\n", "kept\r\nas is\r\n\r\n.\r\n"},
        {"a\rb\n.\n..x\nend", "a\r\nb\r\n..\r\n...x\r\nend\r\n.\r\n"},
        {"", "\r\n.\r\n"},
    };
    for (const auto& c : cases) {
        test::script_server server(accepting_script());
        {
            client mail;
            fill(mail);
            mail.body = c.body;
            mail.add_recipient("ann@example.org", "Ann");
            EXPECT_TRUE(deliver(server, mail));
        }
        server.finish();
        const std::string data = server.data();
        // The recorded data begins with the header, whose end is the first empty line. Skipping
        // those four characters leaves the body and the final dot; for an empty body that is
        // "\r\n.\r\n".
        const std::size_t body_start = data.find("\r\n\r\n");
        ASSERT_NE(body_start, std::string::npos) << data;
        EXPECT_EQ(data.substr(body_start + 4), c.sent) << "body: " << c.body;
    }
}

TEST_F(smtp_client, two_recipients_share_the_to_line_and_get_a_command_each) {
    // Two recipients need two RCPT replies. With the script for one, the go-ahead meant for DATA
    // would answer the second RCPT.
    test::script_server server(accepting_script(2));
    {
        client mail;
        fill(mail);
        mail.add_recipient("ann@example.org", "Ann");
        mail.add_recipient("bob@example.org", "");
        EXPECT_TRUE(deliver(server, mail));
    }
    server.finish();
    const auto lines = server.lines();
    EXPECT_EQ(lines[2], "RCPT TO: <ann@example.org>\r\n");
    EXPECT_EQ(lines[3], "RCPT TO: <bob@example.org>\r\n");
    // A recipient without a name appears as the bare address in angle brackets, joined by a comma
    // without a space.
    EXPECT_THAT(server.data(), HasSubstr("\r\nTo: Ann<ann@example.org>,<bob@example.org>\r\n"));
}

TEST_F(smtp_client, refused_ehlo_falls_back_to_helo) {
    // One reply more than the usual script: the 502 answers EHLO and the 250 after it answers
    // HELO. From there on the dialogue is the normal one.
    test::script_server server({"220 old.example\r\n", "502 what?\r\n", "250 old.example\r\n", "250 ok\r\n",
                                "250 ok\r\n", "354 go\r\n", "250 queued\r\n", "221 bye\r\n"});
    {
        client mail;
        fill(mail);
        mail.add_recipient("ann@example.org", "Ann");
        EXPECT_TRUE(deliver(server, mail));
    }
    server.finish();
    const auto lines = server.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "EHLO " + host_name() + "\r\n");
    EXPECT_EQ(lines[1], "HELO " + host_name() + "\r\n");
}

TEST_F(smtp_client, replies_in_pieces_and_longer_than_one_receive_are_read_whole) {
    // The sixty filler lines are 106 or 107 bytes each, which makes 6442 bytes in all, so the
    // reply cannot fit into a receive of 4095 bytes.
    std::string long_ehlo = "250-test.example\r\n";
    for (int i = 0; i < 60; ++i)
        long_ehlo += "250-X-FILLER-" + std::to_string(i) + std::string(90, 'x') + "\r\n";
    long_ehlo += "250 8BITMIME\r\n";
    ASSERT_GT(long_ehlo.size(), 4095u);
    auto script = accepting_script();
    script[1] = long_ehlo;
    // Unsplit, the long reply is handed over in one send; split, every line follows after a short
    // pause. In both rounds the client must read up to the line with the space after the code, or
    // leftover lines would pass for replies to later commands.
    for (const bool split : {false, true}) {
        test::script_server server(script, split);
        {
            client mail;
            fill(mail);
            mail.add_recipient("ann@example.org", "Ann");
            EXPECT_TRUE(deliver(server, mail)) << "split " << split;
        }
        server.finish();
        EXPECT_EQ(server.lines().back(), "QUIT\r\n");
    }
}

TEST_F(smtp_client, refusals_and_broken_replies_make_send_answer_false) {
    // A positive-looking code is not enough: "354 again" after the final dot is a failure, since
    // that step needs a completion reply. The last case sends 70000 digits without a line break,
    // so the client has to give up on a line that never ends.
    const struct {
        const char* what;
        std::size_t step;  // the script entry replaced
        std::string reply;
    } cases[] = {
        {"greeting refused", 0, "554 go away\r\n"},
        {"sender refused", 2, "550 no such sender\r\n"},
        {"recipient refused", 3, "550 no such user\r\n"},
        {"data refused", 4, "554 no valid recipients\r\n"},
        {"final dot refused", 5, "552 too big\r\n"},
        {"final dot answered with a go-ahead", 5, "354 again\r\n"},
        {"reply without a code", 2, "hello there\r\n"},
        {"reply without an end", 2, std::string(70000, '9')},
    };
    for (const auto& c : cases) {
        auto script = accepting_script();
        script[c.step] = c.reply;
        test::script_server server(script);
        {
            client mail;
            fill(mail);
            mail.add_recipient("ann@example.org", "Ann");
            // For the refused greeting the failure already happens in connect, whose answer
            // deliver drops; send must still answer false.
            EXPECT_FALSE(deliver(server, mail)) << c.what;
        }
        server.finish();
        // Step 4 is the reply to DATA. Once it is refused, no header line may follow.
        if (c.step == 4) {
            EXPECT_THAT(server.all_text(), Not(HasSubstr("Subject:"))) << "no body without the go-ahead";
        }
    }
}

TEST_F(smtp_client, no_log_in_without_tls) {
    // Log-in needs TLS; this server offers none, so the client refuses to log in at all and sends
    // nothing that carries the credentials.
    for (const int method : {1, 2}) {
        // The script would accept a message sent without log-in, so the false answer below comes
        // from the client and not from the server.
        test::script_server server(accepting_script());
        {
            client mail;
            fill(mail);
            mail.add_recipient("ann@example.org", "Ann");
            mail.auth_method = method;
            mail.user_name = "ann";
            mail.password = "s3cret";
            testing::internal::CaptureStderr();
            EXPECT_FALSE(deliver(server, mail));
            EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("client: "));
        }
        server.finish();
        const std::string text = server.all_text();
        EXPECT_THAT(text, Not(HasSubstr("AUTH")));
        // Both encodings need a check. In the joined form the password starts at byte 5, which is
        // not a multiple of 3, so base64 groups its bytes differently and the text for the
        // password alone would not appear in it.
        EXPECT_THAT(text, Not(HasSubstr(base64_encode("s3cret"))));
        EXPECT_THAT(text, Not(HasSubstr(base64_encode(std::string(1, '\0') + "ann" + '\0' + "s3cret"))));
        // The client must not fall back to sending without the log-in that was asked for.
        EXPECT_THAT(text, Not(HasSubstr("MAIL FROM")));
    }
}

TEST_F(smtp_client, missing_sender_or_recipient_sends_nothing) {
    {
        test::script_server server(accepting_script());
        {
            client mail;
            fill(mail);
            mail.sender_address = "";
            mail.add_recipient("ann@example.org", "Ann");
            ASSERT_TRUE(mail.connect("127.0.0.1", server.port()));
            // The missing sender is reported on stdout, whereas the missing recipient below goes
            // to stderr, so each block captures a different stream.
            testing::internal::CaptureStdout();
            EXPECT_FALSE(mail.send());
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "Please specifiy a sender email address\r\n");
        }
        server.finish();
        // The sender is checked before MAIL goes out, leaving just the greeting command and QUIT.
        // The script's reply meant for MAIL answers the QUIT.
        EXPECT_EQ(server.lines(), (std::vector<std::string>{"EHLO " + host_name() + "\r\n", "QUIT\r\n"}));
    }
    {
        test::script_server server(accepting_script());
        {
            client mail;
            fill(mail);
            // An empty address is refused and not stored, so send finds no recipient at all and
            // fails while it builds the header.
            EXPECT_FALSE(mail.add_recipient("", "Nobody"));
            ASSERT_TRUE(mail.connect("127.0.0.1", server.port()));
            testing::internal::CaptureStderr();
            EXPECT_FALSE(mail.send());
            EXPECT_EQ(
                testing::internal::GetCapturedStderr(),
                "client: No message recipients available!\nclient: Failed to format message header\r\n\n");
        }
        server.finish();
        EXPECT_EQ(server.lines().size(), 2u);
    }
}

TEST_F(smtp_client, line_breaks_in_texts_never_start_a_header_or_a_command) {
    test::script_server server(accepting_script());
    {
        client mail;
        fill(mail);
        mail.subject = "Report\r\nBcc: victim@example.org";
        mail.sender_name = "Runner\nX-Evil: 1";
        mail.add_recipient("ann@example.org\r\nRCPT TO: <victim@example.org>",
                           "Ann\r\nCc: victim@example.org");
        EXPECT_TRUE(deliver(server, mail));
    }
    server.finish();
    // The check is on how each line starts, because the injected words themselves do arrive. Only
    // the line breaks are taken out: "Report\r\nBcc: ..." goes out as "ReportBcc: ..." within the
    // subject line. rfind with position 0 gives 0 only for a line that begins with the text.
    for (const auto& line : server.lines()) {
        EXPECT_NE(line.rfind("Bcc:", 0), 0u) << line;
        EXPECT_NE(line.rfind("Cc:", 0), 0u) << line;
        EXPECT_NE(line.rfind("X-Evil:", 0), 0u) << line;
        EXPECT_NE(line.rfind("RCPT TO: <victim", 0), 0u) << line;
    }
    EXPECT_THAT(server.all_text(), HasSubstr("Subject: ReportBcc: victim@example.org\r\n"));
}

TEST_F(smtp_client, a_silent_or_vanishing_server_is_a_failure_not_a_hang) {
    {
        test::script_server server({});  // accepts, then says nothing
        client mail;
        fill(mail);
        mail.timeout = std::chrono::milliseconds(300);
        mail.add_recipient("ann@example.org", "Ann");
        testing::internal::CaptureStderr();
        // Without a greeting connect itself runs into the 300 ms time-out, and send on the
        // unconnected client must fail too.
        EXPECT_FALSE(mail.connect("127.0.0.1", server.port()));
        EXPECT_FALSE(mail.send());
        EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("client: "));
    }
    {
        // Greets, then goes silent after the sender.
        test::script_server server({"220 hi\r\n", ehlo_plain});
        client mail;
        fill(mail);
        mail.timeout = std::chrono::milliseconds(300);
        mail.add_recipient("ann@example.org", "Ann");
        testing::internal::CaptureStderr();
        // Greeting and EHLO are answered, so connect succeeds; the wait that times out is the one
        // after MAIL.
        EXPECT_TRUE(mail.connect("127.0.0.1", server.port()));
        EXPECT_FALSE(mail.send());
        testing::internal::GetCapturedStderr();
        // Closes the connection, without which finish would wait its full ten seconds. The last
        // recorded line shows that not even QUIT is sent after a time-out.
        mail.disconnect();
        server.finish();
        EXPECT_EQ(server.lines().back(), "MAIL FROM: <runner@example.org>\r\n")
            << "nothing after the time-out";
    }
}

TEST_F(smtp_client, a_stop_flag_ends_every_wait_on_the_server_at_once) {
    // In the TLS case the script ends with the go-ahead for STARTTLS, so the client's handshake
    // bytes get no answer and the wait lies inside the handshake. The plain case waits for the
    // greeting instead.
    const struct {
        const char* what;
        std::vector<std::string> script;
        bool set_before;
    } cases[] = {
        {"silent from the start", {}, false},
        {"silent in the TLS handshake",
         {"220 hi\r\n", "250-x\r\n250 STARTTLS\r\n", "220 go ahead\r\n"},
         false},
        {"set before the connect", accepting_script(), true},
    };
    for (const auto& c : cases) {
        test::script_server server(c.script);
        client mail;
        fill(mail);
        mail.timeout = std::chrono::seconds(60);
        std::atomic<bool> stop{c.set_before};
        mail.stop = &stop;
        mail.add_recipient("ann@example.org", "Ann");
        // Sets the flag while connect is waiting. When the flag was already set, this store
        // changes nothing, but the thread must still be joined before the flag goes away.
        std::thread stopper([&stop] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stop = true;
        });
        testing::internal::CaptureStderr();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(mail.connect("127.0.0.1", server.port())) << c.what;
        EXPECT_FALSE(mail.send()) << c.what;
        mail.disconnect();
        // The time-out is a minute: the stop, not the time-out, ended the waits.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.what;
        stopper.join();
        EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("client: the sending was stopped"))
            << c.what;
        server.finish();
        // With the flag set beforehand not even EHLO may reach the server.
        if (c.set_before) {
            EXPECT_TRUE(server.lines().empty()) << c.what;
        }
    }
}

TEST_F(smtp_client, no_server_at_the_port_fails_connect_and_send) {
    std::uint16_t port;
    {
        // Borrows a free port from the system and closes it again at the end of the block, so the
        // connection attempt finds a port where nothing listens.
        test::script_server closed({});
        port = closed.port();
    }
    client mail;
    fill(mail);
    mail.add_recipient("ann@example.org", "Ann");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mail.connect("127.0.0.1", port));
    EXPECT_FALSE(mail.send());
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("client: "));
}

}  // namespace
}  // namespace bv::core::smtp
