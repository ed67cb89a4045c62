#include "core/exception.hpp"

#include "core/log_channel.hpp"

namespace bv::core {

exception::exception(const char* message) : message_(message) {
    try {
        debug << "exception in: "
              << "\n";
    } catch (...) {
        // A failing trace must not replace the failure being reported.
    }
}

const char* exception::what() const noexcept {
    return "Unknown exception";
}

}  // namespace bv::core
