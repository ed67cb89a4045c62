/*
 * Reads facts about the process from the C library and from /proc: variables, two password-entry
 * fields fetched through one helper by member pointer, and the target of the executable's link.
 */
#include "platform/environment.hpp"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <vector>

namespace bv::platform::environment {

std::optional<std::string> get(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value)
        return std::nullopt;
    return std::string(value);
}

namespace {

// One field of the effective user's entry in the password database; "" when there is none.
std::string account_field(char* passwd::*field) {
    // sysconf answers -1 when the system sets no limit; the buffer then gets 16384 bytes.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !(found->*field))
        return {};
    return found->*field;
}

}  // namespace

std::string account_home() {
    return account_field(&passwd::pw_dir);
}

std::string account_name() {
    return account_field(&passwd::pw_name);
}

std::string executable_path() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        // readlink cuts silently and adds no terminator, so a full buffer may hold a cut path:
        // 4096 bytes back from 4096 means another try with 8192.
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace bv::platform::environment
