// zarn-due days|weeks N YYYY-MM-DD: the condition of a job that runs every N days or weeks. It exits
// 0 when today's local date is due, 1 when it is not (systemd then skips the run without marking it
// failed), and 255 when it cannot read its arguments.
#include <charconv>
#include <string>

#include "core/due_date.hpp"

int main(int argc, char** argv) {
    constexpr int unreadable = 255;
    if (argc != 4)
        return unreadable;
    const std::string period = argv[1], every = argv[2];
    int n = 0;
    const auto read = std::from_chars(every.data(), every.data() + every.size(), n);
    const auto begin = bv::core::read_date(argv[3]);
    if ((period != "days" && period != "weeks") || read.ec != std::errc() ||
        read.ptr != every.data() + every.size() || n < 1 || !begin)
        return unreadable;
    const auto unit = period == "days" ? bv::core::due_period::days : bv::core::due_period::weeks;
    return bv::core::is_due(unit, n, *begin, bv::core::local_date(bv::core::current_time())) ? 0 : 1;
}
