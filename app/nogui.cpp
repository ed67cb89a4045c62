#include "app/nogui.hpp"

#include <iostream>
#include <string_view>

#include "core/text.hpp"

namespace bv::nogui {

namespace {

constexpr std::size_t column_width = 30;

// Fixed English abbreviations: the header reads the same whatever the user's locale.
constexpr const char* month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const char* state_marker(int state) {
    switch (state) {
        case 1:
            return " === equal === ";
        case 2:
            return " <<< left      ";
        case 3:
            return "     right >>> ";
        case 6:
            return " >>> newer >>> ";
        case 7:
            return " <<< newer <<< ";
        case 8:
            return " X different X ";
        default:
            return "";
    }
}

}  // namespace

std::string header_date(core::time_value time) {
    const std::string month = core::format_time("%m", time);
    const int index = month.empty() ? 0 : std::stoi(month) - 1;
    return std::string(month_names[index]) + core::format_time(" %d %Y", time);
}

std::string header_clock(core::time_value time) {
    return core::format_time("%H:%M:%S", time);
}

std::string comparison_line(const std::string& relative_path, int state) {
    const std::string name = core::elide_middle(relative_path, column_width - 3);
    const std::string padding(column_width - name.size(), ' ');
    std::string line = state == 3 ? std::string(column_width, ' ') : name + padding;
    line += state_marker(state);
    if (state != 2)
        line += padding + name;
    return line;
}

bool acceptable_element(const std::string& relative_path) {
    if (relative_path.empty() || relative_path.front() == '/')
        return false;
    std::string_view rest(relative_path);
    while (true) {
        const auto slash = rest.find('/');
        if (rest.substr(0, slash) == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        rest.remove_prefix(slash + 1);
    }
}

bool nonexistant_base(const std::string& folder) {
    std::cerr << "Base path not found! The path: \"" << folder << "\" was not found... aborting!\n";
    return false;
}

}  // namespace bv::nogui
