// Whether the windowing platform that the toolkit will choose can be opened, asked before any
// application object exists: the toolkit ends the process when its platform cannot be opened. Any
// thread may make a check; it reads the environment and may connect to the X server. An object is
// used by one thread. Not copyable: it owns the X connection it holds.
#pragma once

#include <string>

namespace bv::platform {

// The platform named by QT_QPA_PLATFORM (each of a ';' list) counts, else the X11 one unless the
// session is Wayland's; only the X11 platform ("xcb") is tried, by connecting to $DISPLAY: any
// other passes. A passed X11 check keeps its connection for the object's life: an X server whose
// only client leaves resets and refuses connections for a moment, so the caller keeps the check
// until the toolkit has made its own connection.
class display_check {
  public:
    display_check();
    ~display_check();
    display_check(const display_check&) = delete;
    display_check& operator=(const display_check&) = delete;

    // Empty when a window can be shown, else a text saying why not.
    const std::string& unavailable() const { return unavailable_; }

  private:
    // Connects to the X display and keeps the connection when it opens.
    bool x_display_opens(const std::string& display);

    std::string unavailable_;
    void* library_ = nullptr;
    void* connection_ = nullptr;
    void (*disconnect_)(void*) = nullptr;
};

}  // namespace bv::platform
