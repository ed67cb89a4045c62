#include "core/http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "core/application.hpp"
#include "core/log_channel.hpp"
#include "core/system.hpp"

namespace bv::core {
namespace {

using clock = std::chrono::steady_clock;

// The casts are needed because std::tolower is undefined for negative char values, which bytes
// above 127 can be.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

bool is_loopback_host(std::string_view host) {
    return host == "127.0.0.1" || host == "[::1]" ||
           (host.size() == 9 && starts_with_nocase(host, "localhost"));
}

struct url_parts {
    std::string scheme;
    std::string host;
};

// Parses with libcurl, the library that also makes the transfer, instead of a second parser that
// might see another host in the same text. Gives nullopt unless both scheme and host can be read.
std::optional<url_parts> split_url(const std::string& url) {
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    auto part = [&parsed](CURLUPart which, std::string& into) {
        char* text = nullptr;
        if (curl_url_get(parsed.get(), which, &text, 0) != CURLUE_OK)
            return false;
        into = text;
        // The text from curl_url_get belongs to the caller and must be released with curl_free.
        curl_free(text);
        return true;
    };
    url_parts parts;
    if (!part(CURLUPART_SCHEME, parts.scheme) || !part(CURLUPART_HOST, parts.host))
        return std::nullopt;
    return parts;
}

}  // namespace

// A redirect never lowers the protection of the address it leaves: https stays https, and a plain
// address on this machine is not handed on to a plain address elsewhere.
bool http_redirect_allowed(const std::string& from, const std::string& to) {
    const auto a = split_url(from);
    const auto b = split_url(to);
    if (!a || !b)
        return false;
    if (b->scheme == "https")
        return true;
    if (b->scheme != "http" || a->scheme != "http")
        return false;
    return !is_loopback_host(a->host) || is_loopback_host(b->host);
}

namespace {

struct body_buffer {
    std::string bytes;
    std::size_t cap;
};

std::size_t gather(char* data, std::size_t size, std::size_t count, void* user) {
    auto& body = *static_cast<body_buffer*>(user);
    const std::size_t length = size * count;
    // The buffer never grows past cap, so the subtraction cannot wrap: with a cap of 100 and 90
    // bytes held, 10 more fit and 11 are refused. The size option set in http_get is not enough
    // alone, since a server need not announce a length.
    if (length > body.cap - body.bytes.size())
        return 0;  // ends the transfer with a write error
    try {
        body.bytes.append(data, length);
    } catch (const std::bad_alloc&) {
        return 0;  // an exception must not cross the library's C frames
    }
    return length;
}

bool stopped(const std::atomic<bool>* stop) {
    return stop != nullptr && stop->load();
}

// Called by the library while a transfer runs; a non-zero answer ends the transfer.
int check_stop(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return stopped(static_cast<const std::atomic<bool>*>(stop)) ? 1 : 0;
}

constexpr int poll_step_ms = 100;

// One transfer of the handle, driven in steps of at most poll_step_ms, so that a stop flag set while
// the transfer waits on the network is seen within one step, not only when the library next calls
// its progress callback (about once a second while nothing arrives).
CURLcode perform(CURL* handle, const std::atomic<bool>* stop) {
    const std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), curl_multi_cleanup);
    if (!multi || curl_multi_add_handle(multi.get(), handle) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (const CURLMsg* message = curl_multi_info_read(multi.get(), &left))
                if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
                    result = message->data.result;
            break;
        }
        if (stopped(stop) || curl_multi_poll(multi.get(), nullptr, 0, poll_step_ms, nullptr) != CURLM_OK)
            break;
    }
    curl_multi_remove_handle(multi.get(), handle);
    return result;
}

template <class T>
void set(CURL* handle, CURLoption option, T value, CURLcode& status) {
    // The first failure sticks and turns later calls into no-ops, so one test after a run of
    // options is enough. The value travels through C varargs, so T must be the exact type the
    // option expects, such as long for 1L.
    if (status == CURLE_OK)
        status = curl_easy_setopt(handle, option, value);
}

}  // namespace

bool http_get(const std::string& url, std::ostream& stream, const http_limits& limits,
              const std::atomic<bool>* stop) {
    if (!starts_with_nocase(url, "http://") && !starts_with_nocase(url, "https://"))
        return false;
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> owner(curl_easy_init(), curl_easy_cleanup);
    CURL* handle = owner.get();
    if (!handle)
        return false;

    body_buffer body{{}, limits.max_body};
    CURLcode status = CURLE_OK;
    // Without it a time-out in the name lookup is taken by a signal, which is unsafe on a worker thread.
    set(handle, CURLOPT_NOSIGNAL, 1L, status);
    set(handle, CURLOPT_VERBOSE, application::program_options.debug ? 1L : 0L, status);
    set(handle, CURLOPT_PROTOCOLS_STR, "http,https", status);
    // Redirects are followed here, hop by hop, so that each target can be checked before it is asked.
    set(handle, CURLOPT_FOLLOWLOCATION, 0L, status);
    set(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_body), status);
    set(handle, CURLOPT_WRITEFUNCTION, gather, status);
    set(handle, CURLOPT_WRITEDATA, &body, status);
    set(handle, CURLOPT_NOPROGRESS, 0L, status);
    set(handle, CURLOPT_XFERINFOFUNCTION, check_stop, status);
    set(handle, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(stop), status);
    if (status != CURLE_OK)
        return false;

    const auto deadline = clock::now() + limits.total_timeout;
    std::string current = url;
    for (int redirects = 0;; ++redirects) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
        if (left.count() <= 0)
            return false;
        set(handle, CURLOPT_URL, current.c_str(), status);
        set(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()), status);
        set(handle, CURLOPT_CONNECTTIMEOUT_MS,
            static_cast<long>(std::min(left, limits.connect_timeout).count()), status);
        body.bytes.clear();
        if (status != CURLE_OK || stopped(stop) || perform(handle, stop) != CURLE_OK)
            return false;
        long code = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
        if (code >= 200 && code < 300) {
            stream.write(body.bytes.data(), static_cast<std::streamsize>(body.bytes.size()));
            return static_cast<bool>(stream);
        }
        char* location = nullptr;
        if (code < 300 || code >= 400 ||
            curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location ||
            redirects >= limits.max_redirects || !http_redirect_allowed(current, location))
            return false;
        current = location;
    }
}

namespace application {
namespace {

constexpr std::string_view built_in_web_server = "https://updates.zarn.example";

// At most five digits keeps std::stol far from overflow; "65535" passes, "0" and "65536" do not.
bool is_port(std::string_view text) {
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        return false;
    const long number = std::stol(std::string(text));
    return number >= 1 && number <= 65535;
}

// Checks characters, not structure: "[::1]" and "a-b.example" pass, while "[]" and any name with
// '@' or '/' fail.
bool is_host(std::string_view host) {
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        return std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        });
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
    });
}

// "https://" with any host, or "http://" with a host of this machine, each with an optional port and
// nothing after them but one '/', which is dropped.
std::optional<std::string> web_server_address(std::string value) {
    if (!value.empty() && value.back() == '/')
        value.pop_back();
    const bool secure = value.starts_with("https://");
    if (!secure && !value.starts_with("http://"))
        return std::nullopt;
    const std::string_view authority = std::string_view(value).substr(secure ? 8 : 7);
    const std::size_t bracket = authority.rfind(']');
    // The search starts at the closing bracket, because an IPv6 host has colons of its own:
    // "[::1]:8080" splits into "[::1]" and "8080".
    const std::size_t colon = authority.find(':', bracket == std::string_view::npos ? 0 : bracket);
    const std::string_view host = authority.substr(0, colon);
    // A path, query or user name is refused here without a test of its own, since its '/', '?' or
    // '@' is valid in neither a host nor a port.
    if (!is_host(host) || (colon != std::string_view::npos && !is_port(authority.substr(colon + 1))) ||
        (!secure && !is_loopback_host(host)))
        return std::nullopt;
    return value;
}

}  // namespace

std::string web_server() {
    const std::string setting = get_env("ZARN_WEB_SERVER");
    if (setting.empty())
        return std::string(built_in_web_server);
    if (auto address = web_server_address(setting))
        return *address;
    static std::atomic<bool> reported{false};
    // exchange returns the earlier value, so even with several threads calling at once a single
    // one writes the message.
    if (!reported.exchange(true))
        err << "ZARN_WEB_SERVER is not a web server address; using https://updates.zarn.example\n";
    return std::string(built_in_web_server);
}

}  // namespace application
}  // namespace bv::core
