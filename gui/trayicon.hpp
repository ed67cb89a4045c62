// The main window's icon in the desktop's notification area, with its menu. A QSystemTrayIcon exists
// exactly while the icon is shown; what a person does to it arrives here as mouse events, so that a
// test can send the same events. GUI thread only.
#pragma once

#include <QEvent>
#include <QMenu>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QString>

#include <memory>
#include <optional>

class QMouseEvent;
class QSystemTrayIcon;

namespace bv::gui {

class trayicon : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString toolTip READ toolTip WRITE setToolTip)
    Q_PROPERTY(QPixmap icon READ icon WRITE setIcon)

  public:
    // The menu is not owned and may be null. The icon is not shown yet.
    trayicon(const QPixmap& icon, const QString& tool_tip, QMenu* menu, QObject* parent);
    ~trayicon() override;
    trayicon(const trayicon&) = delete;
    trayicon& operator=(const trayicon&) = delete;

    QString toolTip() const { return tool_tip_; }
    QPixmap icon() const { return icon_; }
    QMenu* menu() const { return menu_; }

    // Whether the desktop has a notification area: the toolkit's answer, unless a test has set one.
    // The main window never hides into a tray that is not there.
    static bool is_available();
    static void set_available_for_testing(std::optional<bool> available);

  public slots:
    void setIcon(const QPixmap& icon);
    void setToolTip(const QString& tool_tip);
    void show();
    void hide();
    void newTrayOwner();

  signals:
    void clicked(const QPoint& global_position, int button);
    void doubleClicked(const QPoint& global_position);
    void closed();

  protected:
    bool event(QEvent* event) override;
    virtual void mouseMoveEvent(QMouseEvent* event);
    virtual void mousePressEvent(QMouseEvent* event);
    virtual void mouseReleaseEvent(QMouseEvent* event);
    virtual void mouseDoubleClickEvent(QMouseEvent* event);

  private:
    void send_mouse(QEvent::Type type, Qt::MouseButton button);

    QMenu* menu_;
    QPixmap icon_;
    QString tool_tip_;
    std::unique_ptr<QSystemTrayIcon> shown_;  // a child, so that tests find it
};

}  // namespace bv::gui
