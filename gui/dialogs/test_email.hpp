// The preferences dialog's test e-mail: one fixed message sent on a thread of its own with the
// settings the dialog's widgets held when the test started. The thread touches only its own copy of
// them and reports to its dialog by posting mail events, which the dialog handles on the GUI thread.
#pragma once

#include <QEvent>
#include <QThread>

#include <chrono>

#include "sync/preferences.hpp"

namespace bv::gui::preferences {

class dialog;

// The news of a test, carried by the event's type alone.
class mail_event : public QEvent {
  public:
    static constexpr QEvent::Type started = static_cast<QEvent::Type>(1000);
    static constexpr QEvent::Type sent = static_cast<QEvent::Type>(1001);
    static constexpr QEvent::Type failed = static_cast<QEvent::Type>(1002);
    explicit mail_event(QEvent::Type news) : QEvent(news) {}
};

// No parent: the dialog owns it, from its creation until the next test or the dialog's end.
class send_message_thread : public QThread {
    Q_OBJECT

  public:
    // Copies the settings and the dialog's mail time-out; of the dialog the thread reads only its
    // atomic closing flag, which stops the sending.
    send_message_thread(dialog& owner, const sync::preferences::object& settings);
    ~send_message_thread() override;
    send_message_thread(const send_message_thread&) = delete;
    send_message_thread& operator=(const send_message_thread&) = delete;

  protected:
    void run() override;

  private:
    dialog& owner_;
    const sync::preferences::object settings_;
    const std::chrono::milliseconds timeout_;
};

}  // namespace bv::gui::preferences
