/*
 * Keeps the picture, tip and menu of a notification icon and builds a QSystemTrayIcon from them on
 * each showing. An activation of that icon becomes one or two mouse events sent to this object;
 * event() hands them to the mouse handlers, and those emit clicked or doubleClicked. The stored
 * picture and tip can change while the icon is hidden, and the next show() picks them up.
 */
#include "gui/trayicon.hpp"

#include <QCoreApplication>
#include <QCursor>
#include <QIcon>
#include <QMouseEvent>
#include <QSystemTrayIcon>

namespace bv::gui {

namespace {

// What the notification area takes of a tip.
constexpr int tip_length = 63;

// Empty means that the toolkit is asked; a value of either kind replaces its answer for the whole
// process.
std::optional<bool> available_for_testing;

// Stands in a transparent 16 by 16 picture for one without width or height, so the icon starts
// with something to draw.
QPixmap shown_picture(const QPixmap& icon) {
    if (icon.width() != 0 && icon.height() != 0)
        return icon;
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    return blank;
}

}  // namespace

trayicon::trayicon(const QPixmap& icon, const QString& tool_tip, QMenu* menu, QObject* parent)
    : QObject(parent), menu_(menu), icon_(shown_picture(icon)), tool_tip_(tool_tip) {}

trayicon::~trayicon() {
    hide();
}

bool trayicon::is_available() {
    return available_for_testing ? *available_for_testing : QSystemTrayIcon::isSystemTrayAvailable();
}

void trayicon::set_available_for_testing(std::optional<bool> available) {
    available_for_testing = available;
}

void trayicon::setIcon(const QPixmap& icon) {
    icon_ = icon;
    if (shown_)
        shown_->setIcon(QIcon(icon_));
}

void trayicon::setToolTip(const QString& tool_tip) {
    tool_tip_ = tool_tip;
    // Only the shown tip is cut: of 80 characters the tray gets the first 63, while toolTip()
    // still answers all 80.
    if (shown_)
        shown_->setToolTip(tool_tip_.left(tip_length));
}

void trayicon::show() {
    if (shown_)
        return;
    // This object is the Qt parent and shown_ the owner. Resetting shown_ takes the icon off the
    // parent's child list, so it is not deleted twice.
    shown_ = std::make_unique<QSystemTrayIcon>(QIcon(icon_), this);
    shown_->setToolTip(tool_tip_.left(tip_length));
    shown_->setContextMenu(menu_);
    // The tray pops the context menu up itself.
    connect(shown_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                switch (reason) {
                    case QSystemTrayIcon::Trigger:
                        // The press alone emits nothing; clicked comes from the release, so one
                        // activation gives one click.
                        send_mouse(QEvent::MouseButtonPress, Qt::LeftButton);
                        send_mouse(QEvent::MouseButtonRelease, Qt::LeftButton);
                        break;
                    case QSystemTrayIcon::MiddleClick:
                        send_mouse(QEvent::MouseButtonRelease, Qt::MiddleButton);
                        break;
                    case QSystemTrayIcon::DoubleClick:
                        send_mouse(QEvent::MouseButtonDblClick, Qt::LeftButton);
                        break;
                    default:
                        break;
                }
            });
    shown_->show();
}

void trayicon::hide() {
    shown_.reset();
}

// show() returns early while an icon exists, so the old one has to go before a new one can be
// built.
void trayicon::newTrayOwner() {
    hide();
    show();
}

// The icon has no window of its own: the cursor's position is the local one too.
void trayicon::send_mouse(QEvent::Type type, Qt::MouseButton button) {
    const QPointF at = QCursor::pos();
    QMouseEvent mouse(type, at, at, button, button, Qt::NoModifier);
    // sendEvent delivers before it returns, which is why the event may live on the stack.
    QCoreApplication::sendEvent(this, &mouse);
}

// The four mouse types count as handled whether or not the handler ignores the event; the rest
// goes to QObject.
bool trayicon::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseMove:
            mouseMoveEvent(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonPress:
            mousePressEvent(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonRelease:
            mouseReleaseEvent(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonDblClick:
            mouseDoubleClickEvent(static_cast<QMouseEvent*>(event));
            return true;
        default:
            return QObject::event(event);
    }
}

void trayicon::mouseMoveEvent(QMouseEvent* event) {
    event->ignore();
}

void trayicon::mousePressEvent(QMouseEvent* event) {
    event->ignore();
}

void trayicon::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->globalPosition().toPoint();
    switch (event->button()) {
        case Qt::LeftButton:
        case Qt::MiddleButton:
            // The button travels as its Qt number, 1 for left and 4 for middle.
            emit clicked(at, static_cast<int>(event->button()));
            break;
        case Qt::RightButton:
            // Activations never send a right button, so this serves events sent to the object
            // directly.
            if (menu_)
                menu_->popup(at);
            break;
        default:
            break;
    }
    event->ignore();
}

void trayicon::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit doubleClicked(event->globalPosition().toPoint());
    event->accept();
}

}  // namespace bv::gui
