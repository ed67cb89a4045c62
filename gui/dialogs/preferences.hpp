// The preferences dialog: edits the profile's one preferences record, which its opener keeps alive
// for the dialog's life. The dialog stores nothing: accept writes every widget back into the
// opener's record, and the opener saves and applies it; a cancel leaves the record as it was. Its
// test e-mail runs on a sender thread of its own (test_email.hpp). GUI thread only.
#pragma once

#include <QDialog>

#include <atomic>
#include <chrono>
#include <memory>

#include "sync/preferences.hpp"
#include "ui_basic_preferences_dialog.h"

class QButtonGroup;
class QLineEdit;
class QListWidget;

namespace bv::gui::preferences {

class send_message_thread;

class dialog : public QDialog, public Ui::basic_preferences_dialog {
    Q_OBJECT

  public:
    using record = sync::preferences::version_1_1::object;

    // Shows the record; closing the dialog never ends the program, which may have no other window
    // on screen while the main window sits in the tray.
    explicit dialog(record* edited, QWidget* parent = nullptr);
    // Stops a sender that is still running and waits for it, which takes at most a quarter of a second.
    ~dialog() override;
    dialog(const dialog&) = delete;
    dialog& operator=(const dialog&) = delete;

    void preferences_to_widgets(const record& shown);
    // Every widget into the given record, the credentials in the protected form; configured is set.
    void widgets_to_preferences(record& written) const;

    // Each step of a test e-mail's dialogue gives up after this long; a test may shorten it.
    std::chrono::milliseconds mail_timeout = std::chrono::seconds(60);

  public slots:
    void accept() override;
    void preEventAddSlot();
    void preEventRemoveSlot();
    void postEventAddSlot();
    void postEventRemoveSlot();
    void sendTestEmailSlot();
    void backupBrowseSlot();
    void logBrowseSlot();
    void helpSlot();

  protected:
    void customEvent(QEvent* event) override;

  private:
    void add_command(QLineEdit* field, QListWidget* list);
    void choose_folder(QLineEdit* field, const QString& caption);

    record* edited_;
    QButtonGroup* log_mode_group = nullptr;  // children of the dialog
    QButtonGroup* login_group = nullptr;
    std::unique_ptr<send_message_thread> sender;
    // Set when the dialog goes: a sender still waiting on the server then gives up at once.
    std::atomic<bool> closing{false};
    friend class send_message_thread;
};

}  // namespace bv::gui::preferences
