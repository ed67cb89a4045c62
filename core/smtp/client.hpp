// One plain-text message to a mail server over SMTP: greeting, TLS, log-in, envelope, header and body.
// A caller builds one client per message on its own thread, fills its fields, connects, sends and
// destroys it; a client is used by one thread only. APR must be initialised by the process first.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bv::core::smtp {

class channel;

class client {
  public:
    client();
    virtual ~client();

    client(const client&) = delete;
    client& operator=(const client&) = delete;

    // An empty address answers false and adds nothing; otherwise one "To" recipient.
    bool add_recipient(const std::string& address, const std::string& name);

    // Opens (or re-opens) the connection: greets with EHLO (HELO when EHLO is refused), starts TLS at
    // once on port 465 and otherwise upgrades with STARTTLS when the server offers it. The server's
    // certificate and name are checked against the system's trust store (OpenSSL's default paths, so
    // SSL_CERT_FILE and SSL_CERT_DIR apply). Answers true when the connection is open and greeted.
    bool connect(const std::string& host, std::uint16_t port);

    // Runs the dialogue for the message; answers true only when no step failed. A log-in is never
    // attempted on a connection without TLS: the send then answers false.
    bool send();

    // Says QUIT and frees the connection; clears the connected and failed flags.
    void disconnect();

    std::string body;
    std::string subject;
    std::string sender_name;
    std::string sender_address;
    std::string reply_to_address;
    // 0 no log-in, 1 AUTH LOGIN, 2 AUTH PLAIN; any other value logs in neither way.
    std::int32_t auth_method = 0;
    std::string user_name;
    std::string password;
    // Every connect, send and receive gives up after this long; a time-out is a failure.
    std::chrono::milliseconds timeout = std::chrono::seconds(60);
    // When given, may be set from another thread: every wait on the network then ends within a
    // quarter of a second and each step fails.
    const std::atomic<bool>* stop = nullptr;

  private:
    struct recipient {
        std::string name;
        std::string address;
    };

    std::string format_header() const;
    void send_line(const std::string& text, bool traced = true);
    // Reads one whole reply into last_reply_; answers its code, 0 when it has none or none arrived. A
    // code outside the accepted ones (only 250 after the message's final dot) sets the failed flag.
    int read_reply(bool final_dot = false);
    // Greeting, EHLO (or HELO) and, when offered, STARTTLS with a second EHLO.
    bool greet(const std::string& host, const std::string& local_name);
    bool start_tls(const std::string& host);
    void fail(const std::string& text);
    void drop_connection();

    bool connected_ = false;
    bool failed_ = false;
    std::unique_ptr<channel> channel_;
    std::string pending_;  // bytes received after the last reply read
    std::string last_reply_;
    std::vector<recipient> to_;
    std::vector<recipient> cc_;
    std::vector<recipient> bcc_;
};

}  // namespace bv::core::smtp
