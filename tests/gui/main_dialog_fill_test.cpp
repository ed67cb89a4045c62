// A large compare fills its list while the analyze page stays in charge: a click queued on the way
// reaches what was on screen when it was made, never the compare page that comes after it. Clicks
// are queued to the window as the desktop delivers them, to whatever lies under their position.
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <filesystem>
#include <memory>
#include <string>

#include "gui/events.hpp"
#include "gui/main_dialog.hpp"
#include "tests/gui/window_support.hpp"

namespace {

using bv::gui::main_dialog;
using bv::testing::event_watch;
using bv::testing::folder_pair;
namespace fs = std::filesystem;

constexpr int run_timeout = 60'000;
constexpr int entries = 20'000;

// A press and a release at the middle of the widget, queued to its window.
void queue_click_over(QWidget& window, QWidget& target) {
    const QPointF at = target.mapTo(&window, target.rect().center());
    const QPointF global = window.mapToGlobal(at);
    QCoreApplication::postEvent(
        window.windowHandle(),
        new QMouseEvent(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton, {}));
    QCoreApplication::postEvent(window.windowHandle(), new QMouseEvent(QEvent::MouseButtonRelease, at, at,
                                                                       global, Qt::LeftButton, {}, {}));
}

}  // namespace

class main_dialog_fill_test : public QObject {
    Q_OBJECT

    std::unique_ptr<folder_pair> trees;
    std::unique_ptr<main_dialog> window;

    QWidget* page() { return window->widgetStackMain->currentWidget(); }

  private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        trees = std::make_unique<folder_pair>();
        for (int i = 0; i < entries; ++i)
            folder_pair::write(trees->left(), "f" + std::to_string(i));
        bv::testing::store_project(bv::testing::mirror_project(trees->left(), {trees->right()}));
        bv::testing::store_preferences({});
    }
    void init() {
        window = std::make_unique<main_dialog>();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        bv::testing::click_row(*window->projectListview,
                               bv::testing::row_of(*window->projectListview, "Run"));
    }
    void cleanup() {
        QTRY_VERIFY_WITH_TIMEOUT(!bv::testing::feedback_access::compare_worker(*window).isRunning(),
                                 run_timeout);
        window.reset();
    }
    void cleanupTestCase() { trees.reset(); }

    // Queued when the analysis has ended, while its rows still fill the list.
    void a_stop_queued_during_the_fill_stops_the_compare() {
        bv::testing::modal_recorder seam;  // with no script: a box fails the test
        bool stop_clicked = false;
        connect(window->analyzeStopButton, &QPushButton::clicked, this, [&] { stop_clicked = true; });
        event_watch watch([&](QEvent* event) {
            if (dynamic_cast<bv::gui::events::on_end_analyze_compare_event*>(event))
                queue_click_over(*window, *window->analyzeStopButton);
        });
        window->installEventFilter(&watch);
        window->projectCompareButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(page() == window->mainPage, run_timeout);
        window->removeEventFilter(&watch);
        QVERIFY(stop_clicked);
        QVERIFY(seam.calls.empty());
        QCOMPARE(window->compareListview->topLevelItemCount(), 0);
        QVERIFY(fs::is_empty(trees->right()));
    }

    // Queued as the compare page appears: meant for the page before it.
    void the_compare_page_takes_no_click_queued_before_it_showed() {
        bv::testing::modal_recorder seam;
        connect(window->widgetStackMain, &QStackedWidget::currentChanged, this, [&] {
            if (page() == window->comparePage)
                queue_click_over(*window, *window->compareSyncButton);
        });
        window->projectCompareButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(page() == window->comparePage, run_timeout);
        QCOMPARE(window->compareListview->topLevelItemCount(), entries);
        QCoreApplication::sendPostedEvents();
        QVERIFY(seam.calls.empty());

        // A click of the person's own, once the page is there, asks.
        seam.answer_box(1);
        QTimer person;
        connect(&person, &QTimer::timeout, this, [&] {
            if (seam.calls.empty())
                QTest::mouseClick(window->compareSyncButton, Qt::LeftButton);
        });
        person.start(20);
        QTRY_VERIFY(!seam.calls.empty());
        person.stop();
        QCOMPARE(seam.calls.size(), std::size_t{1});
        QCOMPARE(seam.calls.front().title, QString("Synchronization"));
        QCOMPARE(page(), window->comparePage);
        QVERIFY(fs::is_empty(trees->right()));
    }
};

QTEST_MAIN(main_dialog_fill_test)
#include "main_dialog_fill_test.moc"
