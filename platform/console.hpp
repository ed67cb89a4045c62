// The process's standard output and standard error as raw byte sinks.
// Safe from any thread; a write never fails visibly, even with the stream closed.
#pragma once

#include <cstddef>
#include <string_view>

namespace bv::platform::console {

enum class stream { output, error };

// Writes the bytes exactly as they are; the result is ignored by design.
void write(stream s, const char* data, std::size_t size) noexcept;
void write(stream s, std::string_view text) noexcept;

}  // namespace bv::platform::console
