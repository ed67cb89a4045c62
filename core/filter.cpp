#include "core/filter.hpp"

#include <cstring>
#include <stdexcept>

#include "core/log_channel.hpp"

namespace bv::core {

namespace filter {

std::string escape_regex(const std::string& text) {
    static constexpr char special[] = "$()+.[\\]^{|}";
    std::string result;
    result.reserve(text.size() * 2);
    for (const char c : text) {
        if (std::strchr(special, c) != nullptr && c != '\0')
            result += '\\';
        result += c;
    }
    return result;
}

std::string wildcard_to_regex(const std::string& masks) {
    const std::string escaped = escape_regex(masks);
    std::string result = "(";
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        switch (c) {
            case ' ':
                break;
            case '*':
                result += ".*";
                break;
            case '?':
                result += ".{1}";
                break;
            case ':':
                result += ")|(";
                break;
            case '\\':
                result += c;
                if (i + 1 < escaped.size())
                    result += escaped[++i];
                break;
            default:
                result += c;
        }
    }
    result += ")";
    debug << "regex translate: '" << masks << "' -> '" << escaped << "' -> '" << result << "' ...\n";
    return result;
}

predicate::predicate(const std::string& masks)
    : expression_(std::make_shared<const boost::regex>(wildcard_to_regex(masks))) {}

bool predicate::operator()(const std::string& name) const {
    try {
        return boost::regex_match(name, *expression_);
    } catch (const std::runtime_error& e) {
        debug << "regex match abandoned: '" << name << "' against '" << expression_->str()
              << "': " << e.what() << "\n";
        throw match_abandoned(e.what());
    }
}

}  // namespace filter

bool less::operator()(const std::string& first, std::string second) const {
    return std::strcmp(first.c_str(), second.c_str()) < 0;
}

}  // namespace bv::core
