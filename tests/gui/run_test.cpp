// The windowed start on the test's application: one main window per user behind the instance lock,
// ended by Exit, and the main window run for a command line without a project file.
#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>

#include "app/options.hpp"
#include "core/system.hpp"
#include "gui/main_dialog.hpp"
#include "gui/run.hpp"
#include "tests/gui/window_support.hpp"

namespace {

using bv::gui::main_dialog;

int argc = 1;
char program[] = "run_test";
char* argv[] = {program, nullptr};

bool lock_held_elsewhere() {
    return bv::core::named_mutex("Global\\bv_zarn").already_exists();
}

// Sees every main window that the run shows, and ends the run with the window's Exit once it is
// on screen. A run that builds none ends by a late timer with -99.
class exit_on_show : public QObject {
  public:
    exit_on_show() {
        qApp->installEventFilter(this);
        late.setSingleShot(true);
        connect(&late, &QTimer::timeout, [] { QCoreApplication::exit(-99); });
        late.start(30'000);
    }
    ~exit_on_show() override { qApp->removeEventFilter(this); }

    int windows_shown = 0;
    bool locked_while_shown = false;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<main_dialog*>(watched);
        if (window && event->type() == QEvent::Show) {
            ++windows_shown;
            locked_while_shown = lock_held_elsewhere();
            QTimer::singleShot(0, window->fileExitAction, &QAction::trigger);
        }
        return false;
    }

  private:
    QTimer late;
};

int main_windows() {
    int found = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        found += qobject_cast<main_dialog*>(widget) != nullptr;
    return found;
}

}  // namespace

class run_test : public QObject {
    Q_OBJECT

  private slots:
    void a_second_instance_is_told_so_and_builds_no_window() {
        const bv::core::named_mutex held("Global\\bv_zarn");
        QVERIFY(!held.already_exists());
        bv::testing::modal_recorder seam;
        seam.answer_box(0);
        exit_on_show watcher;
        QCOMPARE(bv::gui::run_main_dialog(argc, argv), -1);
        QCOMPARE(watcher.windows_shown, 0);
        QCOMPARE(main_windows(), 0);
        QCOMPARE(seam.calls.size(), std::size_t(1));
        const bv::testing::modal_call& box = seam.calls[0];
        QCOMPARE(box.kind, bv::testing::modal_call::box);
        QCOMPARE(box.parent, nullptr);
        QCOMPARE(box.icon, bv::gui::modal::icon::information);
        QCOMPARE(box.title, QStringLiteral("Zarnwell"));
        QCOMPARE(box.text, QStringLiteral("Another instance of Zarnwell is already running!"));
        QVERIFY(box.buttons.isEmpty());  // the one standard OK
        QVERIFY(lock_held_elsewhere());
    }

    void with_the_lock_free_the_window_runs_until_exit() {
        QVERIFY(!lock_held_elsewhere());
        exit_on_show watcher;
        QCOMPARE(bv::gui::run_main_dialog(argc, argv), 0);
        QCOMPARE(watcher.windows_shown, 1);
        QVERIFY(watcher.locked_while_shown);
        QVERIFY(!QApplication::quitOnLastWindowClosed());
        QVERIFY(!lock_held_elsewhere());
        QCOMPARE(main_windows(), 0);
    }

    void an_empty_project_value_takes_the_main_window_run() {
        // The option parser refuses "--project=" itself; an empty value comes as its own argument.
        QVERIFY(bv::core::application::parse_arguments({"--project", ""}));
        QCOMPARE(bv::core::application::project_file(), std::string());
        exit_on_show watcher;
        QCOMPARE(bv::gui::run(argc, argv), 0);
        QCOMPARE(watcher.windows_shown, 1);
    }
};

QTEST_MAIN(run_test)
#include "run_test.moc"
