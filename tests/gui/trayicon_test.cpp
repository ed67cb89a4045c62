// The tray icon alone and on the main window: what the icon hands the notification area, what its
// mouse events and the tray's activations do, the window's tray menu, pausing real-time processing,
// and whether the window hides into a tray that is there or not.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include "gui/main_dialog.hpp"
#include "gui/trayicon.hpp"
#include "tests/gui/preferences_support.hpp"
#include "tests/gui/window_support.hpp"
#include "zidaded/queue.hpp"

namespace {

using bv::gui::main_dialog;
using bv::gui::trayicon;
using bv::testing::loop_result;

const char* const tray_image = ":/images/zarn_tray.png";
const char* const paused_image = ":/images/zarn_tray_disabled.png";

// Compared by their pixels, both through a pixmap as the icon holds them: the window loads its
// pictures afresh each time.
bool same_picture(const QIcon& icon, const char* resource) {
    // Both images go to one format first, because QImage can report equal pictures held in
    // different formats as unequal.
    const QImage expected = QPixmap(resource).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A resource that does not load gives a null image, and two null images compare equal, so
    // without this check a missing picture would match an empty icon.
    return !expected.isNull() &&
           icon.pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
               expected;
}

// The event is delivered synchronously, so a test can check the effect on its next line without
// running the event loop. The one point serves as both local and global position, which is why a
// test can compare a popup's place with the point it sent.
void send_mouse(QObject& to, QEvent::Type type, Qt::MouseButton button, QPoint at) {
    QMouseEvent mouse(type, at, at, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(&to, &mouse);
}

// The tray option is on in each of these, and the fields not set here keep their defaults. A
// default-constructed object stands for the option being off.
bv::sync::preferences::object with_tray(bool start_minimized = false, bool close_to_tray = false) {
    bv::sync::preferences::object preferences;
    preferences.tray_icon = true;
    preferences.start_minimized = start_minimized;
    preferences.close_to_tray = close_to_tray;
    return preferences;
}

}  // namespace

class trayicon_test : public QObject {
    Q_OBJECT

    bv::testing::preferences_fixture fixture;
    // Created by start() inside a test and destroyed in cleanup(), so it is null until a test
    // starts one.
    std::unique_ptr<main_dialog> window;

    // Stores the preferences before constructing the window, so that the window comes up with them
    // and its visibility can be checked at once. The new window is constructed before the
    // assignment destroys an old one, so a test that starts twice resets the window in between.
    void start(const bv::sync::preferences::object& preferences) {
        bv::testing::store_preferences(preferences);
        window = std::make_unique<main_dialog>();
    }
    // Null when the window has no tray icon. A rebuild replaces the object, so the tests look it
    // up again instead of keeping the pointer.
    trayicon* icon() { return window->findChild<trayicon*>(); }
    // The search is recursive: this object sits below the trayicon and exists just while that one
    // is shown.
    QSystemTrayIcon* shown() { return window->findChild<QSystemTrayIcon*>(); }
    // Needs a window with a tray icon and a menu, as neither pointer is checked.
    QList<QAction*> entries() { return icon()->menu()->actions(); }

    // A right click on the icon, then a left click on the entry of the menu that pops up.
    void click_tray_entry(const QString& text) {
        QMenu* menu = icon()->menu();
        send_mouse(*icon(), QEvent::MouseButtonRelease, Qt::RightButton, QPoint(40, 40));
        // The entry's geometry and the click on it need a menu that is really on screen. A failure
        // here or at the end returns from this helper alone, and the calling test runs on with the
        // failure recorded.
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        for (QAction* entry : menu->actions())
            if (entry->text() == text) {
                // A real click rather than trigger(), so that the menu runs its own delivery of
                // the entry, including what it does after the slot returns.
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
                // The slot may have rebuilt the tray, so neither the menu nor its entries are
                // touched after the click.
                return;
            }
        QFAIL(qPrintable("no tray entry " + text));
    }

  private slots:
    // The tests close and hide the only window. Under Qt's default that could quit the
    // application, and an exit code would no longer tell what the window itself did.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init() {
        fixture.init();
        // Tests begin with a tray reported as present, whatever the platform says; those that need
        // another answer override it.
        trayicon::set_available_for_testing(true);
    }
    void cleanup() {
        // The window goes before the fixture cleans up the preferences it was started with.
        window.reset();
        fixture.cleanup();
        // This answer and the paused flag below are static state that outlives the window.
        // Resetting both here keeps a test that fails halfway from changing the next one.
        trayicon::set_available_for_testing(std::nullopt);
        bv::instant::set_paused(false);
    }

    void the_icon_hands_the_tray_its_picture_a_cut_tip_and_the_menu_while_shown() {
        QMenu menu;
        // 70 characters, so a cut to 63 leaves the sixty a's and three b's: the start of the tip
        // is what survives.
        const QString tip = QString(60, 'a') + QString(10, 'b');
        auto tray = std::make_unique<trayicon>(QPixmap(), tip, &menu, nullptr);
        // A null pixmap must come out as a fully transparent 16 by 16 picture, not as a null one.
        QImage blank(16, 16, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        QCOMPARE(tray->icon().toImage().convertToFormat(QImage::Format_ARGB32), blank);
        // The QSystemTrayIcon is made by show(), not by the constructor.
        QVERIFY(!tray->findChild<QSystemTrayIcon*>());

        tray->show();
        // The QPointer turns null when the object is destroyed, which lets the checks below tell a
        // deleted tray icon from a merely hidden one.
        QPointer<QSystemTrayIcon> shown = tray->findChild<QSystemTrayIcon*>();
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->toolTip(), tip.left(63));
        // Just the tray's copy is cut; the property keeps all 70 characters.
        QCOMPARE(tray->property("toolTip").toString(), tip);
        QCOMPARE(shown->contextMenu(), &menu);

        // Changes made while the icon is shown must reach the existing QSystemTrayIcon without
        // another show().
        tray->setToolTip(QString(70, 'c'));
        tray->setIcon(QPixmap(tray_image));
        QCOMPARE(shown->toolTip(), QString(63, 'c'));
        QVERIFY(same_picture(shown->icon(), tray_image));

        tray->hide();
        QVERIFY(shown.isNull());
        // A new tray owner gets a freshly made QSystemTrayIcon. It must carry the last tip and
        // picture, so the trayicon has to keep both itself, as the object that showed them is
        // gone.
        tray->newTrayOwner();
        shown = tray->findChild<QSystemTrayIcon*>();
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->toolTip(), QString(63, 'c'));
        QVERIFY(same_picture(shown->icon(), tray_image));
        tray.reset();
        QVERIFY(shown.isNull());
    }

    void mouse_events_and_the_trays_activations_click_pop_up_or_double_click() {
        QMenu menu;
        menu.addAction("Entry");
        trayicon tray(QPixmap(tray_image), "Zarn", &menu, nullptr);
        QSignalSpy clicked(&tray, &trayicon::clicked);
        QSignalSpy doubled(&tray, &trayicon::doubleClicked);
        const QPoint at(30, 40);

        // Moves, presses and a right double click do nothing: clicks and the menu hang on the
        // release, and a double click counts with the left button.
        send_mouse(tray, QEvent::MouseMove, Qt::NoButton, at);
        send_mouse(tray, QEvent::MouseButtonPress, Qt::LeftButton, at);
        send_mouse(tray, QEvent::MouseButtonPress, Qt::RightButton, at);
        send_mouse(tray, QEvent::MouseButtonDblClick, Qt::RightButton, at);
        QVERIFY(clicked.isEmpty() && doubled.isEmpty() && !menu.isVisible());

        send_mouse(tray, QEvent::MouseButtonRelease, Qt::LeftButton, at);
        send_mouse(tray, QEvent::MouseButtonRelease, Qt::MiddleButton, at);
        QCOMPARE(clicked.size(), 2);
        QCOMPARE(clicked[0], (QList<QVariant>{at, int(Qt::LeftButton)}));
        QCOMPARE(clicked[1], (QList<QVariant>{at, int(Qt::MiddleButton)}));
        QVERIFY(!menu.isVisible());

        send_mouse(tray, QEvent::MouseButtonDblClick, Qt::LeftButton, at);
        QCOMPARE(doubled.size(), 1);
        QCOMPARE(doubled[0], QList<QVariant>{at});

        // The release of the right button opens the menu at the event's position and emits no
        // clicked, so the count checked below stays at 2.
        send_mouse(tray, QEvent::MouseButtonRelease, Qt::RightButton, at);
        QVERIFY(menu.isVisible());
        QCOMPARE(menu.pos(), at);
        menu.hide();
        QCOMPARE(clicked.size(), 2);

        trayicon without_menu(QPixmap(), "", nullptr, nullptr);
        // Nothing to compare here: without a menu, a right click has to pass without touching the
        // null pointer.
        send_mouse(without_menu, QEvent::MouseButtonRelease, Qt::RightButton, at);

        // The tray reports where the cursor is.
        clicked.clear();
        doubled.clear();
        tray.show();
        QSystemTrayIcon* shown = tray.findChild<QSystemTrayIcon*>();
        // Context leaves the menu closed, since the QSystemTrayIcon was handed the same menu as
        // its own context menu.
        emit shown->activated(QSystemTrayIcon::Context);
        QVERIFY(clicked.isEmpty() && doubled.isEmpty() && !menu.isVisible());
        emit shown->activated(QSystemTrayIcon::Trigger);
        emit shown->activated(QSystemTrayIcon::MiddleClick);
        emit shown->activated(QSystemTrayIcon::DoubleClick);
        // An activation carries no position, so the signals are expected to hold the cursor's, and
        // the pointer must stay still between the emits and this line.
        const QPoint cursor = QCursor::pos();
        QCOMPARE(clicked.size(), 2);
        QCOMPARE(clicked[0], (QList<QVariant>{cursor, int(Qt::LeftButton)}));
        QCOMPARE(clicked[1], (QList<QVariant>{cursor, int(Qt::MiddleButton)}));
        QCOMPARE(doubled.size(), 1);
        QCOMPARE(doubled[0], QList<QVariant>{cursor});
        QVERIFY(!menu.isVisible());
    }

    void the_window_menu_holds_its_twelve_entries_and_the_tools_menus_own_objects() {
        start(with_tray());
        QPointer<QMenu> first = icon()->menu();
        // The first round checks the menu built at start, the second the one built by setup_tray()
        // at the end of the first. Both must be identical in content.
        for (int rebuild = 0; rebuild < 2; ++rebuild) {
            QMenu* menu = icon()->menu();
            QVERIFY(menu && !menu->parent());
            QVERIFY(menu->isTearOffEnabled());
            QCOMPARE(menu->title(), QStringLiteral("Zarn"));
            QStringList texts;
            for (QAction* entry : entries())
                texts << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
            QCOMPARE(texts, (QStringList{"Show Zarnwell    ", "-", "Zidaded Sync", "Zidaded Logs", "-",
                                         "New Project", "Preferences", "-", "Help", "Hide", "-", "Exit"}));
            QCOMPARE(menu->defaultAction(), entries()[0]);
            // The submenu and the log action are the window's own objects, not copies, so their
            // state is shared with the Tools menu. A tray menu must therefore not delete them when
            // it goes.
            QCOMPARE(entries()[2]->menu(), window->menuZidaded_Sync);
            QCOMPARE(entries()[3], window->actionZidaded_Logs);
            QVERIFY(entries()[0]->icon().isNull());
            QVERIFY(entries()[11]->icon().isNull());
            // The numbers are positions in the list of texts above, separators included: 5 is New
            // Project, 9 is Hide.
            const struct {
                int entry;
                const char* image;
            } pictures[] = {{5, ":/images/main_button_project_create.png"},
                            {6, ":/images/main_button_preferences.png"},
                            {8, ":/images/general_question.png"},
                            {9, ":/images/general_subtract.png"}};
            for (const auto& each : pictures)
                QVERIFY2(same_picture(entries()[each.entry]->icon(), each.image), each.image);
            QCOMPARE(shown()->toolTip(), QStringLiteral("Zarn"));
            QVERIFY(same_picture(shown()->icon(), tray_image));

            bv::testing::main_dialog_access::setup_tray(*window);
        }
        // The replaced menu is deleted later, from the event loop, hence the wait. The checks
        // after it show that the shared entries outlived it.
        QTRY_VERIFY(first.isNull());
        QCOMPARE(window->menuZidaded_Sync->actions(),
                 (QList<QAction*>{window->actionPause, window->actionResume}));
        const QList<QAction*> tools = window->menu_Tools->actions();
        QVERIFY(tools.contains(window->menuZidaded_Sync->menuAction()));
        QVERIFY(tools.contains(window->actionZidaded_Logs));
    }

    void with_the_option_off_no_icon_and_no_menu_are_left() {
        start({});
        QVERIFY(!icon());
        window.reset();

        start(with_tray());
        QPointer<trayicon> old_icon = icon();
        QPointer<QMenu> old_menu = icon()->menu();
        QVERIFY(shown()->isVisible());
        // Default preferences have the tray option off, so the next setup_tray() has to take down
        // what is there.
        bv::testing::feedback_access::set_preferences(*window, {});
        bv::testing::main_dialog_access::setup_tray(*window);
        // The icon must be out of the window's reach at once, while the old objects themselves may
        // be destroyed later.
        QVERIFY(!shown());
        QVERIFY(!icon());
        QTRY_VERIFY(old_icon.isNull() && old_menu.isNull());
        QVERIFY(!window->menuZidaded_Sync->actions().isEmpty());
    }

    // The menu still delivers the entry when the preferences rebuild the tray behind it.
    void preferences_from_the_tray_menu_rebuild_the_tray_behind_the_menu() {
        start(with_tray(true));
        bv::testing::modal_recorder seam;
        // Two rebuilds that keep the tray, then one that removes it, each started from the menu
        // that it replaces.
        for (const bool keep_tray : {true, true, false}) {
            QPointer<trayicon> old_icon = icon();
            QPointer<QMenu> old_menu = icon()->menu();
            // The seam runs this in place of a person at the dialog, while the menu is still
            // delivering its entry.
            seam.answer_dialog([keep_tray](QDialog& shown) {
                auto& box = dynamic_cast<bv::gui::preferences::dialog&>(shown);
                box.trayIcon->setChecked(keep_tray);
                return bv::testing::press_ok(box);
            });
            click_tray_entry("Preferences");
            QVERIFY(seam.script_done());
            // The menu goes on with its own work once the entry's slot has returned.
            QVERIFY2(old_menu, "the menu was destroyed while it delivered its entry");
            QVERIFY(!old_menu->isVisible());
            QTRY_VERIFY(old_icon.isNull() && old_menu.isNull());
            QCOMPARE(bv::testing::main_dialog_access::preferences(*window).tray_icon, keep_tray);
            // Exactly one of each after a rebuild: an old icon left beside the new one would show
            // twice in the tray.
            QCOMPARE(window->findChildren<trayicon*>().size(), keep_tray ? 1 : 0);
            QCOMPARE(window->findChildren<QSystemTrayIcon*>().size(), keep_tray ? 1 : 0);
            // The window started hidden and stays so while there is an icon to bring it back;
            // losing the icon has to show it.
            QCOMPARE(window->isVisible(), !keep_tray);
        }
        QCOMPARE(seam.calls.size(), std::size_t{3});
    }

    void pause_and_resume_switch_the_entries_the_flag_and_the_picture() {
        start(with_tray());
        window->actionPause->trigger();
        QVERIFY(bv::instant::is_paused());
        QVERIFY(!window->actionPause->isEnabled());
        QVERIFY(window->actionResume->isEnabled());
        QVERIFY(same_picture(shown()->icon(), paused_image));

        // A rebuild while paused must read the flag again and not fall back to the normal picture.
        bv::testing::main_dialog_access::setup_tray(*window);
        QVERIFY(same_picture(shown()->icon(), paused_image));

        window->actionResume->trigger();
        QVERIFY(!bv::instant::is_paused());
        QVERIFY(window->actionPause->isEnabled());
        QVERIFY(!window->actionResume->isEnabled());
        QVERIFY(same_picture(shown()->icon(), tray_image));
    }

    void the_icon_and_the_menu_show_hide_and_end_the_window() {
        start(with_tray(true));
        QVERIFY(!window->isVisible());
        send_mouse(*icon(), QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(5, 5));
        QVERIFY(window->isVisible());
        // Entry 9 is Hide, entry 0 shows the window and entry 11 is Exit.
        entries()[9]->trigger();
        QVERIFY(!window->isVisible());
        entries()[0]->trigger();
        QVERIFY(window->isVisible());
        QCOMPARE(loop_result([this] { entries()[11]->trigger(); }), 0);
        QVERIFY(window->is_stopped());
    }

    // A tray host that goes away would leave the hidden window out of reach.
    void a_tray_that_goes_away_brings_the_hidden_window_back() {
        start(with_tray(true, true));
        QVERIFY(!window->isVisible());
        // Waits for one timeout with the tray still present, to show that the look alone does not
        // bring the window up. The reappearance below then comes from the missing tray.
        QSignalSpy looked(window->findChild<QTimer*>("trayWatch"), &QTimer::timeout);
        QVERIFY(looked.wait(10'000));
        QVERIFY(!window->isVisible());
        trayicon::set_available_for_testing(false);
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 10'000);
        QVERIFY(shown());

        // With a tray again, closing hides into it as before.
        trayicon::set_available_for_testing(true);
        // An exit code the window would not give by itself: 0 means that closing ended the
        // program, 7 that close() was refused and the test left the loop.
        const int going_on = 7;
        QCOMPARE(loop_result([this] {
                     if (!window->close())
                         QTimer::singleShot(0, [] { QCoreApplication::exit(going_on); });
                 }),
                 going_on);
        QVERIFY(!window->isVisible());
    }

    void start_and_close_hide_into_a_tray_only_where_there_is_one_data() {
        QTest::addColumn<bool>("tray");
        QTest::newRow("as the platform answers") << false;
        QTest::newRow("a tray") << true;
    }
    void start_and_close_hide_into_a_tray_only_where_there_is_one() {
        QFETCH(bool, tray);
        // The first row relies on the platform having no tray; with one, both rows would expect
        // the same and the difference would go untested.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        trayicon::set_available_for_testing(tray ? std::optional<bool>(true) : std::nullopt);
        start(with_tray(true, true));
        QCOMPARE(window->isVisible(), !tray);
        // The icon counts as shown in both rows; availability decides just whether the window may
        // hide.
        QVERIFY(shown()->isVisible());

        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Clears the flag first, so that is_stopped() below reflects this close and nothing
        // earlier.
        bv::testing::main_dialog_access::clear_stop_flag(*window);
        const int going_on = 7;
        QCOMPARE(loop_result([this] {
                     if (!window->close())
                         QTimer::singleShot(0, [] { QCoreApplication::exit(going_on); });
                 }),
                 tray ? going_on : 0);
        QCOMPARE(window->isVisible(), false);
        QCOMPARE(window->is_stopped(), !tray);
    }
};

QTEST_MAIN(trayicon_test)
#include "trayicon_test.moc"
