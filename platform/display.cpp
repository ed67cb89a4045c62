/*
 * Decides in the constructor whether a window could be shown, by walking the candidate platform
 * names in order and stopping at the first that passes. Only when none passes is a reason stored.
 * A successful X probe hands its library, connection and disconnect function to the object, and
 * the destructor releases them.
 */
#include "platform/display.hpp"

#include <dlfcn.h>

#include <vector>

#include "platform/environment.hpp"

namespace bv::platform {

namespace {

// An unset variable and an empty one look the same to the callers.
std::string variable(const char* name) {
    return environment::get(name).value_or("");
}

std::vector<std::string> platform_names() {
    std::string names = variable("QT_QPA_PLATFORM");
    if (names.empty())
        names = variable("WAYLAND_DISPLAY").empty() && variable("XDG_SESSION_TYPE") != "wayland" ? "xcb"
                                                                                                 : "wayland";
    std::vector<std::string> list;
    for (std::size_t start = 0; start <= names.size();) {
        // Without a further ';' find gives npos, which min cuts to the length; start then passes
        // the end and the loop stops. "wayland;xcb:x" yields "wayland" and "xcb", as options after
        // ':' are dropped.
        const std::size_t end = std::min(names.find(';', start), names.size());
        const std::string name = names.substr(start, end - start);
        list.push_back(name.substr(0, name.find(':')));
        start = end + 1;
    }
    return list;
}

}  // namespace

display_check::display_check() {
    const std::string display = variable("DISPLAY");
    for (const std::string& name : platform_names())
        if (name != "xcb" || (!display.empty() && x_display_opens(display)))
            return;
    unavailable_ = display.empty()
                       ? "no display is available (DISPLAY is not set)"
                       : "no display is available (the X display '" + display + "' cannot be opened)";
}

display_check::~display_check() {
    if (connection_ == nullptr)
        return;
    // The function's code lies in the library, so the disconnect must precede dlclose.
    disconnect_(connection_);
    ::dlclose(library_);
}

// The X client library is loaded for the check alone, as the toolkit's own X11 platform needs it anyway.
bool display_check::x_display_opens(const std::string& display) {
    void* library = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return false;
    using connect_function = void* (*)(const char*, int*);
    using error_function = int (*)(void*);
    using disconnect_function = void (*)(void*);
    const auto connect = reinterpret_cast<connect_function>(::dlsym(library, "xcb_connect"));
    const auto has_error = reinterpret_cast<error_function>(::dlsym(library, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<disconnect_function>(::dlsym(library, "xcb_disconnect"));
    if (connect && has_error && disconnect) {
        void* connection = connect(display.c_str(), nullptr);
        if (connection != nullptr && has_error(connection) == 0) {
            library_ = library;
            connection_ = connection;
            disconnect_ = disconnect;
            return true;
        }
        // xcb_connect reports failure through an error object rather than null, and that object
        // must be released too.
        if (connection != nullptr)
            disconnect(connection);
    }
    ::dlclose(library);
    return false;
}

}  // namespace bv::platform
