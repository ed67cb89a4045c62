/*
 * Checks wizard input as text only: names against one character pattern, and folder pairs by
 * splitting both paths into elements and comparing them in order.
 */
#include "core/validate.hpp"

#include <boost/filesystem/path.hpp>
#include <boost/regex.hpp>

#include <vector>

namespace bv::core::validate {

void check_name(const std::string& name) {
    static const boost::regex allowed("[[:alnum:] \\-+._]*");
    // The whole name must match, not just a part of it; the '*' also admits an empty name.
    if (!boost::regex_match(name, allowed))
        throw bad_parameter();
}

namespace {

// The path's elements without the empty and "." ones that trailing separators and "./" leave behind.
std::vector<std::string> elements(const std::string& text) {
    std::vector<std::string> result;
    for (const auto& element : boost::filesystem::path(text)) {
        const std::string name = element.string();
        if (name.empty() || name == ".")
            continue;
        result.push_back(name);
    }
    return result;
}

}  // namespace

bool paths_independent(const std::string& first, const std::string& second) {
    std::vector<std::string> a, b;
    try {
        a = elements(first);
        b = elements(second);
    } catch (const std::exception&) {
        throw bad_parameter();
    }
    // "/data/" gives "/", "data" and "/data/sub" gives "/", "data", "sub": the first list ends at
    // index 2 without a difference, so the answer is false.
    for (std::size_t i = 0;; ++i) {
        if (i == a.size() || i == b.size())
            return false;
        if (a[i] != b[i])
            return true;
    }
}

}  // namespace bv::core::validate
