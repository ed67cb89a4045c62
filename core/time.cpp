#include "core/time.hpp"

#include <ctime>

namespace bv::core {

time_value current_time() {
    return static_cast<time_value>(std::time(nullptr));
}

std::string format_time(const std::string& format, time_value time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    if (!::localtime_r(&t, &local))
        return {};
    char buffer[1024];
    const std::size_t length = std::strftime(buffer, sizeof buffer, format.c_str(), &local);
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

}  // namespace bv::core
