// A scripted SMTP server for the client's tests: listens on 127.0.0.1 at an ephemeral port, serves one
// connection on its own thread, answers each line received with the script's next reply (the first
// reply is the greeting) and records every line. Once the script is used up it stays silent.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace bv::test {

class script_server {
  public:
    // Each reply is sent as it stands; with split, line by line with a pause in between, so that
    // one reply arrives in several pieces.
    explicit script_server(std::vector<std::string> replies, bool split = false)
        : script_(replies.begin(), replies.end()), split_(split) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("script_server: cannot listen");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }

    ~script_server() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        ::close(listener_);
    }

    // Waits until the client has closed the connection (10 seconds at most), then stops serving.
    void finish() {
        for (int i = 0; i < 500 && !done_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

    script_server(const script_server&) = delete;
    script_server& operator=(const script_server&) = delete;

    std::uint16_t port() const { return port_; }

    // Every line received so far, each with its line break; the message's data lines included.
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::string all_text() const {
        std::string text;
        for (const auto& line : lines())
            text += line;
        return text;
    }
    // The message's data as received between the go-ahead and the final dot line (inclusive).
    std::string data() const {
        std::lock_guard lock(mutex_);
        return data_;
    }

  private:
    bool wait_readable(int fd) {
        pollfd entry{fd, POLLIN, 0};
        while (!stop_) {
            const int ready = ::poll(&entry, 1, 20);
            if (ready > 0)
                return true;
        }
        return false;
    }

    void reply(int fd, const std::string& line = {}) {
        if (script_.empty())
            return;
        const std::string text = script_.front();
        script_.pop_front();
        if (line.rfind("DATA", 0) == 0 && text.rfind("354", 0) == 0)
            in_data_ = true;
        if (!split_) {
            ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
            return;
        }
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = text.find('\n', start);
            end = end == std::string::npos ? text.size() : end + 1;
            ::send(fd, text.data() + start, end - start, MSG_NOSIGNAL);
            start = end;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    void serve() {
        if (!wait_readable(listener_))
            return;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            done_ = true;
            return;
        }
        reply(fd);
        std::string pending;
        char buffer[4096];
        while (wait_readable(fd)) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            pending.append(buffer, static_cast<std::size_t>(got));
            std::size_t end;
            while ((end = pending.find('\n')) != std::string::npos) {
                const std::string line = pending.substr(0, end + 1);
                pending.erase(0, end + 1);
                {
                    std::lock_guard lock(mutex_);
                    lines_.push_back(line);
                    if (in_data_)
                        data_ += line;
                }
                if (in_data_ && line != ".\r\n")
                    continue;
                in_data_ = false;
                reply(fd, line);
            }
        }
        ::close(fd);
        done_ = true;
    }

    std::deque<std::string> script_;
    bool split_;
    bool in_data_ = false;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::string data_;
    std::thread thread_;
};

}  // namespace bv::test
