#include "platform/temporary_names.hpp"

#include <unistd.h>

#include <cstdio>

namespace bv::platform {
namespace {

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

}  // namespace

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

}  // namespace bv::platform
