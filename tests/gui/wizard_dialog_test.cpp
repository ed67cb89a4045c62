// The project wizard's dialog driven by clicks: moving between its pages, the schedule frequency,
// the template description, closing it every way a person can, the custom-template list and the
// shortcut folder's chooser.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <vector>

#include "core/application.hpp"
#include "gui/wizard/dialog.hpp"
#include "sync/data_store.hpp"
#include "sync/template.hpp"
#include "tests/gui/window_support.hpp"

using bv::gui::wizard::dialog;

namespace {

// The press and release go through Qt's event handling, so a disabled button ignores them, which a
// direct call of a slot would not show.
void click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// The page a person sees: the page shown, its button checked, Back and Next as they are.
struct seen {
    // Index into the page stack: 0 basic, 1 settings, 2 filters, 3 schedule, the order of the
    // button array in shown().
    int page;
    bool back;
    bool next;
};

// Reads the page from the stack and checks the two other places that tell it, the page buttons and
// current_page, against it. On page 2 the buttons must read unchecked, unchecked, checked,
// unchecked. qFail marks the test as failed but does not leave this function, so a result is still
// returned.
seen shown(const dialog& wizard) {
    QAbstractButton* const buttons[] = {wizard.basicButton, wizard.settingsButton, wizard.filtersButton,
                                        wizard.scheduleButton};
    const int page = wizard.pageStack->currentIndex();
    for (int i = 0; i < 4; ++i)
        if (buttons[i]->isChecked() != (i == page))
            QTest::qFail("the checked page button is not the page shown", __FILE__, __LINE__);
    if (wizard.current_page != page)
        QTest::qFail("current_page is not the page shown", __FILE__, __LINE__);
    return {page, wizard.previousButton->isEnabled(), wizard.nextButton->isEnabled()};
}

// QCOMPARE needs this to compare two values of seen.
bool operator==(const seen& a, const seen& b) {
    return a.page == b.page && a.back == b.back && a.next == b.next;
}

// Asks the store for its folder instead of building the path here, so cleanup() removes the same
// place that store_template() writes to.
std::filesystem::path template_folder() {
    return bv::core::application::template_store(bv::core::application::profile()).folder();
}

void store_template(const std::string& name) {
    bv::sync::template_::object record;
    record.name = name;
    bv::core::application::template_store(bv::core::application::profile()).save(name, record);
}

// Runs the wizard modally while `act` is done to it from inside its loop.
int exec_while(dialog& wizard, std::function<void()> act) {
    // The timer is queued before exec() starts, so it fires inside the dialog's own loop. The
    // wizard is its context object, so nothing runs once the wizard is gone.
    QTimer::singleShot(0, &wizard, [&wizard, act] {
        if (!QTest::qWaitForWindowExposed(&wizard))
            QTest::qFail("the wizard was not shown", __FILE__, __LINE__);
        // Runs even after a failed wait: the action is what closes the wizard, and without it
        // exec() would not return.
        act();
    });
    return wizard.exec();
}

// Shows the window as the only one and closes it while the application's loop runs, then ends the
// loop.
void close_inside_the_loop(QWidget& window) {
    // Showing and closing both happen inside the loop started below, since a window closed before
    // the loop runs would not be reported as the last one.
    QTimer::singleShot(0, &window, [&window] {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            QTest::qFail("the window was not shown", __FILE__, __LINE__);
        window.close();
        // Ends the loop from a further timer, after the close has returned to it. A window that
        // does not quit the application would otherwise leave exec() running for good.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    });
    QCoreApplication::exec();
}

}  // namespace

namespace QTest {
// QCOMPARE prints both values through this when they differ. The test library frees the text with
// delete[], so it has to come from qstrdup and not point into a temporary string.
template <>
char* toString(const seen& page) {
    return qstrdup(qPrintable(QString("page %1, Back %2, Next %3")
                                  .arg(page.page)
                                  .arg(page.back ? "enabled" : "disabled")
                                  .arg(page.next ? "enabled" : "disabled")));
}
}  // namespace QTest

class wizard_dialog_test : public QObject {
    Q_OBJECT

  private slots:
    // Runs after every test function and every data row. The test of the empty template list
    // relies on it, because the test before it stores two templates.
    void cleanup() { std::filesystem::remove_all(template_folder()); }

    void a_new_wizard_shows_what_to_sync() {
        dialog wizard;
        // The extra parentheses around the braces keep the macro from taking the commas inside as
        // separators of its arguments.
        QCOMPARE(shown(wizard), (seen{0, false, true}));
        QCOMPARE(wizard.pageStack->currentWidget(), wizard.basicPage);
        QCOMPARE(wizard.folderSelect->currentWidget(), wizard.pageOneToOne);
        QVERIFY(!wizard.accepted);
        QVERIFY(wizard.project == bv::sync::project::version_1_1::object());
        QVERIFY(!wizard.testAttribute(Qt::WA_QuitOnClose));
        // With nothing connected the question is answered with false; once a listener is
        // connected, its answer is the one returned.
        QVERIFY(!wizard.project_exists("Photos"));
        wizard.project_exists.connect([](const std::string& name) { return name == "Photos"; });
        QVERIFY(wizard.project_exists("Photos"));
        QVERIFY(!wizard.project_exists("Music"));
    }

    void back_and_next_move_one_page_and_stop_at_the_ends() {
        dialog wizard;
        wizard.show();
        click(wizard.nextButton);
        QCOMPARE(shown(wizard), (seen{1, true, true}));
        click(wizard.nextButton);
        QCOMPARE(shown(wizard), (seen{2, true, true}));
        click(wizard.nextButton);
        QCOMPARE(shown(wizard), (seen{3, true, false}));
        QCOMPARE(wizard.pageStack->currentWidget(), wizard.schedulePage);
        // Next is disabled on the last page, so this click must change nothing. The click on Back
        // at page 0 below checks the other end.
        click(wizard.nextButton);
        QCOMPARE(shown(wizard), (seen{3, true, false}));
        click(wizard.previousButton);
        QCOMPARE(shown(wizard), (seen{2, true, true}));
        click(wizard.previousButton);
        QCOMPARE(shown(wizard), (seen{1, true, true}));
        click(wizard.previousButton);
        QCOMPARE(shown(wizard), (seen{0, false, true}));
        click(wizard.previousButton);
        QCOMPARE(shown(wizard), (seen{0, false, true}));
        // Finish does not wait for the last page: it can be used on the first one too.
        QVERIFY(wizard.finishButton->isEnabled());
    }

    void a_page_button_shows_its_page() {
        dialog wizard;
        wizard.show();
        click(wizard.scheduleButton);
        QCOMPARE(shown(wizard), (seen{3, true, false}));
        click(wizard.filtersButton);
        QCOMPARE(shown(wizard), (seen{2, true, true}));
        QCOMPARE(wizard.pageStack->currentWidget(), wizard.filtersPage);
        // A second click on the button already checked must leave it checked; a plain checkable
        // button would switch itself off, and shown() would fail.
        click(wizard.filtersButton);
        QCOMPARE(shown(wizard), (seen{2, true, true}));
        click(wizard.settingsButton);
        QCOMPARE(shown(wizard), (seen{1, true, true}));
        QCOMPARE(wizard.pageStack->currentWidget(), wizard.settingsPage);
        click(wizard.basicButton);
        QCOMPARE(shown(wizard), (seen{0, false, true}));
        QVERIFY(wizard.finishButton->isEnabled());
    }

    void the_frequency_shows_its_options() {
        dialog wizard;
        wizard.show();
        click(wizard.scheduleButton);
        QCOMPARE(wizard.scheduleFrequency->currentText(), QStringLiteral("Daily"));
        QCOMPARE(wizard.scheduleWidgetStack->currentWidget(), wizard.scheduleDailyWidget);
        QVERIFY(wizard.scheduleStartTime->isEnabled());
        // Ordered by the frequency's index, so options[index] is the widget expected for it: 0
        // daily, 1 weekly, 2 monthly, 3 once, 4 at logon.
        QWidget* const options[] = {wizard.scheduleDailyWidget, wizard.scheduleWeeklyWidget,
                                    wizard.scheduleMonthlyWidget, wizard.scheduleOnceWidget,
                                    wizard.scheduleLogonWidget};
        // One key press for each step: Down four times goes from 0 to 4, then Home returns to 0.
        // The start time is disabled at index 4 alone, and the last step shows that it is enabled
        // again.
        for (int index : {1, 2, 3, 4, 0}) {
            QTest::keyClick(wizard.scheduleFrequency, index == 0 ? Qt::Key_Home : Qt::Key_Down);
            QCOMPARE(wizard.scheduleFrequency->currentIndex(), index);
            QCOMPARE(wizard.scheduleWidgetStack->currentWidget(), options[index]);
            QCOMPARE(wizard.scheduleStartTime->isEnabled(), index != 4);
        }
        // End jumps from the first entry to the last without passing those between, so the state
        // must follow from the entry reached and not from the steps taken.
        QTest::keyClick(wizard.scheduleFrequency, Qt::Key_End);
        QCOMPARE(wizard.scheduleFrequency->currentText(), QStringLiteral("At logon"));
        QVERIFY(!wizard.scheduleStartTime->isEnabled());
        QTest::keyClick(wizard.scheduleFrequency, Qt::Key_Home);
        QCOMPARE(wizard.scheduleWidgetStack->currentWidget(), wizard.scheduleDailyWidget);
        QVERIFY(wizard.scheduleStartTime->isEnabled());
    }

    void the_description_follows_only_clicks() {
        dialog wizard;
        wizard.show();
        click(wizard.settingsButton);
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        // setChecked() emits toggled but not clicked, so index 5 is what stands before any click
        // on a template. The clicks below move it to 3 for Merge and 0 for Backup.
        wizard.templateMirror->setChecked(true);
        QCOMPARE(wizard.actionTemplateDescriptions->currentIndex(), 5);
        click(wizard.templateMerge);
        QVERIFY(wizard.templateMerge->isChecked());
        QCOMPARE(wizard.actionTemplateDescriptions->currentIndex(), 3);
        click(wizard.templateBackup);
        QCOMPARE(wizard.actionTemplateDescriptions->currentIndex(), 0);
        QVERIFY(!wizard.templateMerge->isChecked());
    }

    // Each row runs closing_rejects() once; the number picks the branch there, and any number
    // other than 0 or 1 closes the window.
    void closing_rejects_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("close box") << 2;
    }

    void closing_rejects() {
        QFETCH(int, way);
        dialog wizard;
        // Text is typed before closing so that there is something to lose: the project must still
        // equal an empty record afterwards.
        QTest::keyClicks(wizard.projectName, "Photos");
        QTest::keyClicks(wizard.leftDirectory, "/home/anna/Pictures");
        // Capturing by reference is fine here, because the action runs before exec_while()
        // returns.
        const int result = exec_while(wizard, [&] {
            if (way == 0)
                click(wizard.closeButton);
            else if (way == 1)
                QTest::keyClick(wizard.projectName, Qt::Key_Escape);
            else
                wizard.close();
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(!wizard.accepted);
        QVERIFY(wizard.project == bv::sync::project::version_1_1::object());
        const std::filesystem::path projects =
            bv::core::application::project_store(bv::core::application::profile()).folder();
        // is_empty() throws when the folder does not exist, so this also needs the store's folder
        // to be there. No test of this class may leave a project behind, as cleanup() clears
        // templates only.
        QVERIFY(std::filesystem::is_empty(projects));
    }

    void closing_the_only_window_does_not_end_the_program() {
        // The application tells of its last window only while its own loop runs.
        QSignalSpy last_closed(qApp, &QGuiApplication::lastWindowClosed);
        dialog wizard;
        close_inside_the_loop(wizard);
        // The same spy goes on counting below, so the single signal after the plain dialog belongs
        // to that dialog alone.
        QCOMPARE(last_closed.count(), 0);
        // A dialog that keeps the attribute does end it: the spy is seen to work.
        QDialog plain;
        close_inside_the_loop(plain);
        QCOMPARE(last_closed.count(), 1);
    }

    void the_custom_templates_are_the_stores() {
        store_template("Zeta");
        // A name outside ASCII shows that the text survives the way through the store and into the
        // list as UTF-8.
        store_template("Müll");
        std::vector<bv::sync::template_::object> stored;
        // The list must have the order in which the store loads its records, whatever that is.
        // Rows are therefore compared by index with this result, and the names are sorted before
        // they are compared with fixed ones.
        bv::core::application::template_store(bv::core::application::profile()).load_all(stored);
        QCOMPARE(stored.size(), std::size_t(2));
        dialog wizard;
        QCOMPARE(wizard.templateName->count(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(wizard.templateName->itemText(i), QString::fromStdString(stored[i].name));
            QVERIFY(wizard.templateName->itemIcon(i).isNull());
            QVERIFY(!wizard.templateName->itemData(i).isValid());
        }
        QCOMPARE(wizard.templateName->currentIndex(), 0);
        QStringList names{wizard.templateName->itemText(0), wizard.templateName->itemText(1)};
        names.sort();
        QCOMPARE(names, (QStringList{"Müll", "Zeta"}));
    }

    void no_stored_template_leaves_the_list_empty() {
        dialog wizard;
        QCOMPARE(wizard.templateName->count(), 0);
        // An empty combo box has no current entry, which Qt gives as -1; code that uses the index
        // has to allow for it.
        QCOMPARE(wizard.templateName->currentIndex(), -1);
    }

    void the_shortcut_folder_is_chosen() {
        dialog wizard;
        wizard.show();
        click(wizard.scheduleButton);
        QTest::keyClicks(wizard.shortcutPath, "/home/anna/Desktop");
        bv::testing::modal_recorder seam;
        // The empty answer is a chooser that was cancelled and must leave the path alone; the
        // second answer must replace it.
        seam.answer_folder("").answer_folder("/home/anna/links");
        click(wizard.shortcutBrowseButton);
        QCOMPARE(wizard.shortcutPath->text(), QStringLiteral("/home/anna/Desktop"));
        click(wizard.shortcutBrowseButton);
        QCOMPARE(wizard.shortcutPath->text(), QStringLiteral("/home/anna/links"));
        QVERIFY(seam.script_done());
        QCOMPARE(seam.calls.size(), std::size_t(2));
        // Both calls start from the typed folder: the first was cancelled, so the field still held
        // it when the second was made.
        for (const auto& call : seam.calls) {
            QCOMPARE(call.kind, bv::testing::modal_call::folder);
            QCOMPARE(call.parent, &wizard);
            QCOMPARE(call.title, QStringLiteral("Select a directory"));
            QCOMPARE(call.text, QStringLiteral("/home/anna/Desktop"));
        }
    }
};

// Creates the application and runs the private slots as tests. The moc include has to follow
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(wizard_dialog_test)
#include "wizard_dialog_test.moc"
