/*
 * Traces each exception as it is built, and turns a caught failure into text by rethrowing it and
 * choosing the handler by type.
 */
#include "core/exception.hpp"

#include <boost/filesystem/exception.hpp>

#include <utility>

#include "core/log_channel.hpp"

namespace bv::core {

exception::exception(const char* message) : message_(message) {
    try {
        debug << "exception in: "
              << "\n";
    } catch (...) {
        // A failing trace must not replace the failure being reported.
    }
}

// The base gets an empty literal because message() is overridden to read the shared text.
run_refused::run_refused(std::string text)
    : exception(""), text_(std::make_shared<const std::string>(std::move(text))) {}

std::string failure_text(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const exception& known) {
        // This handler must come before std::exception, the base of the family, where what() would
        // hide the specific text.
        return known.message();
    } catch (const boost::filesystem::filesystem_error& file_system) {
        return file_system.code().message();
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
        return "unknown failure";
    }
}

const char* exception::what() const noexcept {
    return "Unknown exception";
}

}  // namespace bv::core
