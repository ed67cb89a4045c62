// The main window's form on a plain main window: every object that the program reads or changes,
// with what a person sees of it, the menus, the pages and the keyboard shortcuts.
#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include "tests/gui/window_support.hpp"
#include "ui_basic_main_dialog.h"

namespace {

// Bits joined in the state column of the object table: a flat, checkable, enabled button is 1 + 2
// + 4 = 7, and 0 means disabled. The plain bit concerns labels and asks for the plain text format.
enum flags { enabled = 1, checkable = 2, flat = 4, plain = 8 };

// Loads the picture from the program's resources. Both sides of a comparison go through the same
// pixel format, because QImage counts images of different formats as unequal even when they look
// alike.
QImage image_of(const QString& stem) {
    return QImage(":/images/" + stem + ".png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Asks the icon for a pixmap of the source picture's own size, so that no scaling alters the
// pixels before they are compared with image_of.
QImage icon_image(const QIcon& icon, const QString& stem) {
    return icon.pixmap(image_of(stem).size()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Turns a menu into a list of names that one comparison can check for content and order. A
// separator becomes "-", an action that opens a submenu gives the menu's name, and another action
// gives its own.
QStringList entries(const QList<QAction*>& actions) {
    QStringList names;
    for (const QAction* action : actions)
        names << (action->isSeparator() ? QStringLiteral("-")
                  : action->menu()      ? action->menu()->objectName()
                                        : action->objectName());
    return names;
}

}  // namespace

// The slots share one window and run in the order they are declared. The shortcut test shows the
// window and changes its page, so it stands after the_window, which expects the untouched size and
// page 0.
class form_test : public QObject {
    Q_OBJECT

    QMainWindow window;
    // Holds pointers to objects that belong to the window's object tree, so nothing here deletes
    // them.
    Ui::basic_main_dialog ui;

  private slots:
    // Runs once before the other slots. It gives the objects their names and parents, which is
    // what lets each_object find them by name below the window.
    void initTestCase() { ui.setupUi(&window); }

    void the_window() {
        QCOMPARE(window.objectName(), QStringLiteral("basic_main_dialog"));
        // Read before the window is first shown, so no window manager has had a chance to resize
        // it.
        QCOMPARE(window.size(), QSize(801, 548));
        QCOMPARE(window.windowTitle(), QStringLiteral("Zarn® - Zarnwell®"));
        QCOMPARE(window.whatsThis(), QStringLiteral("To be able to  edit previous project"));
        QCOMPARE(icon_image(window.windowIcon(), "zarn"), image_of("zarn"));
        QCOMPARE(window.centralWidget()->objectName(), QStringLiteral("widget"));
        QCOMPARE(ui.widgetStackMain->parentWidget(), ui.widget);
        QVERIFY(ui.widgetStackMain->autoFillBackground());
        QCOMPARE(ui.widgetStackMain->frameShape(), QFrame::NoFrame);
        QStringList pages;
        // Pages are switched by number, so their order matters: 1 is comparePage and 3 is
        // syncPage, the two that the shortcut test selects.
        for (int i = 0; i < ui.widgetStackMain->count(); ++i)
            pages << ui.widgetStackMain->widget(i)->objectName();
        QCOMPARE(pages, (QStringList{"mainPage", "comparePage", "analyzePage", "syncPage"}));
        QCOMPARE(ui.widgetStackMain->currentIndex(), 0);
    }

    // One data row per object, with the object's name as the row's tag. each_object reads that tag
    // back to find the object, so a misspelt name fails there as not found.
    void each_object_data() {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QSize>("icon_size");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<int>("state");
        // A default QSize is invalid, which each_object takes as a sign to leave the icon size
        // unchecked.
        const QSize none, big(64, 64);
        // With just a name and a class, an object is expected to be enabled, with no text,
        // tooltip, picture or shortcut. Values must be streamed in the order of the columns above.
        // The text column is compared for actions, labels and push buttons; for other classes it
        // has no effect.
        const auto row = [](const char* name, const char* cls, const char* text = "", const char* image = "",
                            int state = enabled, const char* tooltip = "", QSize size = {},
                            const char* shortcut = "") {
            QTest::newRow(name) << QString(cls) << QString::fromUtf8(text) << QString(tooltip)
                                << QString(image) << size << QString(shortcut) << state;
        };
        // Adds three rows for a decorative column: the box, the label with the top picture, and
        // the label with the fill picture.
        const auto picture_column = [&](const char* box, const char* top, const char* fill) {
            row(box, "QGroupBox");
            row(top, "QLabel", "", "dialog_main_leftimage");
            row(fill, "QLabel", "", "dialog_main_leftimage_fill");
        };
        picture_column("groupBox_7", "pixmapLabel1_11", "label_7");
        picture_column("groupBox_6", "pixmapLabel1_10", "label_6");
        picture_column("groupBox_4", "pixmapLabel1_7", "label_3");
        row("splitter", "QSplitter");
        row("widget_1", "QWidget");
        row("projectListview", "QTreeWidget");
        row("projectCreateButton", "QPushButton", "Create Project", "main_button_project_create");
        row("projectModifyButton", "QPushButton", "Edit Project", "main_button_project_modify");
        row("projectCopyButton", "QPushButton", "Copy Project", "main_button_project_copy");
        row("projectRemoveButton", "QPushButton", "Delete Project", "main_button_project_remove");
        row("tabWidget", "QTabWidget");
        row("projectInfo", "QTextEdit");
        row("groupBox", "QGroupBox");
        // These large buttons show a picture and no text, so the tooltip is what names them.
        row("projectSynchronizeButton", "QPushButton", "", "main_button_sync", enabled, "Synchronize", big);
        row("projectCompareButton", "QPushButton", "", "main_button_compare", enabled, "Compare", big);
        row("mainPreferencesButton", "QPushButton", "", "main_button_preferences", enabled, "Preferences",
            big);
        row("aboutButton", "QPushButton", "", "zarn", enabled | flat, "Zarn", big);

        row("compareLeftFolderList", "QComboBox");
        row("compareRightFolderList", "QComboBox");
        row("compareListview", "QTreeWidget");
        row("groupBox11", "QGroupBox");
        row("viewFilterAllButton", "QPushButton", "All", "", enabled | checkable | flat);
        row("viewFilterSingleButton", "QPushButton", "New Files", "", enabled | checkable | flat);
        row("viewFilterOrphanButton", "QPushButton", "Orphan Files", "", enabled | checkable | flat);
        row("viewFilterEqualButton", "QPushButton", "Equal Files", "", enabled | checkable | flat);
        row("viewFilterNewerButton", "QPushButton", "Updated Files", "", enabled | checkable | flat);
        for (const char* line : {"line1", "line1_4", "line1_2", "line1_3"})
            row(line, "QFrame");
        row("groupBox2", "QGroupBox");
        row("compareHelpButton", "QPushButton", "", "general_question", enabled | flat, "", QSize(32, 32));
        // The ampersand stays in the text that is compared. Qt derives the shortcut from it, so
        // "&Back" yields Alt+B, and moving the ampersand in the form would change both columns.
        row("compareBackButton", "QPushButton", "&Back", "general_arrow_left", enabled, "", none, "Alt+B");
        row("compareRefreshButton", "QPushButton", "&Refresh", "", enabled, "", none, "Alt+R");
        row("compareSyncButton", "QPushButton", "&Synchronize", "general_sync", enabled, "", none, "Alt+S");

        row("analyzerLeftFolder", "QLineEdit");
        row("analyzerRightFolder", "QLineEdit");
        row("groupBox10", "QGroupBox");
        // The step labels start with neither text nor picture; their captions are separate labels,
        // listed next.
        for (const char* step : {"analyzeStep_Reading", "analyzeStep_Generating", "analyzeStep_Comparing",
                                 "analyzeStep_Displaying"})
            row(step, "QLabel");
        row("TextLabelReading", "QLabel", "Reading Directory Structure");
        row("TextLabelGenerating", "QLabel", "Generating List of Folders and Files");
        row("TextLabelPerforming", "QLabel", "Performing  Comparison Operation");
        row("TextLabelPreparing", "QLabel", "Preparing Date for display");
        row("GroupBoxProgressStatus", "QGroupBox");
        // Adds five rows for each side, ten in all. The prefix "LabelLeft" joined with "FoldersNo"
        // gives the object name LabelLeftFoldersNo. The joined QByteArray lives until the call
        // ends, which is long enough because the tag and the text are copied within it.
        for (const char* side : {"Left", "Right"}) {
            const QByteArray prefix = QByteArray("Label") + side;
            // The underline is markup inside the label's text, so the tags are part of the
            // expected value.
            row(prefix + "Pane", "QLabel", QByteArray("<u>") + side + " Pane</u>");
            row(prefix + "Folders", "QLabel", "Folders:");
            row(prefix + "FoldersNo", "QLabel", "0");
            row(prefix + "Files", "QLabel", "Files:");
            row(prefix + "FilesNo", "QLabel", "0");
        }
        row("groupBox15", "QGroupBox");
        row("groupBox16", "QGroupBox");
        row("analyzerProgressBar", "QProgressBar");
        row("analyzeStopButton", "QPushButton", "Stop");

        row("groupBox7", "QGroupBox");
        // The plain bit makes each_object insist on Qt::PlainText, under which a name containing
        // something like <b> appears as typed instead of being read as markup.
        row("syncProjectNameLabel", "QLabel", "Project Name", "", enabled | plain);
        row("syncLeftDirLabel", "QLabel", "Left Directory", "", enabled | plain);
        row("syncRightDirLabel", "QLabel", "Right Directory", "", enabled | plain);
        row("TextLabelSyncType", "QLabel", "Sync Type", "", enabled | plain);
        row("syncFilenameProgress", "QLabel", "File Name currenty in Progress", "", enabled | plain);
        row("syncProgressBar", "QProgressBar");
        row("syncStat", "QTabWidget");
        row("syncActivityList", "QTextEdit");
        row("splitter2", "QSplitter");
        row("syncActivityViewList", "QTreeWidget");
        row("syncErrorViewList", "QTreeWidget");
        row("mainPageButton", "QPushButton", "&Main Page", "general_arrow_left", enabled, "", none, "Alt+M");

        // The remaining rows are actions, which each_object checks in a branch of its own.
        row("actionNew_Project", "QAction", "New Project", "main_button_project_create");
        row("actionSync_Templates", "QAction", "Sync Templates", "main_button_project_copy");
        row("fileExitAction", "QAction", "E&xit", "general_power_standby");
        row("actionEdit_Project", "QAction", "Edit Project", "main_button_project_modify");
        row("actionCopy_Project", "QAction", "Copy Project", "main_button_project_copy");
        row("actionDelete_Project", "QAction", "Delete Project", "main_button_project_remove");
        row("actionZidaded_Logs", "QAction", "Zidaded Logs", "zarn_document");
        row("filePreferencesAction", "QAction", "&Preferences", "main_button_preferences");
        row("actionPause", "QAction", "Pause", "general_pause");
        // Pause starts enabled and Resume disabled, so the state here is 0.
        row("actionResume", "QAction", "Resume", "general_play", 0);
        row("helpCheckForUpdatesAction", "QAction", "Check for updates", "general_ok");
        row("helpContentsAction", "QAction", "&Contents...", "general_question");
        row("helpIndexAction", "QAction", "&Index...", "", 0);
        row("helpAboutAction", "QAction", "&About...", "zarn", enabled, "About");
    }

    // Finds the object named by the data row, checks its exact class, then applies the checks that
    // suit its kind. An action is finished early; a widget gets the common checks first and then
    // those for a group box, label or push button.
    void each_object() {
        QFETCH(QString, cls);
        QFETCH(QString, text);
        QFETCH(QString, tooltip);
        QFETCH(QString, image);
        QFETCH(QSize, icon_size);
        QFETCH(QString, shortcut);
        QFETCH(int, state);
        // The search is recursive, so the row needs no path and objects on pages that are not
        // showing are found too.
        QObject* object = window.findChild<QObject*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(object);
        // Compares the exact class name, where a qobject_cast would also accept a derived class.
        QCOMPARE(QString(object->metaObject()->className()), cls);
        // A QAction is not a QWidget, so this branch has to return before the widget cast further
        // down, which would yield null.
        if (auto* action = qobject_cast<QAction*>(object)) {
            QCOMPARE(action->text(), text);
            QCOMPARE(action->isEnabled(), bool(state & enabled));
            // A QAction with no tooltip of its own answers one derived from its text. An empty
            // expectation therefore means unchecked here, whereas for widgets it means that there
            // must be none.
            if (!tooltip.isEmpty())
                QCOMPARE(action->toolTip(), tooltip);
            QCOMPARE(action->icon().isNull(), image.isEmpty());
            if (!image.isEmpty())
                QCOMPARE(icon_image(action->icon(), image), image_of(image));
            return;
        }
        auto* widget = qobject_cast<QWidget*>(object);
        // A widget also counts as disabled when one of its parents is, so disabling a group box
        // would fail the rows of the enabled widgets inside it.
        QCOMPARE(widget->isEnabled(), bool(state & enabled));
        QCOMPARE(widget->toolTip(), tooltip);
        if (auto* box = qobject_cast<QGroupBox*>(widget))
            QCOMPARE(box->title(), QString());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            QCOMPARE(label->text(), text);
            QCOMPARE(label->pixmap().isNull(), image.isEmpty());
            if (!image.isEmpty())
                QCOMPARE(label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                         image_of(image));
            // Checked in one direction: a label without the plain bit may have any text format.
            if (state & plain)
                QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QCOMPARE(button->text(), text);
            QCOMPARE(button->isCheckable(), bool(state & checkable));
            QCOMPARE(button->isFlat(), bool(state & flat));
            // An empty string makes an empty key sequence, so a button listed without a shortcut
            // must not have gained one through a stray ampersand.
            QCOMPARE(button->shortcut(), QKeySequence(shortcut));
            QCOMPARE(button->icon().isNull(), image.isEmpty());
            if (!image.isEmpty())
                QCOMPARE(icon_image(button->icon(), image), image_of(image));
            if (icon_size.isValid())
                QCOMPARE(button->iconSize(), icon_size);
        }
    }

    void the_views() {
        // Without tracking, Qt delivers mouse moves to a widget only while a button is held down.
        QVERIFY(ui.projectListview->hasMouseTracking());
        QCOMPARE(ui.compareListview->frameShape(), QFrame::Box);
        // Top-level rows of the comparison carry no expand marks.
        QVERIFY(!ui.compareListview->rootIsDecorated());
        QVERIFY(ui.projectInfo->isReadOnly());
        // Long lines keep their length and scroll sideways instead of breaking.
        QCOMPARE(ui.projectInfo->lineWrapMode(), QTextEdit::NoWrap);
        QVERIFY(ui.syncActivityList->isReadOnly());
        QVERIFY(ui.analyzerLeftFolder->isReadOnly());
        QVERIFY(ui.analyzerRightFolder->isReadOnly());
        // A vertical splitter stacks its parts, so the user drags the border up and down.
        QCOMPARE(ui.splitter->orientation(), Qt::Vertical);
        QCOMPARE(ui.splitter2->orientation(), Qt::Vertical);
        QCOMPARE(ui.syncActivityViewList->parentWidget(), ui.splitter2);
        QCOMPARE(ui.analyzerProgressBar->orientation(), Qt::Horizontal);
        QCOMPARE(ui.syncProgressBar->orientation(), Qt::Horizontal);
        QCOMPARE(ui.tabWidget->count(), 1);
        QCOMPARE(ui.tabWidget->tabText(0), QStringLiteral("Information"));
        QCOMPARE(ui.tabWidget->widget(0)->objectName(), QStringLiteral("tab"));
        QStringList tabs;
        // Joins caption and page name, as in "Activities/activityViewTab", so a caption placed on
        // the wrong page fails as surely as a wrong order.
        for (int i = 0; i < ui.syncStat->count(); ++i)
            tabs << ui.syncStat->tabText(i) + "/" + ui.syncStat->widget(i)->objectName();
        QCOMPARE(tabs, (QStringList{"Activities/activityViewTab", "Actions View/actionViewTab",
                                    "Errors View/errorViewTab"}));
        QCOMPARE(ui.syncStat->currentIndex(), 0);
    }

    void the_menus() {
        QCOMPARE(ui.menuBar->objectName(), QStringLiteral("menuBar"));
        // The bar itself has a separator, between the File and Tools menus.
        QCOMPARE(entries(ui.menuBar->actions()), (QStringList{"fileMenu", "-", "menu_Tools", "helpMenu"}));
        QCOMPARE(ui.fileMenu->title(), QStringLiteral("&File"));
        QCOMPARE(ui.menu_Tools->title(), QStringLiteral("&Tools"));
        QCOMPARE(ui.helpMenu->title(), QStringLiteral("&Help"));
        QCOMPARE(ui.menuZidaded_Sync->title(), QStringLiteral("Zidaded Sync"));
        QCOMPARE(entries(ui.fileMenu->actions()),
                 (QStringList{"actionNew_Project", "actionSync_Templates", "-", "fileExitAction"}));
        // The Zidaded Sync submenu appears in this list under its menu's name, and its two actions
        // are compared on their own below.
        QCOMPARE(entries(ui.menu_Tools->actions()),
                 (QStringList{"actionEdit_Project", "actionCopy_Project", "actionDelete_Project", "-",
                              "menuZidaded_Sync", "actionZidaded_Logs", "-", "filePreferencesAction"}));
        QCOMPARE(entries(ui.menuZidaded_Sync->actions()), (QStringList{"actionPause", "actionResume"}));
        QCOMPARE(entries(ui.helpMenu->actions()),
                 (QStringList{"helpCheckForUpdatesAction", "helpContentsAction", "helpIndexAction", "-",
                              "helpAboutAction"}));
    }

    // Each row names the page that holds the button, the letter pressed with Alt, and the button
    // that must answer. The letters B, R, S and M stay clear of the menu bar's F, T and H; with a
    // shared letter the key would be ambiguous and would not click the button.
    void the_shortcuts_click_their_buttons_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("button");
        QTest::newRow("Alt+B") << 1 << int(Qt::Key_B) << "compareBackButton";
        QTest::newRow("Alt+R") << 1 << int(Qt::Key_R) << "compareRefreshButton";
        QTest::newRow("Alt+S") << 1 << int(Qt::Key_S) << "compareSyncButton";
        QTest::newRow("Alt+M") << 3 << int(Qt::Key_M) << "mainPageButton";
    }

    void the_shortcuts_click_their_buttons() {
        QFETCH(int, page);
        QFETCH(int, key);
        QFETCH(QString, button);
        window.show();
        window.activateWindow();
        // Shortcuts work in the active window, so the key must wait until the window system has
        // made this one active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The button has to be visible for its shortcut to fire, and a stacked widget hides all
        // pages but the current one.
        ui.widgetStackMain->setCurrentIndex(page);
        // Starts listening before the key is pressed, so the click cannot be missed.
        QSignalSpy clicked(window.findChild<QPushButton*>(button), &QAbstractButton::clicked);
        QTest::keyClick(&window, Qt::Key(key), Qt::AltModifier);
        // A shortcut clicks its button the way a person sees it: pressed, then released a moment later.
        QTRY_COMPARE(clicked.count(), 1);
    }
};

QTEST_MAIN(form_test)
#include "form_test.moc"
