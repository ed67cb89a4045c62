// The hand-off of a question from a worker thread to its window's GUI thread, and back. The record
// is shared by the asking call and the event that carries it, so that either may outlive the other.
// Each window keeps a registry of the questions that wait: when the window goes, it answers them
// all false before it waits for its workers, which would otherwise wait for it in turn.
#pragma once

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "gui/events.hpp"

class QWidget;

namespace bv::gui {

struct question_record {
    std::mutex lock;
    std::condition_variable answered_changed;
    bool answered = false;
    bool answer = false;

    // Keeps the first answer given: an event destroyed after its answer changes nothing.
    void give(bool yes);
};

class question_registry {
  public:
    // Any thread. Posts the question through post and waits for its answer; false at once, posting
    // nothing, once the registry is closed.
    bool ask(QWidget* window, const QString& text, const post_function& post);
    // GUI thread: no question is asked from now on, and every waiting one is answered false.
    void close();
    bool closed() const;

  private:
    mutable std::mutex lock_;
    bool closed_ = false;
    std::vector<std::shared_ptr<question_record>> pending_;
};

namespace events {

class on_question_event : public custom_event {
  public:
    on_question_event(QWidget* parent, QString text, std::shared_ptr<question_record> record);
    // Answers false when the event was never delivered.
    ~on_question_event() override;
    void execute() override;

  private:
    QWidget* parent_;
    QString text_;
    std::shared_ptr<question_record> record_;
};

}  // namespace events

}  // namespace bv::gui
