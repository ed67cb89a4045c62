#include "gui/main_dialog.hpp"

#include <QIcon>
#include <QPixmap>
#include <QTimer>

#include "zidaded/queue.hpp"

namespace bv::gui {

namespace {

constexpr int tray_watch_interval = 2000;

QPixmap tray_picture(bool paused) {
    return QPixmap(paused ? ":/images/zarn_tray_disabled.png" : ":/images/zarn_tray.png");
}

}  // namespace

void main_dialog::setup_tray() {
    retire_tray();
    if (!preferences.tray_icon)
        return;

    tray_menu = std::make_unique<QMenu>();
    tray_menu->setTearOffEnabled(true);
    QAction* show_window = tray_menu->addAction(tr("Show Zarnwell    "));
    tray_menu->setDefaultAction(show_window);
    tray_menu->addSeparator();
    tray_menu->addMenu(menuZidaded_Sync);
    tray_menu->addAction(actionZidaded_Logs);
    tray_menu->addSeparator();
    QAction* new_project =
        tray_menu->addAction(QIcon(":/images/main_button_project_create.png"), tr("New Project"));
    QAction* preferences_entry =
        tray_menu->addAction(QIcon(":/images/main_button_preferences.png"), tr("Preferences"));
    tray_menu->addSeparator();
    QAction* help = tray_menu->addAction(QIcon(":/images/general_question.png"), tr("Help"));
    QAction* hide_window = tray_menu->addAction(QIcon(":/images/general_subtract.png"), tr("Hide"));
    tray_menu->addSeparator();
    QAction* exit = tray_menu->addAction(tr("Exit"));
    tray_menu->setTitle(tr("Zarn"));

    tray_icon =
        std::make_unique<trayicon>(tray_picture(instant::is_paused()), tr("Zarn"), tray_menu.get(), this);
    tray_icon->show();
    watch_tray();

    connect(tray_icon.get(), &trayicon::doubleClicked, this, &main_dialog::show_raised);
    connect(show_window, &QAction::triggered, this, &main_dialog::show_raised);
    connect(new_project, &QAction::triggered, this, &main_dialog::slot_new_project);
    connect(preferences_entry, &QAction::triggered, this, &main_dialog::slot_preferences);
    connect(help, &QAction::triggered, this, &main_dialog::slot_help_contents);
    connect(hide_window, &QAction::triggered, this, &QWidget::hide);
    connect(exit, &QAction::triggered, this, &main_dialog::slot_exit);
}

// The entry that led here may still be on its way out of the old menu, which touches itself after
// the entry's slot has returned: the old menu and icon go once control is back in the event loop.
// The icon leaves the notification area at once, and neither is the window's child meanwhile.
void main_dialog::retire_tray() {
    if (tray_watch)
        tray_watch->stop();
    if (tray_icon) {
        tray_icon->hide();
        tray_icon->setParent(nullptr);
        tray_icon.release()->deleteLater();
    }
    if (tray_menu)
        tray_menu.release()->deleteLater();
}

// A tray host that goes away leaves a hidden window out of reach: it is shown again. A host that
// comes back takes the icon again by itself.
void main_dialog::watch_tray() {
    if (!tray_watch) {
        tray_watch = new QTimer(this);
        tray_watch->setObjectName(QStringLiteral("trayWatch"));
        tray_watch->setInterval(tray_watch_interval);
        connect(tray_watch, &QTimer::timeout, this, [this] {
            if (isHidden() && !trayicon::is_available())
                show_raised();
        });
    }
    tray_watch->start();
}

void main_dialog::show_raised() {
    show();
    raise();
}

// Without a notification area the window would be out of reach: it stays on the task bar.
bool main_dialog::hides_into_tray(bool option) const {
    return option && preferences.tray_icon && trayicon::is_available();
}

void main_dialog::slot_pause_zidaded() {
    show_pause_choice(true);
}

void main_dialog::slot_resume_zidaded() {
    show_pause_choice(false);
}

// The actions must be switched before restore_pause_choice(), which reads the choice from
// actionResume. With paused true, Resume becomes enabled and set_paused(true) follows; in the
// other order the previous choice would be applied again.
void main_dialog::show_pause_choice(bool paused) {
    actionPause->setEnabled(!paused);
    actionResume->setEnabled(paused);
    restore_pause_choice();
    // The icon is null until setup_tray() has made one, so the preference alone is not enough.
    if (preferences.tray_icon && tray_icon)
        tray_icon->setIcon(tray_picture(paused));
}

}  // namespace bv::gui
