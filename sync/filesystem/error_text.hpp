// The system's message for an error code that the directory layer reported, without a trailing line
// break; empty when the system has none. Callable from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace bv::sync::filesystem {

// The copy operations throw this: the errno code of the step that failed.
using error_code = std::uint32_t;

std::string error_text(error_code code);

}  // namespace bv::sync::filesystem
