/*
 * Runs http_get against scripted servers on the loopback interface and checks two things per
 * download: the answer, and the exact text left in the caller's stream. A success appends the
 * whole body, while a failure, refusal or stop leaves the stream untouched. The fixture prepares
 * libcurl once and its get helper seeds the stream with a marker, so that partial writes show. The
 * remaining tests cover the redirect rule, which needs no server, and the choice of web server
 * address from the environment, which is cached or reported per process and therefore partly runs
 * in child processes.
 */
#include "core/http.hpp"

#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/application.hpp"
#include "core/log_channel.hpp"
#include "tests/core/http_script_server.hpp"
#include "tests/support/temp_folder.hpp"

extern char** environ;

namespace bv::core {
namespace {

using namespace std::chrono_literals;
using test::chunked_response;
using test::http_reply;
using test::http_response;
using test::http_script_server;
using ::testing::HasSubstr;

// Small enough that every case ends within a few seconds whatever the server does.
const http_limits small{3000ms, 3000ms, 1024, 2};

class http_get_test : public ::testing::Test {
  protected:
    // Runs before the first test of the suite, while no server thread exists yet, because changing
    // the environment is not thread-safe. libcurl reads http_proxy in lower case only, so the
    // upper-case form needs no removal.
    static void SetUpTestSuite() {
        // A proxy from the environment would carry the requests off this machine.
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(name);
        // The static keeps the initialisation to one call per process, even when the suite is
        // repeated; later rounds check the stored result again.
        static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
        ASSERT_EQ(initialised, CURLE_OK);
    }

    // Downloads into a stream that already holds "x".
    static bool get(const std::string& url, std::string& text, const http_limits& limits = small) {
        // The marker shows both kinds of damage: a body left behind after a failure gives "x..."
        // and a cleared stream gives "". The text is copied out on failure too, so callers can
        // compare it.
        std::ostringstream stream(std::ios::binary);
        stream << "x";
        const bool answer = http_get(url, stream, limits);
        text = stream.str();
        return answer;
    }
};

TEST_F(http_get_test, a_whole_successful_body_is_delivered_in_full) {
    // The explicit length is needed: built from the literal alone, the string would end at the
    // first NUL and hold just "a". The chunks below split it into "a\0b" and "\0\0c", so NULs
    // stand inside a chunk and at the start of one.
    const std::string nuls("a\0b\0\0c", 6);
    // Two cases sit exactly on a limit of small: /at-cap sends 1024 bytes, and /hop1 reaches /last
    // after two redirects. The body "moved" of the second redirect must not end up in the stream.
    http_script_server server({
        {"/declared", {http_response("200 OK", "<list>")}},
        {"/chunked", {chunked_response({nuls.substr(0, 3), nuls.substr(3)})}},
        {"/at-cap", {http_response("200 OK", std::string(1024, 'c'))}},
        {"/hop1", {http_response("302 Found", "", "Location: /hop2\r\n")}},
        {"/hop2", {http_response("301 Moved Permanently", "moved", "Location: /last\r\n")}},
        {"/last", {http_response("200 OK", "last body")}},
    });
    struct case_t {
        std::string path;
        std::string body;
    };
    const std::vector<case_t> cases{
        {"/declared", "<list>"},
        {"/chunked", nuls},
        {"/at-cap", std::string(1024, 'c')},
        {"/hop1", "last body"},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_TRUE(get(server.url(c.path), text)) << c.path;
        EXPECT_EQ(text, "x" + c.body) << c.path;
    }
}

TEST_F(http_get_test, a_failed_transfer_leaves_the_stream_as_it_was) {
    // Announces no length, so with endless chunks the client cannot know beforehand that the body
    // is too long; a limit has to end the transfer.
    const std::string chunked_head =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    // The failures differ in when they show. /short promises 100 bytes and closes after 10.
    // /chunked-over-cap passes the cap only with its second chunk, 1000 + 25 = 1025, when 1000
    // acceptable bytes have already arrived. /c1 needs three redirects to reach /c4, one more than
    // small allows.
    http_script_server server({
        {"/missing", {http_response("404 Not Found", "<html><body>Not here</body></html>")}},
        {"/short", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly ten b"}},
        {"/endless", {chunked_head, http_reply::ending::endless_chunks}},
        {"/over-cap", {http_response("200 OK", std::string(1025, 'c'))}},
        {"/chunked-over-cap", {chunked_response({std::string(1000, 'c'), std::string(25, 'c')})}},
        {"/silent", {"", http_reply::ending::silence}},
        {"/c1", {http_response("302 Found", "", "Location: /c2\r\n")}},
        {"/c2", {http_response("302 Found", "", "Location: /c3\r\n")}},
        {"/c3", {http_response("302 Found", "", "Location: /c4\r\n")}},
        {"/c4", {http_response("200 OK", "too far")}},
        {"/no-location", {http_response("302 Found", "nowhere")}},
    });
    const test::loopback_socket nothing_listens(false);
    // A silent server can only be waited out, so this case gets a shorter total time to keep the
    // test quick.
    http_limits impatient = small;
    impatient.total_timeout = 300ms;
    struct case_t {
        std::string url;
        http_limits limits;
    };
    // The last two cases are about the scheme. /etc/hostname usually exists on Linux, so a client
    // that accepted file: addresses would succeed there and fail the test.
    const std::vector<case_t> cases{
        {server.url("/missing"), small},
        {server.url("/short"), small},
        {server.url("/endless"), small},
        {server.url("/over-cap"), small},
        {server.url("/chunked-over-cap"), small},
        {server.url("/silent"), impatient},
        {nothing_listens.url("http", "/"), small},
        {server.url("/c1"), small},
        {server.url("/no-location"), small},
        {"file:///etc/hostname", small},
        {"ftp://127.0.0.1/", small},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_FALSE(get(c.url, text, c.limits)) << c.url;
        EXPECT_EQ(text, "x") << c.url;
    }
    // A false answer alone would not tell whether /c4 was fetched and then dropped; the server's
    // record of requested paths does.
    EXPECT_THAT(server.paths(), ::testing::Not(::testing::Contains("/c4")))
        << "the hop beyond the limit is never asked";
}

TEST_F(http_get_test, a_stop_flag_ends_a_download_that_waits_on_a_silent_server) {
    http_script_server server(
        {{"/silent", {"", http_reply::ending::silence}}, {"/list", {http_response("200 OK", "body")}}});
    // Set before the call, the flag keeps the request from going out; set while the download waits,
    // it ends the download long before the limits would (the server itself gives up after ten
    // seconds).
    for (const bool set_before : {true, false}) {
        // The thread holds a reference to this flag, so it has to be joined before the round ends.
        // In the round that starts with true, its later store changes nothing.
        std::atomic<bool> stop{set_before};
        std::thread stopper([&stop] {
            std::this_thread::sleep_for(200ms);
            stop = true;
        });
        std::ostringstream stream(std::ios::binary);
        stream << "x";
        const auto start = std::chrono::steady_clock::now();
        // The default limits are used on purpose of the measurement: with small, its 3 second
        // total would end the wait inside the 5 second bound below and a broken stop would go
        // unnoticed.
        EXPECT_FALSE(http_get(server.url(set_before ? "/list" : "/silent"), stream, http_limits{}, &stop));
        // Taken before the join, so the time the stopper thread sleeps is not counted against the
        // download.
        const auto took = std::chrono::steady_clock::now() - start;
        stopper.join();
        EXPECT_LT(took, 5s) << set_before;
        EXPECT_EQ(stream.str(), "x") << set_before;
    }
    // /list was asked for in the first round with the flag already set, so its absence proves that
    // no request went out. This check must come before the download below, which does request
    // /list.
    EXPECT_THAT(server.paths(), ::testing::ElementsAre("/silent"));
    // A flag that is passed but stays false must not disturb a normal download.
    std::atomic<bool> never{false};
    std::ostringstream stream(std::ios::binary);
    EXPECT_TRUE(http_get(server.url("/list"), stream, small, &never));
    EXPECT_EQ(stream.str(), "body");
}

TEST_F(http_get_test, the_transfer_trace_is_written_only_with_the_debug_option) {
    http_script_server server({{"/list", {http_response("200 OK", "body")}}});
    std::string text;
    for (const bool debug : {false, true}) {
        // The options are shared by the whole program, so the flag is cleared again below, before
        // the checks, and later tests start without tracing.
        application::program_options.debug = debug;
        ::testing::internal::CaptureStderr();
        // The download has to succeed in both rounds; the option may change what is written to
        // stderr, not the result.
        EXPECT_TRUE(get(server.url("/list"), text));
        const std::string trace = ::testing::internal::GetCapturedStderr();
        application::program_options.debug = false;
        if (debug) {
            EXPECT_THAT(trace, HasSubstr("GET /list"));
        } else {
            EXPECT_EQ(trace, "");
        }
    }
}

TEST_F(http_get_test, redirects_never_lower_the_protection) {
    struct case_t {
        std::string from;
        std::string to;
        bool allowed;
    };
    const std::vector<case_t> cases{
        {"https://a.example/x", "https://b.example/y", true},
        {"https://a.example/x", "http://a.example/y", false},
        {"https://a.example/x", "HTTP://a.example/y", false},
        {"http://a.example/x", "http://b.example/y", true},
        {"http://a.example/x", "https://b.example/y", true},
        {"http://127.0.0.1:8080/x", "http://localhost:9/y", true},
        {"http://localhost/x", "http://[::1]/y", true},
        {"http://127.0.0.1/x", "https://b.example/y", true},
        {"http://127.0.0.1/x", "http://b.example/y", false},
        {"http://[::1]:80/x", "http://127.0.0.2/y", false},
        {"http://127.0.0.1/x", "file:///etc/passwd", false},
        {"http://127.0.0.1/x", "ftp://127.0.0.1/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(http_redirect_allowed(c.from, c.to), c.allowed) << c.from << " -> " << c.to;
}

// Runs a program from its argument vector and answers its exit status.
int run(std::vector<std::string> arguments) {
    // The pointers lead into the strings of the by-value parameter, which therefore must not
    // change until the program has been spawned.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    // The argument vector must end with a null pointer, as for any exec call.
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawnp searches PATH and returns an error number directly, so any non-zero value means
    // that no child exists to wait for.
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit status; -1 lies outside the range 0 to 255 and cannot
    // be mistaken for one.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(http_get_test, a_certificate_the_system_does_not_trust_is_refused) {
    testing::temp_folder folder;
    const std::string certificate = (folder.path() / "certificate.pem").string();
    const std::string key = (folder.path() / "key.pem").string();
    // The self-signed certificate names the very address the server uses, so the name check has
    // nothing to object to and the missing trust is what remains. Without a certificate the rest
    // proves nothing, hence the ASSERT.
    ASSERT_EQ(run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                   "-keyout", key, "-out", certificate}),
              0);
    test::tls_script_server server(certificate, key);
    std::string text;
    EXPECT_FALSE(get(server.url("/zarn/zarn.nfo"), text));
    EXPECT_EQ(text, "x");
    // A plain connection error would also make get answer false. The alert recorded by the server
    // shows that the handshake got as far as the certificate.
    EXPECT_THAT(server.failure(), HasSubstr("unknown ca"))
        << "the client checked the certificate and said so";
}

TEST(web_server, is_the_environment_setting_when_it_names_a_web_server) {
    // In this style each child starts the test program afresh and runs up to its own EXPECT_EXIT,
    // so state cached by an earlier case cannot leak in.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string built_in = "https://updates.zarn.example";
    const std::string warning =
        "ZARN_WEB_SERVER is not a web server address; using https://updates.zarn.example\n";
    struct case_t {
        const char* value;  // nullptr: unset
        std::string address;
    };
    // An accepted setting is a scheme, a host and an optional port, with one trailing slash
    // dropped. Plain http is accepted for loopback hosts only. A path, user name, query, second
    // slash, port above 65535 or empty host brings back the built-in address.
    const std::vector<case_t> cases{
        {nullptr, built_in},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"https://mirror.example:8443/", "https://mirror.example:8443"},
        {"http://localhost", "http://localhost"},
        {"http://[::1]:9/", "http://[::1]:9"},
        {"http://example.com", built_in},
        {"https://example.com/zarn", built_in},
        {"ftp://x", built_in},
        {"https://ann@mirror.example", built_in},
        {"https://mirror.example?x", built_in},
        {"https://mirror.example//", built_in},
        {"https://mirror.example:99999", built_in},
        {"https://", built_in},
    };
    // Each case in a process of its own: the warning comes once per process.
    for (const auto& c : cases) {
        // An unset variable also gives the built-in address, but without a warning, so the address
        // alone does not decide which output to expect.
        const bool valid = c.address != built_in || !c.value;
        // The child reports the comparison through its exit status, and its whole stderr must
        // equal the expected text. The environment changes stay in the child.
        EXPECT_EXIT(
            {
                if (c.value)
                    ::setenv("ZARN_WEB_SERVER", c.value, 1);
                else
                    ::unsetenv("ZARN_WEB_SERVER");
                std::exit(application::web_server() == c.address ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), ::testing::Eq(valid ? "" : warning))
            << (c.value ? c.value : "unset");
    }
}

// Needs a process in which no unusable setting has been reported yet; the calls in the test above
// are made in child processes and do not count.
TEST(web_server, reports_an_unusable_setting_once_per_process) {
    std::string errors;
    // Declared after the string it appends to, so the slot is disconnected before the string is
    // destroyed.
    const boost::signals2::scoped_connection connection =
        err.connect([&errors](const std::string& text) { errors += text; });
    ::setenv("ZARN_WEB_SERVER", "ftp://x", 1);
    EXPECT_EQ(application::web_server(), "https://updates.zarn.example");
    ::setenv("ZARN_WEB_SERVER", "http://example.com", 1);
    // A different unusable value still falls back, but silently: the single line expected at the
    // end covers both calls.
    EXPECT_EQ(application::web_server(), "https://updates.zarn.example");
    ::unsetenv("ZARN_WEB_SERVER");
    EXPECT_EQ(errors, "ZARN_WEB_SERVER is not a web server address; using https://updates.zarn.example\n");
}

}  // namespace
}  // namespace bv::core
