/*
 * Pushes bytes straight to a descriptor with ::write, repeating after partial writes until all are
 * taken or the descriptor refuses; the string_view overload hands its pointer and length on.
 */
#include "platform/console.hpp"

#include <unistd.h>
#include <cerrno>

namespace bv::platform::console {

void write(stream s, const char* data, std::size_t size) noexcept {
    const int fd = s == stream::output ? STDOUT_FILENO : STDERR_FILENO;
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void write(stream s, std::string_view text) noexcept {
    write(s, text.data(), text.size());
}

}  // namespace bv::platform::console
