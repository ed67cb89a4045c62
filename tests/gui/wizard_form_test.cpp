// The project wizard's form as the built dialog shows it: every object the wizard reads, writes or
// connects, with its text, picture, range and first state, and the order of every page.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>

#include "gui/dialogs/templates.hpp"
#include "gui/wizard/dialog.hpp"
#include "tests/gui/window_support.hpp"

namespace {

// Bits of the state column in each_object_data, joined with | and tested with & in each_object.
// Each is its own power of two, so column below is 1 + 4 + 8 = 13. A clear bit is a claim too:
// enabled, shown, unchecked, not flat. The exceptions are no_focus and no_auto_default, which are
// tested just when set.
enum flags {
    checkable = 1,
    checked = 2,
    flat = 4,
    no_focus = 8,
    no_auto_default = 16,
    disabled = 32,
    hidden = 64
};

// Both sides of an image comparison go through this one pixel format, because two QImages of
// different formats do not compare equal even when they look the same. A stem with no resource
// gives a null image, which then differs from the non-null picture of the widget.
QImage image_of(const QString& stem) {
    return QImage(":/images/" + stem + ".png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The icon is asked for at the picture's own size, so that no scaling comes between the two images
// and they can be compared pixel for pixel.
QImage icon_image(const QIcon& icon, const QString& stem) {
    return icon.pixmap(image_of(stem).size()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Names come in index order, so one comparison with a list checks the number of pages, their names
// and their order together.
QStringList page_names(const QStackedWidget& stack) {
    QStringList names;
    for (int i = 0; i < stack.count(); ++i)
        names << stack.widget(i)->objectName();
    return names;
}

// In combo order, shared by the four unit rows of the_combo_items_data. The position counts: index
// 0, the item expected to be current at first, is Bytes.
const QStringList units{"Bytes", "KB", "MB", "GB"};

}  // namespace

// One wizard serves the test functions in turn and is never shown, so a test that changes it has
// to put it back. A slot ending in _data is not a test itself; Qt Test calls it to fill the rows
// for the slot of the same name without the ending.
class wizard_form_test : public QObject {
    Q_OBJECT

    bv::gui::wizard::dialog wizard;

  private slots:
    void the_dialog() {
        QCOMPARE(wizard.objectName(), QStringLiteral("basic_wizard_dialog"));
        QCOMPARE(wizard.windowTitle(), QStringLiteral("Project Wizard"));
        // bannerBox has no row in each_object_data, so its empty title and its filled background
        // are checked here.
        QCOMPARE(wizard.findChild<QGroupBox*>("bannerBox")->title(), QString());
        QVERIFY(wizard.findChild<QGroupBox*>("bannerBox")->autoFillBackground());
        // The table cannot cover this: for a line edit each_object compares the text but not how
        // typed characters are echoed.
        QCOMPARE(wizard.schedulePassword->echoMode(), QLineEdit::Password);
    }

    // A row's name is the object name that each_object looks up, so renaming a widget in the form
    // needs the same change here. Texts are compared letter by letter, so new wording in the form
    // must be repeated here as well.
    void each_object_data() {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("image");
        QTest::addColumn<int>("state");
        // The defaults stand for the plain case: no picture, enabled, shown, unchecked, not flat.
        // Names built from a QByteArray may be temporaries, since newRow keeps its own copy of the
        // tag.
        const auto row = [](const char* name, const char* cls, const char* text, const char* image = "",
                            int state = 0) {
            QTest::newRow(name) << QString(cls) << QString::fromUtf8(text) << QString(image) << state;
        };
        const auto label = [&](const char* name, const char* text) { row(name, "QLabel", text); };
        const auto picture = [&](const char* name, const char* image) { row(name, "QLabel", "", image); };
        // These rows say nothing about the focus policy; a_picture_button_shows_the_keyboard_focus
        // checks that several of these buttons do take the focus.
        const auto small = [&](const char* name, const char* image) {
            row(name, "QPushButton", "", image, flat);
        };
        // Shared by the four page buttons at the top. basicButton adds checked, 13 + 2 = 15, and
        // the other three must therefore start unchecked.
        const int column = checkable | flat | no_focus;

        picture("bannerLeft", "dialog_wizard_banner_left");
        picture("bannerCenter", "dialog_wizard_banner_center");
        picture("bannerRight", "dialog_wizard_banner_right");
        row("basicButton", "QPushButton", "What to Sync", "", column | checked);
        row("settingsButton", "QPushButton", "How to Sync", "", column);
        row("filtersButton", "QPushButton", "What not to Sync", "", column);
        row("scheduleButton", "QPushButton", "When to Sync", "", column);
        row("helpButton", "QPushButton", "", "general_question", flat | no_focus | no_auto_default);
        row("closeButton", "QPushButton", "Cancel");
        row("previousButton", "QPushButton", "Back", "", disabled);
        row("nextButton", "QPushButton", "Next");
        row("finishButton", "QPushButton", "Finish");

        label("projectNameLabel", "Project name:");
        row("projectName", "QLineEdit", "");
        label("projectCommentLabel", "Project description:");
        row("projectComment", "QLineEdit", "");
        row("folderSelectBox", "QGroupBox", "Folder Select");
        // The digit is the suffix of the object names. Page 0 has a single computer on both sides,
        // page 1 has several on the right and page 2 several on the left. For "1", right_multi is
        // true, so rightImage_1 takes general_computer_right_multi while leftImage_1 keeps the
        // plain picture.
        for (const char* page : {"0", "1", "2"}) {
            const bool left_multi = page[0] == '2', right_multi = page[0] == '1';
            picture(QByteArray("leftImage_") + page,
                    left_multi ? "general_computer_left_multi" : "general_computer_left");
            small(QByteArray("swapButton_") + page, "dialog_wizard_exchange");
            picture(QByteArray("rightImage_") + page,
                    right_multi ? "general_computer_right_multi" : "general_computer_right");
        }
        // Both sides use the same name endings, so "left" gives leftDirectory,
        // leftDirectoryBrowse, leftDirectoryList and so on. The endings with _1 name the second
        // copy of a button, since object names must differ between the folder pages.
        for (const char* side : {"left", "right"}) {
            const QByteArray prefix = QByteArray(side) + "Directory";
            row(prefix, "QLineEdit", "");
            small(prefix + "Browse", "general_folder");
            small(prefix + "BrowseAdd", "general_add");
            row(prefix + "Multi", "QLineEdit", "");
            small(prefix + "Browse_1", "general_folder");
            // each_object has no branch for a list, a combo box or a date and time edit. For such
            // rows it checks the class, the enabled state and the hidden state, and the text
            // column is not used.
            row(prefix + "List", "QListWidget", "");
            small(prefix + "BrowseAdd_1", "general_add");
            small(prefix + "BrowseEdit", "general_folder");
            small(prefix + "Remove", "general_subtract");
            small(prefix + "Up", "general_arrow_up");
            small(prefix + "Down", "general_arrow_down");
        }

        label("actionsTemplateLabel", "Actions template:");
        row("templateBackup", "QRadioButton", "Backup", "", checked);
        row("templateCollect", "QRadioButton", "Collect");
        row("templateDistribute", "QRadioButton", "Distribute");
        row("templateMerge", "QRadioButton", "Merge");
        row("templateMirror", "QRadioButton", "Mirror");
        row("templateCustom", "QRadioButton", "Custom");
        label("templateNameLabel", "Custom Template:");
        row("templateName", "QComboBox", "");
        row("manageTemplatesButton", "QPushButton", "Manage Templates", "main_button_preferences");
        row("helpTemplatesButton", "QPushButton", "", "general_question", flat | no_focus | no_auto_default);
        row("descriptionBox", "QGroupBox", "Description");
        row("recursive", "QCheckBox", "Synchronize sub-folders.", "", checked);
        label("fileTimeThresholdLabel", "File time threshold:");
        label("secsLabel", "secs");
        label("rotationLabel", "When multiple folders are specified:");
        row("rotationNo", "QRadioButton", "Perform the entire suquence", "", checked);
        row("rotationYes", "QRadioButton", "Rotate");
        row("winUseVolumeShadowCopy", "QCheckBox", "Open protected files using Volume Shadow Copy Service.");
        // The one row with the hidden bit: the box exists in the form, but a person does not see
        // it.
        row("attachTimeStamp", "QCheckBox", "Attach time stamp to target folders names", "", hidden);

        for (const char* side : {"include", "exclude"}) {
            const QByteArray prefix(side);
            label(prefix + "FilenameLabel", "File name mask:");
            row(prefix + "FilenameFilter", "QLineEdit", "");
            label(prefix + "FoldernameLabel", "Folder name mask:");
            row(prefix + "FoldernameFilter", "QLineEdit", "");
            label(prefix + "MaskNote",
                  "Note that the mask seperator is the : char. (Example: *.doc : *.mp* : output)");
            // The caption does not follow from the prefix by joining, as the object names do, so
            // it is chosen here for each side.
            row(prefix + "SizeFilter", "QCheckBox",
                prefix == "include" ? "Include filter by size" : "Exclude filter by size");
            label(prefix + "LargerLabel", "Larger than:");
            label(prefix + "SmallerLabel", "Smaller than:");
            row(prefix + "After", "QCheckBox", "Modified after:");
            row(prefix + "AfterTime", "QDateTimeEdit", "");
            row(prefix + "Before", "QCheckBox", "Modified before:");
            row(prefix + "BeforeTime", "QDateTimeEdit", "");
        }

        row("realtime", "QCheckBox", "Enable Real-Time synchronization.");
        label("startupTypeLabel", "Startup type:");
        // A disabled radio button keeps its checked state, so the two bits are given together.
        // Both startup choices begin disabled while the realtime box above them begins unchecked.
        row("realtimeStartupSkip", "QRadioButton", "Skip existing conflects.", "", checked | disabled);
        row("realtimeStartupFull", "QRadioButton", "Perform full synchronization.", "", disabled);
        row("realtimeRename", "QCheckBox", "Replicate rename operations instantly.");
        // This box and scheduleUserInfo begin checked, which is why a new project finished at once
        // is stored with schedule and run_as set, as wizard_project_test expects.
        row("enableSchedule", "QGroupBox", "Automatic", "", checkable | checked | flat);
        label("frequencyLabel", "Perform this task:");
        label("startTimeLabel", "Start time:");
        row("scheduleStartTime", "QTimeEdit", "");
        row("scheduleDailyBox", "QGroupBox", "Schedule Task Daily");
        label("dailyEveryLabel", "Every:");
        label("dailyUnitLabel", "day(s)");
        row("scheduleWeeklyBox", "QGroupBox", "Schedule Task Weekly");
        label("weeklyEveryLabel", "Every:");
        label("weeklyUnitLabel", "week(s) on:");
        // The same three letters form the end of the object name and the caption, so "Mon" stands
        // for scheduleWeeklyMon with the text Mon.
        for (const char* day : {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"})
            row(QByteArray("scheduleWeekly") + day, "QCheckBox", day);
        row("scheduleMonthlyBox", "QGroupBox", "Schedule Task Monthly");
        label("monthlyDayLabel", "Day:");
        label("monthlyUnitLabel", "of the month(s)");
        row("scheduleOnceBox", "QGroupBox", "Schedule task once");
        label("onceLabel", "Run this task at");
        row("scheduleOnceDate", "QDateEdit", "");
        label("logonLabel", "No options associated with the selected item.");
        row("scheduleUserInfo", "QGroupBox", "Use the following user information", "",
            checkable | checked | flat);
        label("usernameLabel", "Username");
        row("scheduleUsername", "QLineEdit", "");
        label("passwordLabel", "Password");
        row("schedulePassword", "QLineEdit", "");
        row("shortcut", "QCheckBox", "Create Desktop shortcut.");
        label("shortcutPathLabel", "Alternative shortcut location:");
        row("shortcutPath", "QLineEdit", "");
        small("shortcutBrowseButton", "general_folder");
    }

    void each_object() {
        QFETCH(QString, cls);
        QFETCH(QString, text);
        QFETCH(QString, image);
        QFETCH(int, state);
        auto* widget = wizard.findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(widget);
        // className gives the most derived class that has meta-object data, so a widget replaced
        // by a subclass with Q_OBJECT fails here even though the casts below would accept it.
        QCOMPARE(QString(widget->metaObject()->className()), cls);
        // isEnabled also reports the parents: a control inside a disabled box counts as disabled
        // without being disabled itself.
        QCOMPARE(widget->isEnabled(), !(state & disabled));
        // isHidden and not isVisible, because nothing is visible in a dialog that was never shown.
        // A control on a page that is not current still counts as not hidden, since it is the page
        // that the stack hides.
        QCOMPARE(widget->isHidden(), bool(state & hidden));
        if (state & no_focus)
            QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
        // The branches are not exclusive: a QPushButton passes the QAbstractButton branch and then
        // the QPushButton one. For helpButton the state is 4 + 8 + 16 = 28, so it must be
        // unchecked, not checkable, flat, without focus and without auto-default.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            QCOMPARE(label->text(), text);
            // Checked both ways: a text label must have no picture, and a picture label must have
            // one before its pixels are compared.
            QCOMPARE(label->pixmap().isNull(), image.isEmpty());
            if (!image.isEmpty())
                QCOMPARE(label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                         image_of(image));
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            QCOMPARE(button->text(), text);
            QCOMPARE(button->isChecked(), bool(state & checked));
            QCOMPARE(button->icon().isNull(), image.isEmpty());
            if (!image.isEmpty())
                QCOMPARE(icon_image(button->icon(), image), image_of(image));
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QCOMPARE(button->isCheckable(), bool(state & checkable));
            QCOMPARE(button->isFlat(), bool(state & flat));
            // A QPushButton inside a QDialog is auto-default unless told otherwise, so that Enter
            // can press it while it has the focus. The rows with this bit are the ones where that
            // has been turned off.
            if (state & no_auto_default)
                QVERIFY(!button->autoDefault());
        }
        if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            QCOMPARE(box->title(), text);
            QCOMPARE(box->isCheckable(), bool(state & checkable));
            // QGroupBox reports checked just when it is also checkable, so a plain box with state
            // 0 passes this line.
            QCOMPARE(box->isChecked(), bool(state & checked));
            QCOMPARE(box->isFlat(), bool(state & flat));
        }
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            QCOMPARE(edit->text(), text);
    }

    void the_page_orders() {
        QCOMPARE(page_names(*wizard.pageStack),
                 (QStringList{"basicPage", "settingsPage", "filtersPage", "schedulePage"}));
        // page_3 pairs one field on the left with the list on the right, and page_4 the list on
        // the left with one field on the right, as the widget and page pairs below show.
        QCOMPARE(page_names(*wizard.folderSelect), (QStringList{"pageOneToOne", "page_3", "page_4"}));
        // The same order as the items of scheduleFrequency in the_combo_items_data, so that one
        // index names the same choice in both: 3 is One time only there and scheduleOnceWidget
        // here.
        QCOMPARE(page_names(*wizard.scheduleWidgetStack),
                 (QStringList{"scheduleDailyWidget", "scheduleWeeklyWidget", "scheduleMonthlyWidget",
                              "scheduleOnceWidget", "scheduleLogonWidget"}));
        QCOMPARE(wizard.actionTemplateDescriptions->count(), 6);
        // Index 5 is the last of the six pages, the one whose text in the_descriptions is about
        // predefined and custom templates.
        QCOMPARE(wizard.actionTemplateDescriptions->currentIndex(), 5);
        // Each side's controls lie on the folder page where the design puts them.
        for (const auto& [widget, page] : std::initializer_list<std::pair<QWidget*, QWidget*>>{
                 {wizard.leftDirectory, wizard.pageOneToOne},
                 {wizard.rightDirectoryBrowseAdd, wizard.pageOneToOne},
                 {wizard.leftDirectoryMulti, wizard.page_3},
                 {wizard.rightDirectoryList, wizard.page_3},
                 {wizard.rightDirectoryDown, wizard.page_3},
                 {wizard.leftDirectoryList, wizard.page_4},
                 {wizard.leftDirectoryBrowseAdd_1, wizard.page_4},
                 {wizard.rightDirectoryBrowse_1, wizard.page_4}})
            QVERIFY2(page->isAncestorOf(widget), qPrintable(widget->objectName()));
    }

    // Each icons list must be as long as its titles list, because the_tabs reads both with one
    // index. An empty entry means that the tab must have no icon.
    void the_tabs_data() {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("icons");
        QTest::newRow("settingsTabs") << QStringList{"Sync Action", "Settings"} << QStringList{"", ""};
        QTest::newRow("filtersTabs") << QStringList{"Include", "Exclude"}
                                     << QStringList{"general_ok", "general_stop"};
        QTest::newRow("scheduleTabs")
            << QStringList{"Real Time", "Automatic", "On Demand"} << QStringList{"", "", ""};
    }

    void the_tabs() {
        QFETCH(QStringList, titles);
        QFETCH(QStringList, icons);
        auto* tabs = bv::testing::child<QTabWidget>(wizard, QTest::currentDataTag());
        QVERIFY(tabs);
        // A failed QCOMPARE leaves the function, so the loop below can index titles by tab number
        // without running past its end.
        QCOMPARE(tabs->count(), titles.size());
        QCOMPARE(tabs->currentIndex(), 0);
        for (int i = 0; i < tabs->count(); ++i) {
            QCOMPARE(tabs->tabText(i), titles[i]);
            QCOMPARE(tabs->tabIcon(i).isNull(), icons[i].isEmpty());
            if (!icons[i].isEmpty())
                QCOMPARE(icon_image(tabs->tabIcon(i), icons[i]), image_of(icons[i]));
        }
    }

    void the_descriptions() {
        // One entry for each page, in page order. Neighbouring literals join into one string, so
        // it is the comma that ends a paragraph: the first entry has two paragraphs, the last has
        // one.
        const QStringList paragraphs[] = {
            {"The Backup action template will make the right folder an exact copy of the left folder. All "
             "file "
             "activity on the left is replicated on the right. No actions will be performed on left.",
             "Note: Best used with one-to-one and one-to-many sync projects."},
            {"The Collect action template gathers new and updated files from multiple right-side folders to "
             "a "
             "single left-side folder. No files are deleted and no changes are made to right folder(s).",
             "Note: Best used with many-to-one sync projects."},
            {"This action template will send new and changed files form the left folder to one or more right "
             "folders. No actions will be performed on left. And no files will be deleted.",
             "Note: Best used with one-to-many sync projects."},
            {"This action template will make synchronize left and right folders but no files will be "
             "deleted. New "
             "and updated files in the left folder will be copied to right folder, and vise versa.",
             "Note: Best used with one-to-one sync projects."},
            {"This action template will make left and right folders exactly identical every time sync is "
             "run. All "
             "files that are new or updated on left will be copied to left, all files deleted on left will "
             "be "
             "deleted on right. Same applies for right folder.",
             "Note: Best used with one-to-one sync projects."},
            {"Users can select one of the predefined action templates, or create a custom template using the "
             "Sync "
             "Templates Manager click the Manage Templates button to open that dialog."},
        };
        for (int page = 0; page < 6; ++page) {
            const auto labels = wizard.actionTemplateDescriptions->widget(page)->findChildren<QLabel*>();
            // Exactly one label on each page, which also makes front() below valid.
            QCOMPARE(labels.size(), 1);
            const QLabel& label = *labels.front();
            QCOMPARE(label.textFormat(), Qt::RichText);
            QVERIFY(label.wordWrap());
            QCOMPARE(label.font().pointSize(), 8);
            // The label holds HTML. Passing it through a document leaves the words and the
            // paragraph breaks, so the test does not depend on how the markup is written.
            QTextDocument shown;
            shown.setHtml(label.text());
            // Each paragraph becomes one text block, and toPlainText puts a newline between
            // blocks. The two-paragraph entries therefore need two blocks and exactly one newline.
            QCOMPARE(shown.blockCount(), paragraphs[page].size());
            QCOMPARE(shown.toPlainText(), paragraphs[page].join('\n'));
        }
    }

    void the_ranges_data() {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        // The first value, 2, is also what a new project stores as its time tolerance in
        // wizard_project_test.
        QTest::newRow("fileTimeThreshold") << 0 << 999'999 << 2;
        QTest::newRow("includeSizeArg0") << 0 << 1024 << 0;
        QTest::newRow("includeSizeArg1") << 0 << 1024 << 0;
        // The exclude sizes stop at 99 while the include sizes go to 1024. The edge cases in
        // wizard_project_test rely on both limits, so a change here needs one there.
        QTest::newRow("excludeSizeArg0") << 0 << 99 << 0;
        QTest::newRow("excludeSizeArg1") << 0 << 99 << 0;
        // The three intervals start at 1, so a stored interval of 0 cannot be shown and turns into
        // 1 when it is loaded.
        QTest::newRow("scheduleIntervalDaily") << 1 << 365 << 1;
        QTest::newRow("scheduleIntervalWeekly") << 1 << 12 << 1;
        QTest::newRow("scheduleIntervalMonthly") << 1 << 31 << 1;
    }

    void the_ranges() {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, value);
        auto* spin = bv::testing::child<QSpinBox>(wizard, QTest::currentDataTag());
        QVERIFY(spin);
        QCOMPARE(spin->minimum(), minimum);
        QCOMPARE(spin->maximum(), maximum);
        QCOMPARE(spin->value(), value);
    }

    void the_name_fields_take_150_characters() {
        for (QLineEdit* field : {wizard.projectName, wizard.projectComment}) {
            QCOMPARE(field->maxLength(), 150);
            field->clear();
            // One character more than the limit is typed as key events, so the last key has to be
            // refused: 151 typed, 150 kept.
            QTest::keyClicks(field, QString(151, 'n'));
            QCOMPARE(field->text(), QString(150, 'n'));
            // The wizard is shared by the other tests, so the field is left empty again.
            field->clear();
        }
    }

    // A small picture button looks different while it has the keyboard focus, in the wizard and in
    // the templates manager alike.
    void a_picture_button_shows_the_keyboard_focus() {
        // These windows belong to this test alone, because they must be shown and activated while
        // the shared wizard stays unshown.
        bv::gui::wizard::dialog shown_wizard;
        bv::gui::templates::dialog manager;
        const std::pair<QDialog*, QStringList> windows[] = {
            {&shown_wizard, {"swapButton_0", "leftDirectoryBrowse", "rightDirectoryBrowseAdd"}},
            {&manager, {"addTemplateButton", "copyTemplateButton", "removeTemplateButton"}},
        };
        for (const auto& [window, names] : windows) {
            window->show();
            // A widget has the keyboard focus just while its window is the active one, so no Tab
            // may be sent before this.
            QVERIFY(QTest::qWaitForWindowActive(window));
            for (const QString& name : names) {
                auto* button = window->findChild<QPushButton*>(name);
                QVERIFY(button && button->focusPolicy() != Qt::NoFocus);
                // Tab moves the focus as a person would, onto the button and then past it.
                for (int i = 0; i < 200 && !button->hasFocus(); ++i)
                    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window,
                                    Qt::Key_Tab);
                // The loop above gives up after 200 presses if Tab never arrives at the button;
                // this check then reports which one it was.
                QVERIFY2(button->hasFocus(), qPrintable(name));
                // The picture is taken while the button has the focus and compared after one more
                // Tab has moved the focus on, so the button is drawn in both states within the
                // same window.
                const QImage focused = button->grab().toImage();
                QTest::keyClick(button, Qt::Key_Tab);
                QVERIFY(!button->hasFocus());
                QVERIFY2(button->grab().toImage() != focused, qPrintable(name));
            }
            window->hide();
        }
    }

    void the_combo_items_data() {
        QTest::addColumn<QStringList>("items");
        QTest::newRow("includeSizeUnit0") << units;
        QTest::newRow("includeSizeUnit1") << units;
        QTest::newRow("excludeSizeUnit0") << units;
        QTest::newRow("excludeSizeUnit1") << units;
        QTest::newRow("includeOperator") << QStringList{"AND", "OR"};
        QTest::newRow("excludeOperator") << QStringList{"AND", "OR"};
        QTest::newRow("scheduleFrequency")
            << QStringList{"Daily", "Weekly", "Monthly", "One time only", "At logon"};
        // Holds as long as no template is stored when the wizard is built; wizard_project_test
        // stores two and finds two items here.
        QTest::newRow("templateName") << QStringList{};
    }

    void the_combo_items() {
        QFETCH(QStringList, items);
        auto* combo = bv::testing::child<QComboBox>(wizard, QTest::currentDataTag());
        QVERIFY(combo);
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemText(i);
        QCOMPARE(shown, items);
        // A combo box without items has the current index -1; one with items must start at its
        // first.
        QCOMPARE(combo->currentIndex(), items.isEmpty() ? -1 : 0);
    }
};

// The macro creates the QApplication before the test object. The order matters because the wizard
// is a member, and no widget can be built without an application.
QTEST_MAIN(wizard_form_test)
#include "wizard_form_test.moc"
