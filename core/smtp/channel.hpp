// The byte stream under one SMTP client: an APR allocator, pool and TCP socket, with TLS (OpenSSL
// through a BIO on the APR socket) once started. Every wait is bounded by the channel's time-out and
// taken in steps of at most a quarter of a second, between which a stop flag, when given, is read: once
// it is set every operation fails at once. Owned and used by one client, on that client's thread only
// (the flag may be set from any thread).
#pragma once

#include <apr_network_io.h>
#include <apr_pools.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;
typedef struct bio_method_st BIO_METHOD;
typedef struct bio_st BIO;

namespace bv::core::smtp {

class channel {
  public:
    explicit channel(std::chrono::milliseconds timeout, const std::atomic<bool>* stop = nullptr);
    ~channel();

    channel(const channel&) = delete;
    channel& operator=(const channel&) = delete;

    // Each answers true, or false with error() telling why.
    bool open(const std::string& host, std::uint16_t port);
    bool local_name(std::string& name);
    // Handshakes and checks the server's certificate chain and that it names host.
    bool start_tls(const std::string& host);
    bool send(const std::string& bytes);
    // Receives at least one and at most size bytes, appended to into.
    bool receive(std::string& into, std::size_t size, std::chrono::steady_clock::time_point deadline);
    // Ends TLS, shuts the socket down both ways and closes it; the pool and allocator go with the channel.
    void close();

    bool secure() const { return secure_; }
    const std::string& error() const { return error_; }

  private:
    bool apr_failed(apr_status_t status);
    bool tls_failed(int result);
    bool set_wait(std::chrono::milliseconds wait);
    bool connect_socket();
    // Waits until the socket is ready for events (POLLIN or POLLOUT), in steps that read the stop
    // flag; false with error() set when the deadline passed or the flag was set.
    bool wait_ready(short events, std::chrono::steady_clock::time_point deadline);
    bool is_stopped() const { return stop_ != nullptr && stop_->load(); }

    static int bio_write(BIO* bio, const char* data, int size);
    static int bio_read(BIO* bio, char* data, int size);
    static long bio_ctrl(BIO* bio, int command, long number, void* pointer);

    std::chrono::milliseconds timeout_;
    const std::atomic<bool>* stop_;
    // The deadline of the operation under way, for the waits of the TLS layer's reads and writes.
    std::chrono::steady_clock::time_point deadline_{};
    apr_allocator_t* allocator_ = nullptr;
    apr_pool_t* pool_ = nullptr;
    apr_socket_t* socket_ = nullptr;
    apr_sockaddr_t* address_ = nullptr;
    SSL_CTX* context_ = nullptr;
    BIO_METHOD* bio_method_ = nullptr;
    SSL* ssl_ = nullptr;
    bool secure_ = false;                   // the handshake completed
    bool tls_broken_ = false;               // a TLS call failed: no close-notify then
    apr_status_t io_status_ = APR_SUCCESS;  // the last socket status seen by the TLS layer
    std::string error_;
};

}  // namespace bv::core::smtp
