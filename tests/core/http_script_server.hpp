// Scripted HTTP and HTTPS servers for the download's tests. Each listens on 127.0.0.1 at an
// ephemeral port, serves one connection at a time on its own thread and stops by itself ten seconds
// after it started at the latest, so a client that misbehaves cannot keep a test alive.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace bv::test {

// A socket bound to 127.0.0.1 at a free port; listening or not (a port where nothing listens).
class loopback_socket {
  public:
    explicit loopback_socket(bool listening) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            (listening && ::listen(fd_, 4) != 0) ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("loopback_socket: cannot bind");
        port_ = ntohs(address.sin_port);
    }
    ~loopback_socket() { ::close(fd_); }
    loopback_socket(const loopback_socket&) = delete;
    loopback_socket& operator=(const loopback_socket&) = delete;

    int fd() const { return fd_; }
    std::uint16_t port() const { return port_; }
    std::string url(const std::string& scheme, const std::string& path) const {
        return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// Accepts connections one after the other and hands each, non-blocking, to the handler.
class loopback_server {
  public:
    using handler = std::function<void(loopback_server&, int fd)>;

    explicit loopback_server(handler serve)
        : serve_(std::move(serve)), end_(std::chrono::steady_clock::now() + std::chrono::seconds(10)) {
        thread_ = std::thread([this] { run(); });
    }
    ~loopback_server() { stop(); }
    loopback_server(const loopback_server&) = delete;
    loopback_server& operator=(const loopback_server&) = delete;

    void stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

    const loopback_socket& socket() const { return socket_; }

    // Waits for the events on fd; false once the server stops or its time is up.
    bool wait(int fd, short events) const {
        pollfd entry{fd, events, 0};
        while (!stop_ && std::chrono::steady_clock::now() < end_) {
            if (::poll(&entry, 1, 20) > 0)
                return true;
        }
        return false;
    }

    // Sends all bytes unless the peer goes or the server stops first.
    bool send_all(int fd, const std::string& bytes) const {
        for (std::size_t sent = 0; sent < bytes.size();) {
            if (!wait(fd, POLLOUT))
                return false;
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

  private:
    void run() {
        while (wait(socket_.fd(), POLLIN)) {
            const int fd = ::accept4(socket_.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0)
                continue;
            serve_(*this, fd);
            ::close(fd);
        }
    }

    loopback_socket socket_{true};
    handler serve_;
    std::chrono::steady_clock::time_point end_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// What the HTTP server sends for one path, and what it does after.
struct http_reply {
    enum class ending { close, silence, endless_chunks };
    std::string bytes;
    ending then = ending::close;
};

inline std::string http_response(const std::string& status, const std::string& body,
                                 const std::string& headers = "") {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers +
           "Connection: close\r\n\r\n" + body;
}

inline std::string chunked_response(const std::vector<std::string>& chunks) {
    std::string text = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    for (const auto& chunk : chunks) {
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        text += size + chunk + "\r\n";
    }
    return text + "0\r\n\r\n";
}

// Answers each request by its path from the routes, 404 for any other path, and records the paths.
class http_script_server {
  public:
    explicit http_script_server(std::map<std::string, http_reply> routes) : routes_(std::move(routes)) {}

    std::string url(const std::string& path) const { return server_.socket().url("http", path); }

    std::vector<std::string> paths() const {
        std::lock_guard lock(mutex_);
        return paths_;
    }

  private:
    void serve(loopback_server& server, int fd) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            if (!server.wait(fd, POLLIN))
                return;
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        const std::size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        {
            std::lock_guard lock(mutex_);
            paths_.push_back(path);
        }
        const auto route = routes_.find(path);
        const http_reply reply =
            route != routes_.end() ? route->second : http_reply{http_response("404 Not Found", "")};
        if (!server.send_all(fd, reply.bytes))
            return;
        if (reply.then == http_reply::ending::silence) {
            while (server.wait(fd, POLLIN) && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
        } else if (reply.then == http_reply::ending::endless_chunks) {
            while (server.send_all(fd, "10\r\n0123456789abcdef\r\n")) {
            }
        }
    }

    std::map<std::string, http_reply> routes_;
    mutable std::mutex mutex_;
    std::vector<std::string> paths_;
    loopback_server server_{[this](loopback_server& server, int fd) { serve(server, fd); }};
};

// Offers the certificate in a TLS handshake and records why the handshake failed; a handshake that
// succeeds is answered with a 200 so that a client that wrongly trusts the certificate gets a body.
class tls_script_server {
  public:
    tls_script_server(const std::string& certificate_file, const std::string& key_file)
        : context_(SSL_CTX_new(TLS_server_method())) {
        if (!context_ || SSL_CTX_use_certificate_chain_file(context_, certificate_file.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(context_, key_file.c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("tls_script_server: cannot load the certificate");
        server_ =
            std::make_unique<loopback_server>([this](loopback_server& server, int fd) { serve(server, fd); });
    }
    ~tls_script_server() {
        server_.reset();
        SSL_CTX_free(context_);
    }
    tls_script_server(const tls_script_server&) = delete;
    tls_script_server& operator=(const tls_script_server&) = delete;

    std::string url(const std::string& path) const { return server_->socket().url("https", path); }

    // Stops serving and answers the reason of the last failed handshake, "" when none failed.
    std::string failure() {
        server_->stop();
        return failure_;
    }

  private:
    void serve(loopback_server& server, int fd) {
        SSL* ssl = SSL_new(context_);
        SSL_set_fd(ssl, fd);
        ERR_clear_error();
        for (int result; (result = SSL_accept(ssl)) != 1;) {
            const int error = SSL_get_error(ssl, result);
            if ((error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) ||
                !server.wait(fd, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT)) {
                char text[256] = "handshake ended";
                if (const unsigned long code = ERR_get_error())
                    ERR_error_string_n(code, text, sizeof text);
                failure_ = text;
                SSL_free(ssl);
                return;
            }
        }
        const std::string reply = http_response("200 OK", "trusted");
        SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }

    SSL_CTX* context_;
    std::string failure_;  // written on the serving thread, read after it has stopped
    std::unique_ptr<loopback_server> server_;
};

}  // namespace bv::test
