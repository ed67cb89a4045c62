#include "zidaded/registration.hpp"

#include "zidaded/tasks.hpp"

namespace bv::sync::project::registration {

namespace {

template <class Step>
outcome attempt(Step&& step) {
    try {
        step();
        return {};
    } catch (...) {
        return {std::current_exception()};
    }
}

}  // namespace

outcome remove_schedule(version_1_1::object& record) {
    return attempt([&] { tasks(record).delete_schedule(); });
}

outcome remove_launcher(version_1_1::object& record) {
    return attempt([&] { tasks(record).delete_shortcut(); });
}

outcome remove_proxy(version_1_1::object& record) {
    return attempt([&] { tasks(record).delete_proxy(); });
}

schedule_outcome create_schedule(version_1_1::object& record) {
    schedule_outcome out;
    out.failure = attempt([&] { out.saved = tasks(record).create_schedule(); }).failure;
    return out;
}

outcome create_launcher(version_1_1::object& record) {
    return attempt([&] { tasks(record).create_shortcut(); });
}

outcome create_proxy(version_1_1::object& record, const preferences::version_1_1::object& preferences) {
    return attempt([&] { tasks(record).create_proxy(preferences); });
}

}  // namespace bv::sync::project::registration
