// The events that the callback operations post from a worker thread to their window, and the one
// dispatch that runs them on the GUI thread. Every event carries copies of the engine's values, never
// a reference: a value reached through a reference may be gone or changed before the event runs.
// The bodies of execute() are in events.cpp (list and progress updates), main_dialog_feedback.cpp (the
// main window's compare and sync feedback) and question.cpp (questions that wait for their answer).
#pragma once

#include <QEvent>
#include <QString>

#include <functional>

#include "sync/element.hpp"
#include "sync/module.hpp"
#include "sync/stats.hpp"

class QLabel;
class QObject;
class QProgressBar;
class QTreeWidget;
class QWidget;

namespace bv::gui {

class main_dialog;

// How a window posts: by default QCoreApplication::postEvent, which takes the event.
using post_function = std::function<void(QObject* receiver, QEvent* event)>;
void post_to_queue(QObject* receiver, QEvent* event);

namespace events {

// Of the first user type, which every event of the windows shares: the type alone tells nothing.
class custom_event : public QEvent {
  public:
    static constexpr QEvent::Type type = QEvent::User;
    custom_event() : QEvent(type) {}
    ~custom_event() override = default;
    virtual void execute() = 0;
};

// A window's customEvent: runs a custom_event inside the guard of the window, ignores anything else.
void dispatch(QWidget* window, QEvent* event);

class on_insert_item_compare_event : public custom_event {
  public:
    on_insert_item_compare_event(QTreeWidget* tree, const sync::element& element)
        : tree_(tree), element_(element) {}
    void execute() override;

  private:
    QTreeWidget* tree_;
    sync::element element_;
};

class on_set_label_text_event : public custom_event {
  public:
    on_set_label_text_event(QLabel* label, QString text) : label_(label), text_(std::move(text)) {}
    void execute() override;

  private:
    QLabel* label_;
    QString text_;
};

class on_set_progress_steps_event : public custom_event {
  public:
    on_set_progress_steps_event(QProgressBar* bar, int count) : bar_(bar), count_(count) {}
    void execute() override;

  private:
    QProgressBar* bar_;
    int count_;
};

class on_set_progress_event : public custom_event {
  public:
    on_set_progress_event(QProgressBar* bar, int value) : bar_(bar), value_(value) {}
    void execute() override;

  private:
    QProgressBar* bar_;
    int value_;
};

// An event about the main window as a whole.
class window_event : public custom_event {
  public:
    explicit window_event(main_dialog* window) : window_(window) {}

  protected:
    main_dialog* window_;
};

#define BV_GUI_WINDOW_EVENT(name)         \
    class name : public window_event {    \
      public:                             \
        using window_event::window_event; \
        void execute() override;          \
    }

BV_GUI_WINDOW_EVENT(on_directory_search_event);
BV_GUI_WINDOW_EVENT(on_generate_list_event);
BV_GUI_WINDOW_EVENT(on_begin_compare_event);
BV_GUI_WINDOW_EVENT(on_end_analyze_compare_event);
BV_GUI_WINDOW_EVENT(on_abort_compare_event);
BV_GUI_WINDOW_EVENT(on_end_sync_event);
BV_GUI_WINDOW_EVENT(on_end_analyze_sync_event);

#undef BV_GUI_WINDOW_EVENT

class on_begin_sync_event : public window_event {
  public:
    on_begin_sync_event(main_dialog* window, unsigned count) : window_event(window), count_(count) {}
    void execute() override;

  private:
    unsigned count_;
};

class on_stats_sync_event : public window_event {
  public:
    on_stats_sync_event(main_dialog* window, const sync::stats::object& stats)
        : window_event(window), stats_(stats) {}
    void execute() override;

  private:
    sync::stats::object stats_;
};

class on_error_event : public window_event {
  public:
    on_error_event(main_dialog* window, QString message)
        : window_event(window), message_(std::move(message)) {}
    void execute() override;

  private:
    QString message_;
};

class on_run_fault_event : public window_event {
  public:
    on_run_fault_event(main_dialog* window, const sync::module::fault_report& report)
        : window_event(window), report_(report) {}
    void execute() override;

  private:
    sync::module::fault_report report_;
};

class on_sync_progress_event : public window_event {
  public:
    on_sync_progress_event(main_dialog* window, const sync::module::progress_info& info)
        : window_event(window), info_(info) {}
    void execute() override;

  private:
    sync::module::progress_info info_;
};

}  // namespace events

}  // namespace bv::gui
