// The update check: shows the running version and, when the person agrees to go online, downloads
// the maker's version list on a worker thread, compares it with the running version, offers the
// download page and shows the list's change log. Nothing the server sends is written to disk. The
// dialog lives on the GUI thread; its worker writes only the download buffer, which the dialog reads
// only after the worker's done event has arrived.
#pragma once

#include <QDialog>
#include <QEvent>
#include <QThread>

#include <atomic>
#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

#include "core/http.hpp"
#include "core/version_info.hpp"
#include "ui_basic_update_dialog.h"

namespace bv::gui::update {

class dialog;

// Posted by the worker to its dialog once the download has ended, whether or not it succeeded.
class done_event : public QEvent {
  public:
    static constexpr QEvent::Type type = static_cast<QEvent::Type>(1000);
    done_event() : QEvent(type) {}
};

// The download of the version list into its dialog's buffer. No parent: the dialog owns it.
class thread : public QThread {
    Q_OBJECT

  public:
    explicit thread(dialog& owner);
    ~thread() override;

  protected:
    void run() override;

  private:
    dialog& owner_;
};

class dialog : public QDialog, public Ui::basic_update_dialog {
    Q_OBJECT

  public:
    explicit dialog(QWidget* parent = nullptr);
    ~dialog() override;
    dialog(const dialog&) = delete;
    dialog& operator=(const dialog&) = delete;

    // The worker's download bounds; a test may shorten them before a check.
    core::http_limits limits;

  protected:
    void customEvent(QEvent* event) override;

  protected slots:
    virtual void checkForUpdatesSlot();

  private:
    friend class update::thread;

    // A question box with Yes and No; whether the answer was Yes.
    bool ask(const QString& title, const QString& text);
    void show_result(const std::vector<core::application::info>& list);

    std::unique_ptr<update::thread> worker;
    std::stringstream buffer;
    // Set when the dialog goes, so that a download still waiting on the server ends at once.
    std::atomic<bool> closing{false};
};

// The change log of the list, newest (last) record first.
void write_change_log(std::ostream& stream, const std::vector<core::application::info>& list);

}  // namespace bv::gui::update
