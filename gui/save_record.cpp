/*
 * Joins the window's own text and the exception's text, if any, into one critical box.
 */
#include "gui/save_record.hpp"

namespace bv::gui {

void show_save_failure(QWidget* window, const save_failure_box& box, const QString& failure) {
    modal::message(window, modal::icon::critical, box.title,
                   failure.isEmpty() ? box.text : box.text + QStringLiteral("\n") + failure);
}

}  // namespace bv::gui
