#include "gui/guard.hpp"

#include <QCoreApplication>
#include <QWidget>

#include <exception>

#include "core/exception.hpp"
#include "gui/modal.hpp"

namespace bv::gui {

namespace {

// The window's own texts are translated in the context of its class.
QString window_text(QWidget* window, const char* text) {
    return QCoreApplication::translate(window ? window->metaObject()->className() : "QWidget", text);
}

}  // namespace

QString current_exception_text(QWidget* window) {
    try {
        throw;
    } catch (const core::exception& failure) {
        return QString::fromUtf8(failure.message());
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return window_text(window, "Critical error!");
    }
}

void show_current_exception(QWidget* window) noexcept {
    try {
        const QString text = current_exception_text(window);
        modal::message(window, modal::icon::critical, window_text(window, "Error"), text);
    } catch (...) {
        // A box that cannot be shown (no memory) leaves nothing better to do than to go on.
    }
}

}  // namespace bv::gui
