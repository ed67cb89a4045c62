// Flat picture buttons draw no frame, and with it the style draws no sign of the keyboard focus:
// this gives them one. GUI thread only.
#pragma once

class QWidget;

namespace bv::gui {

// Every flat push button in the window that has the keyboard focus shows a frame in the palette's
// highlight colour; the others look as before.
void show_focus_on_flat_buttons(QWidget& window);

}  // namespace bv::gui
