/*
 * Translates a colon-separated wildcard list into one regular expression and matches whole names
 * against it. Escaping runs before translation, so punctuation in a mask stays literal while the
 * wildcards keep their meaning. A predicate sorts its masks once, when it is built, and then
 * answers the simple cases without running the expression.
 */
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
        // '*' and '?' are not in the list because wildcard_to_regex translates them. strchr also
        // finds the terminating NUL, hence the second test.
        if (std::strchr(special, c) != nullptr && c != '\0')
            result += '\\';
        result += c;
    }
    return result;
}

// Each mask becomes one group: "*.mp3:a?" is escaped to "*\.mp3:a?" and becomes
// "(.*\.mp3)|(a.{1})".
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
            // Copies an escaped pair in one step; the second half of an escaped backslash would
            // otherwise be taken for the start of another pair.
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

namespace {

// A mask of stars alone becomes ".*", which any name matches; an empty list becomes "()", which only the
// empty name matches. Blanks are dropped before either is told.
bool any_mask_only_stars(const std::string& masks) {
    bool stars_only = true;
    bool any_star = false;
    for (const char c : masks) {
        // A colon closes one mask and resets both flags, so "a:*" is true through its second mask;
        // the last mask is judged after the loop.
        if (c == ':') {
            if (stars_only && any_star)
                return true;
            stars_only = true;
            any_star = false;
        } else if (c == '*') {
            any_star = true;
        } else if (c != ' ') {
            stars_only = false;
        }
    }
    return stars_only && any_star;
}

// True for an empty list as well, but not for ":", which goes to the expression "()|()".
bool only_blanks(const std::string& masks) {
    return masks.find_first_not_of(' ') == std::string::npos;
}

}  // namespace

predicate::predicate(const std::string& masks)
    : shortcut_(any_mask_only_stars(masks) ? shortcut::every_name
                : only_blanks(masks)       ? shortcut::empty_name
                                           : shortcut::none),
      expression_(std::make_shared<const boost::regex>(wildcard_to_regex(masks))) {}

bool predicate::operator()(const std::string& name) const {
    if (shortcut_ == shortcut::every_name)
        return true;
    if (shortcut_ == shortcut::empty_name)
        return name.empty();
    try {
        return boost::regex_match(name, *expression_);
    } catch (const std::runtime_error& e) {
        debug << "regex match abandoned: '" << name << "' against '" << expression_->str()
              << "': " << e.what() << "\n";
        throw match_abandoned(e.what());
    }
}

}  // namespace filter

bool less::operator()(const std::string& first, const std::string& second) const {
    return std::strcmp(first.c_str(), second.c_str()) < 0;
}

}  // namespace bv::core
