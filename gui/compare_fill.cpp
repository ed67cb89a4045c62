#include "gui/compare_fill.hpp"

#include <QApplication>
#include <QEvent>
#include <QTreeWidget>
#include <QWidget>

#include <utility>

#include "gui/compare_list_item.hpp"

namespace bv::gui {

namespace {

// Short enough that a click waits no longer than a person notices, long enough that the list fills
// at nearly its full speed.
constexpr qint64 batch_milliseconds = 15;
// Longer than the loop needs to deliver what waited, shorter than a person takes to aim at a page
// that has just appeared.
constexpr int settle_milliseconds = 250;

bool is_input(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::Wheel:
            return true;
        default:
            return false;
    }
}

}  // namespace

compare_fill& compare_fill::of(QTreeWidget* tree) {
    if (auto* found = tree->findChild<compare_fill*>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new compare_fill(tree);
}

compare_fill::compare_fill(QTreeWidget* tree) : QObject(tree), tree_(tree) {}

void compare_fill::add(sync::element element) {
    waiting_.push_back(std::move(element));
    schedule();
}

void compare_fill::then(std::function<void()> done) {
    done_ = std::move(done);
    schedule();
}

void compare_fill::clear() {
    waiting_.clear();
    done_ = nullptr;
}

// A queued call: it comes round only after what the loop already holds, the person's input included.
void compare_fill::schedule() {
    if (scheduled_)
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(this, &compare_fill::step, Qt::QueuedConnection);
}

void compare_fill::step() {
    scheduled_ = false;
    QElapsedTimer batch;
    batch.start();
    while (!waiting_.empty() && batch.elapsed() < batch_milliseconds) {
        new compare_list_item(tree_, waiting_.front());
        waiting_.pop_front();
    }
    if (!waiting_.empty()) {
        schedule();
    } else if (done_) {
        const std::function<void()> done = std::move(done_);
        done_ = nullptr;
        done();
    }
}

fresh_input_only::fresh_input_only(QWidget* page) : QObject(page), page_(page) {
    settle_.setSingleShot(true);
    settle_.setInterval(settle_milliseconds);
    connect(&settle_, &QTimer::timeout, this, &fresh_input_only::release);
}

void fresh_input_only::page_shown() {
    if (!armed_)
        qApp->installEventFilter(this);
    armed_ = true;
    settle_.stop();
    // The settling time starts once the loop is back: showing a full list may take a while itself.
    QMetaObject::invokeMethod(
        this, [this] { settle_.start(); }, Qt::QueuedConnection);
}

void fresh_input_only::release() {
    qApp->removeEventFilter(this);
    armed_ = false;
}

bool fresh_input_only::eventFilter(QObject* watched, QEvent* event) {
    if (!is_input(event->type()) || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    return widget == page_ || page_->isAncestorOf(widget);
}

}  // namespace bv::gui
