// A log channel: every text piece written with << is handed to the channel's slots and, while echo is
// on, written to its console sink at once. Safe for concurrent writers: one << runs under the
// channel's own lock, so pieces never mix. Slots run on the writing thread with that lock held and
// must not write to a log channel themselves.
#pragma once

#include <boost/signals2/signal.hpp>

#include <atomic>
#include <charconv>
#include <concepts>
#include <mutex>
#include <string>

#include "platform/console.hpp"

namespace bv::core {

using stdout_sink = std::integral_constant<platform::console::stream, platform::console::stream::output>;
using stderr_sink = std::integral_constant<platform::console::stream, platform::console::stream::error>;

class log_channel {
  public:
    using signal_type = boost::signals2::signal<void(const std::string&)>;

    template <class Sink>
    log_channel(Sink, bool echo_on) : echo(echo_on), sink_(Sink::value) {}

    log_channel(const log_channel&) = delete;
    log_channel& operator=(const log_channel&) = delete;

    log_channel& operator<<(const char* text);
    log_channel& operator<<(std::string text);
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) log_channel& operator<<(T value) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        return write(std::string(digits, end));
    }

    // Slots are connected and disconnected under the channel's lock.
    boost::signals2::connection connect(const signal_type::slot_type& slot);
    void disconnect_all();

    // Set once by the option store, before any service thread starts.
    std::atomic<bool> echo;

  private:
    log_channel& write(const std::string& text);

    std::mutex lock_;
    signal_type signal_;
    platform::console::stream sink_;
};

// The four process-wide channels, defined with the other process-wide objects.
extern log_channel out;
extern log_channel err;
extern log_channel verbose;
extern log_channel debug;

}  // namespace bv::core
