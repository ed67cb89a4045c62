/*
 * Passes each text to the connected slots and, with echo on, to the console, all under one lock,
 * so texts from different threads do not mix.
 */
#include "core/log_channel.hpp"

namespace bv::core {

log_channel& log_channel::operator<<(const char* text) {
    // Building a std::string from a null pointer is undefined, so null becomes empty text.
    return write(text ? std::string(text) : std::string());
}

log_channel& log_channel::operator<<(std::string text) {
    return write(text);
}

boost::signals2::connection log_channel::connect(const signal_type::slot_type& slot) {
    std::lock_guard guard(lock_);
    return signal_.connect(slot);
}

void log_channel::disconnect_all() {
    std::lock_guard guard(lock_);
    signal_.disconnect_all_slots();
}

log_channel& log_channel::write(const std::string& text) {
    std::lock_guard guard(lock_);
    signal_(text);
    if (echo.load(std::memory_order_relaxed))
        platform::console::write(sink_, text);
    return *this;
}

}  // namespace bv::core
