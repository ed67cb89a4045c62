// The top of every slot and every posted event's execute: nothing thrown in the body leaves it. What
// is caught is shown in a critical box titled "Error" through the modal seam, with the window as
// parent. GUI thread only.
#pragma once

#include <QString>

#include <utility>

class QWidget;

namespace bv::gui {

// The text of the exception being handled: message() for the program's own family (whose what()
// tells nothing), what() for other standard exceptions, "Critical error!" for anything else; also for
// a window that reports the exception in a box of its own. Call it only inside a catch block.
QString current_exception_text(QWidget* window);

// Shows that text in the box. Call it only inside a catch block.
void show_current_exception(QWidget* window) noexcept;

template <class Body>
void guarded(QWidget* window, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
        show_current_exception(window);
    }
}

}  // namespace bv::gui
