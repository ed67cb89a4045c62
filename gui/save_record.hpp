// Saving one record from a window: the store's checked save, and on a failure the window's own
// report, with the text of what was thrown, if anything, after a line feed. GUI thread.
#pragma once

#include <QString>

#include <optional>
#include <string>

#include "gui/guard.hpp"
#include "gui/modal.hpp"

class QWidget;

namespace bv::gui {

// The box a window shows when its record did not reach the file: its own title and text.
struct save_failure_box {
    QString title;
    QString text;
};

// Saves the record under `name`: nullopt when its file now holds it, "" when the store refused it
// (nothing changed on disk then), the exception's text when one was thrown.
template <class Store, class Record>
std::optional<QString> save_failure(QWidget* window, const Store& store, const std::string& name,
                                    const Record& record) {
    try {
        if (store.save_checked(name, record))
            return std::nullopt;
        return QString();
    } catch (...) {
        return current_exception_text(window);
    }
}

// Shows the critical box for a save's failure; the exception's text, if any, on a line of its own.
void show_save_failure(QWidget* window, const save_failure_box& box, const QString& failure);

// Answers whether the record reached its file; when it did not, the box has been shown.
template <class Store, class Record>
bool save_or_report(QWidget* window, const Store& store, const std::string& name, const Record& record,
                    const save_failure_box& box) {
    const std::optional<QString> failure = save_failure(window, store, name, record);
    if (failure)
        show_save_failure(window, box, *failure);
    return !failure;
}

}  // namespace bv::gui
