// A one-connection mail server on 127.0.0.1 for the e-mail report's tests: it answers every command
// with success, keeps the commands and the message data it received, and gives up after a few
// seconds without a client. Started and read by the test's thread; serves on its own thread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace bv::test {

// The serving thread fills commands_, data_ and contacted_ without a lock, so a test calls wait()
// before it reads them: the join puts those writes before its reads. Copying is deleted because
// the thread works on this very object through its captured pointer.
class fake_mail_server {
public:
    fake_mail_server() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Port 0, left by the zeroed structure, lets the system choose a free port, so tests
        // running side by side do not collide; getsockname then tells which one it was.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Starts last, once the socket listens: a client may connect as soon as the constructor
        // returns and waits in the queue until serve() accepts it.
        thread_ = std::thread([this] { serve(); });
    }
    ~fake_mail_server() {
        // The join comes before the close because serve() still uses listener_; with no client it
        // can take the full five seconds.
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    fake_mail_server(const fake_mail_server&) = delete;
    fake_mail_server& operator=(const fake_mail_server&) = delete;

    std::uint16_t port() const { return port_; }
    // Waits for the dialogue to end; then the commands (without their line ends) and the data.
    void wait() {
        if (thread_.joinable()) thread_.join();
    }
    const std::vector<std::string>& commands() const { return commands_; }
    const std::string& data() const { return data_; }
    bool contacted() const { return contacted_; }

private:
    void serve() {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 5000) <= 0) return;
        const int peer = ::accept(listener_, nullptr, nullptr);
        if (peer < 0) return;
        contacted_ = true;
        // The negation before the cast to void quiets the unused-result warning of write().
        const auto say = [peer](const std::string& text) { (void)!::write(peer, text.data(), text.size()); };
        say("220 fake ready\r\n");
        // Bytes received but not yet used: one read can bring half a line or several commands at
        // once.
        std::string pending;
        bool in_data = false;
        for (;;) {
            pollfd reading{peer, POLLIN, 0};
            if (::poll(&reading, 1, 5000) <= 0) break;
            char buffer[4096];
            const auto got = ::read(peer, buffer, sizeof buffer);
            if (got <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(got));
            bool quit = false;
            for (;;) {
                if (in_data) {
                    // For the text Hi the bytes are Hi\r\n.\r\n and end is 2: data_ takes 4 bytes,
                    // the line end included, and 7 leave pending, the dot line with them.
                    const auto end = pending.find("\r\n.\r\n");
                    if (end == std::string::npos) break;
                    data_ = pending.substr(0, end + 2);
                    pending.erase(0, end + 5);
                    in_data = false;
                    say("250 queued\r\n");
                    continue;
                }
                const auto end = pending.find("\r\n");
                if (end == std::string::npos) break;
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 2);
                commands_.push_back(line);
                if (line == "DATA") {
                    in_data = true;
                    say("354 go on\r\n");
                } else if (line == "QUIT") {
                    say("221 bye\r\n");
                    quit = true;
                    break;
                } else {
                    say("250 ok\r\n");
                }
            }
            if (quit) break;
        }
        ::close(peer);
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::vector<std::string> commands_;
    std::string data_;
    bool contacted_ = false;
};

}  // namespace bv::test
