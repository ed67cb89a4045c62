/*
 * Every text here goes through format_time, which converts the seconds to local time and formats
 * them, while is_backup_stamp checks a name's shape without parsing a time.
 */
#include "core/time.hpp"

#include <cctype>
#include <ctime>

namespace bv::core {

time_value current_time() {
    return static_cast<time_value>(std::time(nullptr));
}

std::string format_time(const std::string& format, time_value time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    // Fails when the year does not fit tm's int field; the text is then empty.
    if (!::localtime_r(&t, &local))
        return {};
    char buffer[1024];
    const std::size_t length = std::strftime(buffer, sizeof buffer, format.c_str(), &local);
    // strftime answers 0 when the text does not fit, and the buffer is then unspecified, so only
    // the length bounds the copy.
    return std::string(buffer, length);
}

std::string format_now(const std::string& format) {
    return format_time(format, current_time());
}

std::string now_text() {
    return format_now("%c");
}

std::string time_text(time_value time) {
    return format_time("%c", time);
}

std::string backup_stamp(time_value time) {
    return format_time(backup_stamp_format, time);
}

bool is_backup_stamp(const std::string& name) {
    static const std::string form = "dddd.dd.dd dd.dd";
    if (name.size() != form.size())
        return false;
    for (std::size_t i = 0; i < form.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(name[i])) != 0;
        // "2024.99.99 99.99" passes; "2024-01-31 17.05" fails at index 4.
        if (form[i] == 'd' ? !digit : name[i] != form[i])
            return false;
    }
    return true;
}

}  // namespace bv::core
