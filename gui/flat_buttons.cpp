#include "gui/flat_buttons.hpp"

#include <QWidget>

namespace bv::gui {

void show_focus_on_flat_buttons(QWidget& window) {
    window.setStyleSheet(window.styleSheet() +
                         QStringLiteral("QPushButton:flat:focus { border: 1px solid palette(highlight); "
                                        "border-radius: 2px; }"));
}

}  // namespace bv::gui
