#include "platform/console.hpp"

#include <unistd.h>

#include "platform/write_file.hpp"

namespace bv::platform::console {

void write(stream s, const char* data, std::size_t size) noexcept {
    // A console that takes nothing more has nowhere to say so.
    write_all(s == stream::output ? STDOUT_FILENO : STDERR_FILENO, std::string_view(data, size));
}

void write(stream s, std::string_view text) noexcept {
    write(s, text.data(), text.size());
}

}  // namespace bv::platform::console
