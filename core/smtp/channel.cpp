#include "core/smtp/channel.hpp"

#include <apr_portable.h>
#include <apr_strings.h>
#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace bv::core::smtp {

namespace {

using clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds wait_step{250};
constexpr const char* stopped_text = "the sending was stopped";

std::string apr_error_text(apr_status_t status) {
    char text[256];
    apr_strerror(status, text, sizeof text);
    return text;
}

// Takes the oldest entry of OpenSSL's error queue, which is normally the root cause; the fixed
// text serves when the queue is empty.
std::string openssl_error_text() {
    const unsigned long code = ERR_get_error();
    if (code == 0)
        return "TLS failure";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// Sixteen bytes hold an address of either family. start_tls needs the distinction because
// certificates list addresses separately from host names.
bool is_ip_address(const std::string& host) {
    unsigned char address[16];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

}  // namespace

channel::channel(std::chrono::milliseconds timeout, const std::atomic<bool>* stop)
    : timeout_(timeout), stop_(stop) {}

// The order matters: close still uses the TLS object and the socket, freeing the TLS object frees
// its BIO and so must precede the BIO method, and the pool must go before the allocator it draws
// from.
channel::~channel() {
    close();
    if (ssl_ != nullptr)
        SSL_free(ssl_);
    if (bio_method_ != nullptr)
        BIO_meth_free(bio_method_);
    if (context_ != nullptr)
        SSL_CTX_free(context_);
    if (pool_ != nullptr)
        apr_pool_destroy(pool_);
    if (allocator_ != nullptr)
        apr_allocator_destroy(allocator_);
}

bool channel::apr_failed(apr_status_t status) {
    if (status == APR_SUCCESS)
        return false;
    error_ = apr_error_text(status);
    return true;
}

// Applies to each later socket call until it is set again. APR counts in microseconds, so 1000 ms
// becomes 1000000; a negative value would make it wait forever, which the lower bound of 1 also
// prevents.
bool channel::set_wait(std::chrono::milliseconds wait) {
    // A wait of zero would make the socket non-blocking without waiting at all.
    const auto micros = std::max<std::int64_t>(1, std::chrono::microseconds(wait).count());
    return !apr_failed(apr_socket_timeout_set(socket_, micros));
}

bool channel::wait_ready(short events, clock::time_point deadline) {
    apr_os_sock_t fd = -1;
    if (apr_failed(apr_os_sock_get(&fd, socket_)))
        return false;
    for (;;) {
        if (is_stopped()) {
            error_ = stopped_text;
            return false;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now());
        if (left <= std::chrono::milliseconds(0)) {
            error_ = apr_error_text(APR_TIMEUP);
            return false;
        }
        pollfd ready{fd, events, 0};
        const int found = ::poll(&ready, 1, static_cast<int>(std::min(left, wait_step).count()));
        if (found > 0)
            return true;
        if (found < 0 && errno != EINTR) {
            error_ = apr_error_text(APR_FROM_OS_ERROR(errno));
            return false;
        }
    }
}

bool channel::open(const std::string& host, std::uint16_t port) {
    // Unmanaged: the pool has no parent, so clients on different threads share no APR state.
    if (apr_failed(apr_allocator_create(&allocator_)) ||
        apr_failed(apr_pool_create_unmanaged_ex(&pool_, nullptr, allocator_)))
        return false;
    if (apr_failed(apr_sockaddr_info_get(&address_, host.c_str(), APR_UNSPEC, port, APR_IPV4_ADDR_OK, pool_)))
        return false;
    // The socket takes the family of the address found, so a host known only by IPv6 is reached too.
    if (apr_failed(apr_socket_create(&socket_, address_->family, SOCK_STREAM, APR_PROTO_TCP, pool_)))
        return false;
    // Started without waiting, then waited for in steps, so that a stop is seen while it waits.
    if (apr_failed(apr_socket_opt_set(socket_, APR_SO_NONBLOCK, 1)) ||
        apr_failed(apr_socket_timeout_set(socket_, 0)) || !connect_socket() || !set_wait(timeout_)) {
        apr_socket_close(socket_);
        socket_ = nullptr;
        return false;
    }
    return true;
}

bool channel::connect_socket() {
    const apr_status_t started = apr_socket_connect(socket_, address_);
    if (started == APR_SUCCESS)
        return true;
    if (!APR_STATUS_IS_EINPROGRESS(started))
        return !apr_failed(started);
    if (!wait_ready(POLLOUT, clock::now() + timeout_))
        return false;
    apr_os_sock_t fd = -1;
    int error = 0;
    socklen_t size = sizeof error;
    if (apr_failed(apr_os_sock_get(&fd, socket_)))
        return false;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        error = errno;
    return !apr_failed(error == 0 ? APR_SUCCESS : APR_FROM_OS_ERROR(error));
}

// Needs the pool that open creates.
bool channel::local_name(std::string& name) {
    char text[APRMAXHOSTLEN + 1] = {};
    if (apr_failed(apr_gethostname(text, sizeof text, pool_)))
        return false;
    name = text;
    return true;
}

int channel::bio_write(BIO* bio, const char* data, int size) {
    auto* self = static_cast<channel*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    if (!self->wait_ready(POLLOUT, self->deadline_)) {
        self->io_status_ = APR_TIMEUP;
        return -1;
    }
    apr_size_t length = static_cast<apr_size_t>(size);
    self->io_status_ = apr_socket_send(self->socket_, data, &length);
    if (length > 0)
        return static_cast<int>(length);
    return self->io_status_ == APR_SUCCESS ? 0 : -1;
}

int channel::bio_read(BIO* bio, char* data, int size) {
    auto* self = static_cast<channel*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    if (!self->wait_ready(POLLIN, self->deadline_)) {
        self->io_status_ = APR_TIMEUP;
        return -1;
    }
    apr_size_t length = static_cast<apr_size_t>(size);
    self->io_status_ = apr_socket_recv(self->socket_, data, &length);
    if (length > 0)
        return static_cast<int>(length);
    return self->io_status_ == APR_EOF ? 0 : -1;
}

// The handshake flushes the BIO and fails when the answer isn't positive; the socket has no buffer
// here, so there is nothing to do.
long channel::bio_ctrl(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

bool channel::tls_failed(int result) {
    if (result > 0)
        return false;
    tls_broken_ = true;
    const int reason = SSL_get_error(ssl_, result);
    if (is_stopped())
        error_ = stopped_text;
    else if (reason == SSL_ERROR_ZERO_RETURN)
        error_ = apr_error_text(APR_EOF);
    else if (reason == SSL_ERROR_SYSCALL && io_status_ != APR_SUCCESS)
        error_ = apr_error_text(io_status_);
    else if (SSL_get_verify_result(ssl_) != X509_V_OK)
        error_ = X509_verify_cert_error_string(SSL_get_verify_result(ssl_));
    else
        error_ = openssl_error_text();
    ERR_clear_error();
    return true;
}

bool channel::start_tls(const std::string& host) {
    ERR_clear_error();
    context_ = SSL_CTX_new(TLS_client_method());
    if (context_ == nullptr) {
        error_ = openssl_error_text();
        return false;
    }
    SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
    SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_set_default_verify_paths(context_) != 1) {
        error_ = openssl_error_text();
        return false;
    }
    bio_method_ = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "apr socket");
    ssl_ = SSL_new(context_);
    if (bio_method_ == nullptr || ssl_ == nullptr) {
        error_ = openssl_error_text();
        return false;
    }
    BIO_meth_set_write(bio_method_, bio_write);
    BIO_meth_set_read(bio_method_, bio_read);
    BIO_meth_set_ctrl(bio_method_, bio_ctrl);
    BIO* bio = BIO_new(bio_method_);
    if (bio == nullptr) {
        error_ = openssl_error_text();
        return false;
    }
    BIO_set_data(bio, this);
    BIO_set_init(bio, 1);
    SSL_set_bio(ssl_, bio, bio);

    bool named;
    if (is_ip_address(host)) {
        named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host.c_str()) == 1;
    } else {
        SSL_set_hostflags(ssl_, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        named = SSL_set_tlsext_host_name(ssl_, host.c_str()) == 1 && SSL_set1_host(ssl_, host.c_str()) == 1;
    }
    if (!named) {
        error_ = openssl_error_text();
        return false;
    }
    deadline_ = clock::now() + timeout_;
    if (!set_wait(timeout_) || tls_failed(SSL_connect(ssl_)))
        return false;
    if (SSL_get_verify_result(ssl_) != X509_V_OK) {
        error_ = X509_verify_cert_error_string(SSL_get_verify_result(ssl_));
        return false;
    }
    secure_ = true;
    return true;
}

bool channel::send(const std::string& bytes) {
    if (socket_ == nullptr) {
        error_ = apr_error_text(APR_ENOSOCKET);
        return false;
    }
    if (!set_wait(timeout_))
        return false;
    deadline_ = clock::now() + timeout_;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t left = bytes.size() - done;
        if (secure_) {
            ERR_clear_error();
            const int sent =
                SSL_write(ssl_, bytes.data() + done, static_cast<int>(std::min<std::size_t>(left, INT_MAX)));
            if (tls_failed(sent))
                return false;
            done += static_cast<std::size_t>(sent);
        } else {
            if (!wait_ready(POLLOUT, deadline_))
                return false;
            apr_size_t length = left;
            const apr_status_t status = apr_socket_send(socket_, bytes.data() + done, &length);
            done += length;
            if (status != APR_SUCCESS && apr_failed(status))
                return false;
        }
    }
    return true;
}

bool channel::receive(std::string& into, std::size_t size, clock::time_point deadline) {
    if (socket_ == nullptr) {
        error_ = apr_error_text(APR_ENOSOCKET);
        return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
    if (left <= std::chrono::milliseconds(0)) {
        error_ = apr_error_text(APR_TIMEUP);
        return false;
    }
    if (!set_wait(left))
        return false;
    deadline_ = deadline;
    if (!secure_ && !wait_ready(POLLIN, deadline))
        return false;
    const std::size_t start = into.size();
    into.resize(start + size);
    std::size_t length = 0;
    bool ok;
    if (secure_) {
        ERR_clear_error();
        const int got =
            SSL_read(ssl_, into.data() + start, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
        ok = !tls_failed(got);
        length = ok ? static_cast<std::size_t>(got) : 0;
    } else {
        apr_size_t got = size;
        const apr_status_t status = apr_socket_recv(socket_, into.data() + start, &got);
        length = got;
        ok = length > 0 || !apr_failed(status == APR_SUCCESS ? APR_EOF : status);
    }
    into.resize(start + length);
    return length > 0 && ok;
}

void channel::close() {
    if (socket_ == nullptr)
        return;
    if (secure_ && !tls_broken_) {
        // Best effort close-notify, bounded by a short wait: the server may already be gone.
        const auto wait = std::min(timeout_, std::chrono::milliseconds(1000));
        set_wait(wait);
        deadline_ = clock::now() + wait;
        ERR_clear_error();
        SSL_shutdown(ssl_);
        ERR_clear_error();
    }
    apr_socket_shutdown(socket_, APR_SHUTDOWN_READWRITE);
    apr_socket_close(socket_);
    socket_ = nullptr;
}

}  // namespace bv::core::smtp
