#include "gui/events.hpp"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>

#include <utility>

#include "gui/compare_fill.hpp"
#include "gui/guard.hpp"

namespace bv::gui {

void post_to_queue(QObject* receiver, QEvent* event) {
    QCoreApplication::postEvent(receiver, event);
}

namespace events {

void dispatch(QWidget* window, QEvent* event) {
    if (event->type() != custom_event::type)
        return;
    if (auto* posted = dynamic_cast<custom_event*>(event))
        guarded(window, [posted] { posted->execute(); });
}

void on_insert_item_compare_event::execute() {
    // An event runs once: its row moves on to the list's fill, uncopied.
    compare_fill::of(tree_).add(std::move(element_));
}

void on_set_label_text_event::execute() {
    label_->setText(text_);
    // Draws the new text at once instead of waiting for the next paint event, which a busy GUI
    // thread could delay.
    label_->repaint();
}

void on_set_progress_steps_event::execute() {
    // The range is set before the value, so each run starts at zero of its own count.
    bar_->setRange(0, count_);
    bar_->setValue(0);
}

void on_set_progress_event::execute() {
    bar_->setValue(value_);
}

}  // namespace events

}  // namespace bv::gui
