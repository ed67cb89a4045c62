// Whether the windowing platform that the toolkit will choose can be opened, asked before any
// application object exists: the toolkit ends the process when its platform cannot be opened. Any
// thread; it reads the environment and may briefly connect to the X server.
#pragma once

#include <string>

namespace bv::platform {

// Empty when a window can be shown, else a text saying why not. The platform named by
// QT_QPA_PLATFORM (each of a ';' list) counts, else the X11 one unless the session is Wayland's;
// only the X11 platform ("xcb") is tried, by connecting to $DISPLAY: any other passes.
std::string display_unavailable();

}  // namespace bv::platform
