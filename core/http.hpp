// One HTTP(S) GET into memory, bounded in time, size and redirects, and the address of the maker's web
// server. A download runs on the calling thread with a handle of its own, so any thread may download;
// the process must have called curl_global_init before the first one.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace bv::core {

struct http_limits {
    std::chrono::milliseconds connect_timeout{10'000};
    std::chrono::milliseconds total_timeout{30'000};  // for the whole chain of redirects
    std::size_t max_body = 1024 * 1024;
    int max_redirects = 3;
};

// Fetches an http or https URL, following redirects (never from https to http, and from a loopback
// http address only to loopback or https). Only a whole body of a 2xx response reaches the stream, in
// one write, and the answer is true; on any failure the stream is left exactly as it was. A stop flag,
// when given, may be set from another thread: the download then ends within a tenth of a second or
// so, as a failure.
bool http_get(const std::string& url, std::ostream& stream, const http_limits& limits = {},
              const std::atomic<bool>* stop = nullptr);

// Whether http_get follows a redirect from one absolute URL to the other: to https always; to http
// only from http, and from a loopback host (127.0.0.1, [::1], localhost) only to a loopback host.
bool http_redirect_allowed(const std::string& from, const std::string& to);

}  // namespace bv::core

namespace bv::core::application {

// ZARN_WEB_SERVER when it holds a web server address (one trailing '/' dropped), else the built-in
// address; an unusable value is reported once per process on the error channel.
std::string web_server();

}  // namespace bv::core::application
