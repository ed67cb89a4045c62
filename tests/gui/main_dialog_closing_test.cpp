// Ending the program while a synchronisation runs: File > Exit, the window's close button and the
// tray's Exit keep the window on screen with the run, say that it will close, and end the program
// only once the run is over and written back into its project. The run is held by a pre-sync
// command until the test lets it go; the boxes are answered through the modal seam.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/time.hpp"
#include "gui/main_dialog.hpp"
#include "gui/trayicon.hpp"
#include "tests/gui/window_support.hpp"
#include "tests/gui/wizard_support.hpp"

namespace {

using bv::gui::main_dialog;
using bv::testing::folder_pair;
namespace fs = std::filesystem;

// Starts at the bracket that ends the part of the line before it, so the match does not depend on
// what that part says.
const QString closing_note = "] - Zarnwell will close when the synchronization has ended.";

// Runs `step` once, as soon as `ready` holds, from the event loop.
void when(QObject* owner, std::function<bool()> ready, std::function<void()> step) {
    // The timer belongs to `owner`: if the window goes first, the timer goes with it and the step
    // never runs.
    auto* poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, owner, [poll, ready, step] {
        if (!ready())
            return;
        // Stopped before the step, which may run an event loop of its own in which the timer would
        // fire again. It is deleted later because this code runs inside the timer's own signal.
        poll->stop();
        poll->deleteLater();
        step();
    });
    // The first look comes after 10 ms at the earliest, so the step never runs inside the call to
    // when(), even if `ready` holds already.
    poll->start(10);
}

}  // namespace

class main_dialog_closing_test : public QObject {
    Q_OBJECT

    std::unique_ptr<folder_pair> trees;
    // Uses the folders of `trees`, so cleanup() drops it before them.
    std::unique_ptr<main_dialog> window;

    // The two marks of the held run: its pre-sync command makes `started`, and the test makes
    // `flag` to let it go on. Both lie beside the synchronised folders, so no run copies them.
    fs::path started() const { return trees->left().parent_path() / "started"; }
    fs::path flag() const { return trees->left().parent_path() / "flag"; }

    // Finds an entry of the tray menu by its exact text; null when there is none.
    QAction* tray_entry(const QString& text) {
        for (QAction* entry : window->findChild<bv::gui::trayicon*>()->menu()->actions())
            if (entry->text() == text)
                return entry;
        return nullptr;
    }

  private slots:
    // Otherwise Qt itself could end the event loop when the last window closes, and the result
    // would say nothing about the window's own ending.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init() { trees = std::make_unique<folder_pair>(); }
    void cleanup() {
        // Written first, so that a command still waiting after a failed check ends before the
        // window and the folders go.
        bv::testing::write_file(flag(), "");
        window.reset();
        bv::gui::trayicon::set_available_for_testing(std::nullopt);
        trees.reset();
    }

    void ending_during_a_synchronisation_waits_for_the_run_and_its_write_back_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("fails");
        QTest::newRow("File > Exit") << "exit" << false;
        QTest::newRow("the close button") << "close" << false;
        QTest::newRow("the tray's Exit, hidden") << "tray" << false;
        QTest::newRow("File > Exit, the run fails") << "exit" << true;
    }
    void ending_during_a_synchronisation_waits_for_the_run_and_its_write_back() {
        QFETCH(QString, how);
        QFETCH(bool, fails);
        folder_pair::write(trees->left(), "a.txt", "A");
        // In the failing case the right folder's path names a plain file, so nothing can be
        // written below it.
        const fs::path right = fails ? trees->right().parent_path() / "plain" : trees->right();
        if (fails)
            bv::testing::write_file(right, "a file in place of the folder");
        auto project = bv::testing::mirror_project(trees->left(), {right});
        bv::testing::store_project(project);
        const std::string file = bv::testing::project_file(project.name);
        // The project file before the run, to which a failed run must add nothing.
        const std::string bytes = bv::testing::read_file(file);
        bv::sync::preferences::object preferences;
        preferences.tray_icon = how == "tray";
        // The command looks for `flag` up to 600 times, 0.05 s apart, so it holds the run for
        // about 30 s at most.
        preferences.pre_sync = true;
        // Bounded, so that a test that dies leaves no command behind.
        preferences.pre_sync_commands = {"touch '" + started().string() +
                                         "'; for i in $(seq 600); do [ -e '" + flag().string() +
                                         "' ] && break; sleep 0.05; done"};
        bv::testing::store_preferences(preferences);
        bv::gui::trayicon::set_available_for_testing(true);
        // The window is handed nothing, so the project and the preferences have to be stored
        // before it is made.
        window = std::make_unique<main_dialog>();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        bv::testing::click_row(*window->projectListview,
                               bv::testing::row_of(*window->projectListview, "Run"));

        bv::testing::modal_recorder seam;
        // One answer for the box that comes with the click on Synchronize, one for the box at the
        // end of the run.
        seam.answer_box(0).answer_box(0);
        const auto end = [&] {
            // All three ways must be put off. For the close button that means close() answers
            // false, because the window refuses the event.
            if (how == "exit")
                window->fileExitAction->trigger();
            else if (how == "close")
                QVERIFY(!window->close());
            else
                tray_entry("Exit")->trigger();
        };
        // Filled in inside the event loop and checked after it: a failed QVERIFY in a callback
        // would leave only the callback, not the test.
        bool shown_while_held = false;
        QString activities;
        const bv::core::time_value before = bv::core::current_time();
        const int result = bv::testing::loop_result([&] {
            window->projectSynchronizeButton->click();
            when(
                window.get(), [&] { return fs::exists(started()); },
                [&] {
                    // Hidden first, so that the visibility check below shows that Exit brings the
                    // window back.
                    if (how == "tray")
                        tray_entry("Hide")->trigger();
                    // Leaves the synchronisation page, so finding it current again shows that the
                    // request to end switched back to it.
                    window->mainPageButton->click();
                    end();
                    end();
                    // A second request neither stops the run nor ends the program.
                    when(
                        window.get(), [] { return true; },
                        [&] {
                            shown_while_held = window->isVisible() &&
                                               window->widgetStackMain->currentWidget() == window->syncPage;
                            // Taken while the run is still held. After two requests the note must
                            // stand in it exactly once.
                            activities = window->syncActivityList->toPlainText();
                            // Lets the run go on, only after the held state has been recorded.
                            bv::testing::write_file(flag(), "");
                        });
                });
        });
        const bv::core::time_value after = bv::core::current_time();
        QCOMPARE(result, 0);
        QVERIFY(shown_while_held);
        QCOMPARE(activities.count(closing_note), 1);
        QVERIFY(seam.script_done());
        QCOMPARE(seam.calls.back().title, QString(fails ? "Error" : "Zarnwell"));
        QVERIFY(window->syncActivityList->toPlainText().contains(closing_note));
        if (fails) {
            // A failed run leaves the project file as it was, byte for byte.
            QCOMPARE(bv::testing::read_file(file), bytes);
        } else {
            // The request to end did not cut the run short: the file was copied and the time of
            // the run stored.
            QCOMPARE(bv::testing::read_file(trees->right() / "a.txt"), std::string("A"));
            const auto written = bv::testing::stored_project(project.name);
            QVERIFY(written.last_sync >= before && written.last_sync <= after);
        }
    }
};

QTEST_MAIN(main_dialog_closing_test)
#include "main_dialog_closing_test.moc"
