// The help commands: the page below the program's folder goes to the desktop, or, when the desktop
// does not take it, to a help window of the program that shows the compiled-in page.
#include <QApplication>
#include <QTest>
#include <QTextBrowser>

#include "gui/help.hpp"
#include "tests/gui/window_support.hpp"

namespace {

// Picks the help windows out of every top-level widget by type. The visibility check matters
// because a closed window stays in that list until Qt deletes it, and it must no longer count as
// open.
QList<QTextBrowser*> help_windows() {
    QList<QTextBrowser*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* browser = qobject_cast<QTextBrowser*>(widget); browser && browser->isVisible())
            found << browser;
    return found;
}

}  // namespace

using show_function = void (*)();
// Lets a QVariant hold the function pointer, which the "show" column and its QFETCH need.
Q_DECLARE_METATYPE(show_function)

class help_test : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() {
        // A closed window is deleted later, from the event loop, so the check after this loop
        // keeps running events until no top-level widget is left. Otherwise a window from one data
        // row could be found in the next.
        for (QTextBrowser* window : help_windows())
            window->close();
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // One row for each help command. Both data-driven tests use the same rows, and each fetches
    // only the columns it checks.
    void each_page_data() {
        QTest::addColumn<show_function>("show");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("title");
        namespace help = bv::gui::help;
        QTest::newRow("overview") << &help::show_overview << "page_overview.htm"
                                  << "Zarn help: overview";
        QTest::newRow("compare") << &help::show_compare << "page_compare.htm"
                                 << "Zarn help: comparing folders";
        QTest::newRow("wizard") << &help::show_wizard << "page_wizard.htm"
                                << "Zarn help: the project wizard";
        QTest::newRow("templates") << &help::show_templates << "page_templates.htm"
                                   << "Zarn help: sync templates";
        QTest::newRow("templates manager") << &help::show_templates_manager << "page_templates_manager.htm"
                                           << "Zarn help: the templates manager";
        QTest::newRow("preferences") << &help::show_preferences << "page_pref.htm"
                                     << "Zarn help: preferences";
    }

    void each_page() {
        QFETCH(show_function, show);
        QFETCH(QString, page);
        QCOMPARE(QString::fromStdString(bv::gui::help::command()),
                 QCoreApplication::applicationDirPath() + "/extras/help");
        const QUrl address =
            QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/extras/help/" + page);
        bv::testing::modal_recorder seam;
        // One answer for each of the two show() calls, both saying that the desktop took the page.
        seam.answer_open(true).answer_open(true);
        show();
        show();
        QCOMPARE(seam.calls.size(), std::size_t{2});
        for (const auto& call : seam.calls) {
            QCOMPARE(call.kind, bv::testing::modal_call::open);
            QCOMPARE(call.address, address);
        }
        QVERIFY(help_windows().isEmpty());
    }

    // Qt Test finds a test's rows through the slot of the same name with "_data" added, so this
    // forwards to the shared table.
    void a_page_the_desktop_refuses_opens_in_the_program_data() { each_page_data(); }

    void a_page_the_desktop_refuses_opens_in_the_program() {
        QFETCH(show_function, show);
        QFETCH(QString, title);
        bv::testing::modal_recorder seam;
        seam.answer_open(false).answer_open(false);
        show();
        show();
        const auto windows = help_windows();
        // Two refusals give two windows: a second call opens a new window even while the first is
        // still showing the same page.
        QCOMPARE(windows.size(), 2);
        for (QTextBrowser* window : windows) {
            QCOMPARE(window->windowTitle(), title);
            QVERIFY(window->toPlainText().startsWith(title));
            // cleanup() relies on this attribute, as it only closes the windows and then waits for
            // them to be gone.
            QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
            QVERIFY(!window->testAttribute(Qt::WA_QuitOnClose));
        }
    }

    void a_help_window_follows_links_between_pages() {
        bv::testing::modal_recorder seam;
        seam.answer_open(false);
        bv::gui::help::show_overview();
        // value(0) gives a null pointer for an empty list, so a window that did not open fails the
        // next check instead of being read out of range.
        QTextBrowser* window = help_windows().value(0);
        QVERIFY(window);
        // A bare file name, with no folder. The window title has to change together with the page.
        window->setSource(QUrl("page_pref.htm"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Zarn help: preferences"));
    }
};

QTEST_MAIN(help_test)
#include "help_test.moc"
