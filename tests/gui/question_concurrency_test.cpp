// The question hand-off between a worker thread and the window's thread: the answer of the box, an
// answer that comes before the worker waits, a registry closed while the question waits or before
// it is asked, and an event destroyed before it was delivered.
#include <QTest>
#include <QWidget>

#include <memory>
#include <thread>

#include "gui/question.hpp"
#include "tests/gui/event_queue.hpp"
#include "tests/gui/window_support.hpp"

namespace {

using bv::gui::events::custom_event;

// The orders in which the posted event, its answer and the closing of the registry can fall. In
// each of them ask() has to return, or the join in the test would hang.
enum class scenario {
    box_answers,
    answered_before_the_wait,
    closed_while_waiting,
    closed_before,
    destroyed_undelivered
};

}  // namespace

// Lets the test data table carry the enum in a QVariant. It stands outside the anonymous namespace
// because the macro specialises a Qt template at global scope.
Q_DECLARE_METATYPE(scenario)

class question_concurrency_test : public QObject {
    Q_OBJECT

  private slots:
    void a_question_gets_its_answer_or_false_data() {
        QTest::addColumn<scenario>("how");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("expected");
        // The number is the index of the button: 0 is "&Yes", 1 is "&No", and -1 a box closed
        // without either. Only 0 gives true; rows that show no box ignore it.
        QTest::newRow("Yes") << scenario::box_answers << 0 << true;
        QTest::newRow("No") << scenario::box_answers << 1 << false;
        QTest::newRow("box closed") << scenario::box_answers << -1 << false;
        QTest::newRow("answered Yes before the wait") << scenario::answered_before_the_wait << 0 << true;
        QTest::newRow("closed while waiting") << scenario::closed_while_waiting << 0 << false;
        QTest::newRow("closed before") << scenario::closed_before << 0 << false;
        QTest::newRow("destroyed undelivered") << scenario::destroyed_undelivered << 0 << false;
    }
    void a_question_gets_its_answer_or_false() {
        QFETCH(scenario, how);
        QFETCH(int, button);
        QFETCH(bool, expected);
        QWidget window;
        bv::testing::modal_recorder boxes;
        bv::testing::event_queue queue;
        bv::gui::question_registry questions;
        const bool shows_box = how == scenario::box_answers || how == scenario::answered_before_the_wait;
        if (shows_box)
            boxes.answer_box(button);
        // Set before the worker starts, as it concerns the post that the worker makes. The event
        // is then executed ahead of queue.done().
        if (how == scenario::answered_before_the_wait)
            queue.hold_posts();
        if (how == scenario::closed_before)
            questions.close();

        // Starts as the wrong answer, so a worker that assigned nothing fails the test. It is read
        // after join(), which makes the worker's write visible here.
        bool answer = !expected;
        std::thread worker([&] { answer = questions.ask(&window, "Create /mnt/x?", queue.poster()); });
        if (how != scenario::closed_before) {
            std::unique_ptr<QEvent> event = queue.take();
            QVERIFY(event);
            // 1000 is QEvent::User, where Qt's range for application events begins.
            QCOMPARE(int(event->type()), 1000);
            if (shows_box)
                static_cast<custom_event*>(event.get())->execute();
            else if (how == scenario::closed_while_waiting)
                questions.close();
            // Destroying the event has to release the worker with false, since no box will answer
            // it.
            if (how == scenario::destroyed_undelivered)
                event.reset();
            queue.done();
            worker.join();
        } else {
            // A closed registry answers without posting, so there is no event to take.
            worker.join();
            QVERIFY(queue.empty());
        }
        QCOMPARE(answer, expected);
        QCOMPARE(boxes.calls.size(), std::size_t(shows_box ? 1 : 0));
        if (shows_box) {
            const auto& box = boxes.calls.front();
            QCOMPARE(box.parent, &window);
            QCOMPARE(box.title, QString("Question"));
            QCOMPARE(box.text, QString("Create /mnt/x?"));
            QCOMPARE(box.buttons, QStringList({"&Yes", "&No"}));
            QCOMPARE(box.default_button, 0);
            // The -1 matches the "box closed" row, which expects false.
            QCOMPARE(box.escape_button, -1);
            QCOMPARE(box.format, Qt::PlainText);
        }
    }
};

QTEST_MAIN(question_concurrency_test)
#include "question_concurrency_test.moc"
