#include "platform/temporary_names.hpp"

#include "platform/paths.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

namespace bv::platform {
namespace {

// With the prefix ".zarn-save-" and 8 digits, ".zarn-save-412-00ab12cd" passes: "412" is all
// decimal and the rest is 8 lowercase hex digits. An empty process id or an uppercase digit fails.
bool has_form(std::string_view name, std::string_view prefix, std::size_t hex_digits) {
    if (name.substr(0, prefix.size()) != prefix)
        return false;
    name.remove_prefix(prefix.size());
    const auto dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos)
        return false;
    for (const char c : name.substr(0, dash))
        if (c < '0' || c > '9')
            return false;
    const std::string_view hex = name.substr(dash + 1);
    if (hex.size() != hex_digits)
        return false;
    for (const char c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// The pid in a name of either form; 0 for any other name.
long pid_of(std::string_view name) {
    if (!is_temporary_name(name))
        return 0;
    name.remove_prefix(std::string_view(".zarn-copy-").size());
    long pid = 0;
    for (const char c : name.substr(0, name.find('-'))) {
        if (pid > 100000000)
            return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

// The executable a process runs, without the mark of one replaced since it started; empty when it
// cannot be read.
std::string executable_of(const std::string& process) {
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(("/proc/" + process + "/exe").c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
        return {};
    target.resize(static_cast<std::size_t>(length));
    constexpr std::string_view replaced = " (deleted)";
    if (target.size() > replaced.size() && target.ends_with(replaced))
        target.resize(target.size() - replaced.size());
    return target;
}

}  // namespace

bool is_abandoned_temporary(std::string_view name, std::uint32_t owner) {
    const long pid = pid_of(name);
    if (pid <= 0 || owner != static_cast<std::uint32_t>(::geteuid()))
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return true;
    if (pid == static_cast<long>(::getpid()))
        return false;
    const std::string own = executable_of("self");
    errno = 0;
    const std::string other = executable_of(std::to_string(pid));
    // A process whose executable cannot be read may be this program under another user: it stays.
    // A process that ended meanwhile, or has ended and not yet been reaped, has no executable.
    if (other.empty())
        return errno == ENOENT;
    return !own.empty() && other != own;
}

std::string copy_temporary_name(unsigned long long random) {
    char name[64];
    std::snprintf(name, sizeof name, ".zarn-copy-%d-%016llx", static_cast<int>(::getpid()), random);
    return name;
}

std::string save_temporary_name(unsigned random) {
    char name[48];
    std::snprintf(name, sizeof name, ".zarn-save-%d-%08x", static_cast<int>(::getpid()), random);
    return name;
}

bool is_temporary_name(std::string_view name) {
    return has_form(name, ".zarn-copy-", 16) || has_form(name, ".zarn-save-", 8);
}

std::string fresh_temporary_name(temporary_kind kind) {
    std::random_device random;
    if (kind == temporary_kind::save)
        return save_temporary_name(random());
    // One draw gives 32 bits, so two fill the 16 hex digits.
    return copy_temporary_name((static_cast<unsigned long long>(random()) << 32) | random());
}

int take_temporary_name(temporary_kind kind, const std::function<int(const std::string& name)>& take) {
    // Starting from EEXIST lets the first attempt run, and is also the answer left when all
    // attempts collide.
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt)
        error = take(fresh_temporary_name(kind));
    return error;
}

int create_temporary_file(int at, const std::string& folder, temporary_kind kind, std::string& name) {
    int fd = -1;
    const int error = take_temporary_name(kind, [&](const std::string& candidate) {
        name = join_path(folder, candidate);
        fd = ::openat(at, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
        return fd >= 0 ? 0 : errno;
    });
    errno = error;
    return fd;
}

}  // namespace bv::platform
