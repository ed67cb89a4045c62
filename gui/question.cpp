/*
 * Lets a worker thread wait in ask() for an answer given on the GUI thread. The answer comes from
 * the box, from the destruction of the event, or from close(), and the first one counts. ask()
 * must not run on the GUI thread, which would then wait for an event that it has to deliver
 * itself.
 */
#include "gui/question.hpp"

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>

#include "gui/modal.hpp"

namespace bv::gui {

void question_record::give(bool yes) {
    {
        std::lock_guard<std::mutex> held(lock);
        if (answered)
            return;
        answer = yes;
        answered = true;
    }
    answered_changed.notify_all();
}

bool question_registry::ask(QWidget* window, const QString& text, const post_function& post) {
    auto record = std::make_shared<question_record>();
    {
        std::lock_guard<std::mutex> held(lock_);
        if (closed_)
            return false;
        // Done under the same lock as the test of closed_, so a question is either refused or seen
        // by close().
        pending_.push_back(record);
    }
    post(window, new events::on_question_event(window, text, record));
    bool answer = false;
    {
        std::unique_lock<std::mutex> held(record->lock);
        // The condition also covers an answer given before this wait began.
        record->answered_changed.wait(held, [&] { return record->answered; });
        answer = record->answer;
    }
    std::lock_guard<std::mutex> held(lock_);
    pending_.erase(std::remove(pending_.begin(), pending_.end(), record), pending_.end());
    return answer;
}

void question_registry::close() {
    std::vector<std::shared_ptr<question_record>> waiting;
    {
        std::lock_guard<std::mutex> held(lock_);
        closed_ = true;
        waiting = pending_;
    }
    // Works on a copy with lock_ released, as each woken asker needs that lock to remove its
    // record.
    for (const auto& record : waiting)
        record->give(false);
}

bool question_registry::closed() const {
    std::lock_guard<std::mutex> held(lock_);
    return closed_;
}

namespace events {

on_question_event::on_question_event(QWidget* parent, QString text, std::shared_ptr<question_record> record)
    : parent_(parent), text_(std::move(text)), record_(std::move(record)) {}

on_question_event::~on_question_event() {
    record_->give(false);
}

void on_question_event::execute() {
    modal::box question;
    question.parent = parent_;
    question.icon = modal::icon::question;
    question.title = QCoreApplication::translate("bv::gui::question", "Question");
    question.text = text_;
    question.buttons = {{QCoreApplication::translate("bv::gui::question", "&Yes"), QMessageBox::YesRole},
                        {QCoreApplication::translate("bv::gui::question", "&No"), QMessageBox::NoRole}};
    question.default_button = 0;
    // Only Yes has index 0; No gives 1 and a box closed otherwise -1, both taken as false.
    record_->give(modal::show(question) == 0);
}

}  // namespace events

}  // namespace bv::gui
