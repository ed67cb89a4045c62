// The sync templates manager driven by clicks: what it lists and shows, the names that Add and Copy
// form, every rule code written by Done, renames and refusals checked on disk, a write that fails,
// removal, Reset, Return in the name field, help, and the main window's command that opens it.
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/application.hpp"
#include "gui/dialogs/templates.hpp"
#include "gui/main_dialog.hpp"
#include "sync/data_store.hpp"
#include "sync/template.hpp"
#include "sync/templates.hpp"
#include "tests/gui/window_support.hpp"

namespace {

using bv::gui::templates::dialog;
using bv::gui::templates::template_item;
using record = bv::sync::template_::object;
namespace fs = std::filesystem;

// Makes a new store on the application's profile at each call, so the helpers share no store
// object between a write and the read that checks it.
bv::core::application::template_store store() {
    return bv::core::application::template_store(bv::core::application::profile());
}

// Several tests put files straight into this folder right after init() has removed it, so they
// count on this call giving a folder that exists.
fs::path folder() {
    return store().folder();
}

// QVERIFY returns only from this helper: a failed save is recorded against the running test, but
// the test itself goes on.
void store_template(const record& stored) {
    QVERIFY(store().save_checked(stored.name, stored));
}

// The code goes into two fields so that a file can be traced back to its template by its rules:
// named("A", 1) has singleLeft and conflict at 1, and the rename test checks that both moved
// together. The other fields keep their defaults.
record named(const std::string& name, int code = 0) {
    record made;
    made.name = name;
    made.singleLeft = code;
    made.conflict = code;
    return made;
}

// A load that brings nothing is not reported here, so callers compare the whole returned record,
// or its name first, with what they expect.
record loaded(const std::string& name) {
    record read;
    store().load(name, read);
    return read;
}

// Every entry of the templates folder with its bytes ("<folder>" for a folder).
std::map<std::string, std::string> folder_contents() {
    // The map sorts by file name, so two snapshots compare equal whatever order the directory is
    // walked in.
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder())) {
        std::string bytes = "<folder>";
        if (!entry.is_directory()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream read;
            // For an empty file this insertion sets the stream's fail bit, yet str() still returns
            // the empty string that is wanted.
            read << in.rdbuf();
            bytes = read.str();
        }
        contents[entry.path().filename().string()] = bytes;
    }
    return contents;
}

// A file whose header names an archive version that the reader refuses: listed with an empty name.
void store_unreadable(const std::string& file_name) {
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the caller goes on to open a manager.
    std::ofstream(folder() / file_name, std::ios::binary) << "22 serialization::archive 5 0 0 1 X 0  0 0 0\n";
}

// One rule button of the form: the field it edits (in record order), its code, its box and its text.
struct rule_button {
    const char* name;
    // Index into fields and into the ten-element code arrays, so 9 is conflict in all of them.
    int field;
    // In fields 1 to 8 the codes 1 and 2 are the LTR and RTL of the button names, so what they do
    // depends on the field: 2 is "Delete" for singleLeft but "Copy to left folder" for
    // singleRight.
    int code;
    // Object name of the button's direct parent: a group box, or the tab page itself for the two
    // newerActionType buttons.
    const char* box;
    // Null means that the parent is no group box and has no title to compare; an empty string is
    // compared and demands an empty title.
    const char* box_title;
    const char* text;
};

// The order of rows within a field matters: the test that writes every code clicks them from the
// top and expects the last one clicked to win. The rows of a field may be reordered, but a new
// code needs a row here to be clicked or shown.
constexpr rule_button rule_buttons[] = {
    {"newerActionType_OnDate", 0, 0, "tab", nullptr, "Base action on timestamp"},
    {"newerActionType_OnSize", 0, 1, "tab", nullptr, "Base action on size"},
    {"newerLeftDate_LTR", 1, 1, "groupBox_3", "Left folder file is newer", "Copy from left to right"},
    {"newerLeftDate_RTL", 1, 2, "groupBox_3", "Left folder file is newer", "Copy from right to left"},
    {"newerLeftDate_Ignore", 1, 0, "groupBox_3", "Left folder file is newer", "No action"},
    {"newerRightDate_LTR", 2, 1, "groupBox_4", "Right folder file is newer", "Copy from left to right"},
    {"newerRightDate_RTL", 2, 2, "groupBox_4", "Right folder file is newer", "Copy from right to left"},
    {"newerRightDate_Ignore", 2, 0, "groupBox_4", "Right folder file is newer", "No action"},
    {"newerLeftSize_LTR", 3, 1, "groupBox_7", "Left folder file is larger", "Copy from left to right"},
    {"newerLeftSize_RTL", 3, 2, "groupBox_7", "Left folder file is larger", "Copy from right to left"},
    {"newerLeftSize_Ignore", 3, 0, "groupBox_7", "Left folder file is larger", "No action"},
    {"newerRightSize_LTR", 4, 1, "groupBox_10", "Right folder file is newer", "Copy from left to right"},
    {"newerRightSize_RTL", 4, 2, "groupBox_10", "Right folder file is newer", "Copy from right to left"},
    {"newerRightSize_Ignore", 4, 0, "groupBox_10", "Right folder file is newer", "No action"},
    {"singleLeft_LTR", 5, 1, "groupBox_5", "New file added to left folder", "Copy to right folder"},
    {"singleLeft_RTL", 5, 2, "groupBox_5", "New file added to left folder", "Delete"},
    {"singleLeft_Ignore", 5, 0, "groupBox_5", "New file added to left folder", "No action"},
    {"singleRight_RTL", 6, 2, "groupBox_8", "New file added to right folder", "Copy to left folder"},
    {"singleRight_LTR", 6, 1, "groupBox_8", "New file added to right folder", "Delete"},
    {"singleRight_Ignore", 6, 0, "groupBox_8", "New file added to right folder", "No action"},
    {"orphanLeft_RTL", 7, 2, "groupBox_6", "File deleted from right folder", "Delete file in left folder"},
    {"orphanLeft_LTR", 7, 1, "groupBox_6", "File deleted from right folder", "Get file from left folder"},
    {"orphanLeft_Ignore", 7, 0, "groupBox_6", "File deleted from right folder", "No action"},
    {"orphanRight_LTR", 8, 1, "groupBox_9", "File deleted from left folder", "Delete file in right folder"},
    {"orphanRight_RTL", 8, 2, "groupBox_9", "File deleted from left folder", "Get file from right folder"},
    {"orphanRight_Ignore", 8, 0, "groupBox_9", "File deleted from left folder", "No action"},
    {"conflict_LTR", 9, 1, "groupBox_15", "", "Always copy from left to right"},
    {"conflict_RTL", 9, 2, "groupBox_15", "", "Always copy from right to left"},
    {"conflict_Bigger", 9, 4, "groupBox_15", "", "Replace smaller file with bigger file"},
    {"conflict_Smaller", 9, 3, "groupBox_15", "", "Replace bigger file with smaller file"},
    {"conflict_Ignore", 9, 0, "groupBox_15", "", "Ignore and report"},
};

// Pointers to members let a test read or write a rule by its index: rules.*fields[9] is
// rules.conflict. The order has to match rule_button::field, otherwise codes would be compared
// with the wrong rule.
constexpr std::array<int record::*, 10> fields{
    &record::newerActionType, &record::newerLeftDate, &record::newerRightDate, &record::newerLeftSize,
    &record::newerRightSize,  &record::singleLeft,    &record::singleRight,    &record::orphanLeft,
    &record::orphanRight,     &record::conflict,
};

// The manager as a person has it on screen.
class manager {
  public:
    // The dialog member is built before this body runs, so a test stores its templates first and
    // declares the manager afterwards.
    manager() {
        box.show();
        // Simulated clicks need a window that is really on screen. qFail records the failure but
        // does not leave the constructor.
        if (!QTest::qWaitForWindowExposed(&box))
            QTest::qFail("the manager was not shown", __FILE__, __LINE__);
    }

    // Gives the texts in list order. The five built-ins come first, so index 5 is the first stored
    // template and mid(5) is everything that is not built in.
    QStringList listed() const {
        QStringList texts;
        for (int i = 0; i < box.templateList->topLevelItemCount(); ++i)
            texts << box.templateList->topLevelItem(i)->text(0);
        return texts;
    }
    QTreeWidgetItem* item(const QString& text) const {
        const auto found = box.templateList->findItems(text, Qt::MatchExactly);
        if (found.size() != 1)
            QTest::qFail(qPrintable("not one item named " + text), __FILE__, __LINE__);
        // The failure above does not stop the function; value(0) then gives a null pointer for no
        // match, where indexing an empty list would be out of range.
        return found.value(0);
    }
    void click(const QString& text) {
        QTreeWidgetItem* target = item(text);
        // visualItemRect is in viewport coordinates, so an item that is scrolled out of view would
        // give a point outside the widget being clicked.
        box.templateList->scrollToItem(target);
        QTest::mouseClick(box.templateList->viewport(), Qt::LeftButton, {},
                          box.templateList->visualItemRect(target).center());
    }
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Shows the button's tab and clicks it.
    void click_rule(const char* name) {
        auto* button = bv::testing::child<QAbstractButton>(box, name);
        // Climbs from the button through its parents until one of them is a page of the tab
        // widget; indexOf gives -1 for the button and for its group box. The tab is clicked first
        // because a button on a hidden page cannot take a click.
        for (QWidget* page = button; page; page = page->parentWidget()) {
            if (const int index = box.tabWidget->indexOf(page); index >= 0) {
                QTabBar* bar = box.tabWidget->tabBar();
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
                break;
            }
        }
        // A radio button or check box takes a click on its mark or its text, not beside them.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
    // Goes through key presses because QLineEdit sends textEdited for typing but not for setText.
    // Return is not pressed, so a test that goes from here to Done checks that the pending text is
    // taken from the field.
    void type_name(const QString& name) {
        box.templateName->selectAll();
        QTest::keyClick(box.templateName, Qt::Key_Delete);
        QTest::keyClicks(box.templateName, name);
    }
    // The first name is the text that the list shows now, not the stored name, so a later rename
    // in a series finds an item by the name an earlier one gave it.
    void rename(const QString& from, const QString& to) {
        click(from);
        type_name(to);
        QTest::keyClick(box.templateName, Qt::Key_Return);
    }
    // Clicks the button, which must show one critical box of plain text; answers that box, closed
    // with OK.
    bv::testing::modal_call click_to_box(QAbstractButton* button) {
        bv::testing::modal_recorder seam;
        // The answer is set before the click, because a modal box opens and closes while the click
        // is still being handled.
        seam.answer_box(0);
        click(button);
        if (!seam.script_done() || seam.calls.size() != 1)
            QTest::qFail("not one box", __FILE__, __LINE__);
        // Copied out because the recorder ends with this function. The empty case is handled since
        // qFail above does not return.
        const bv::testing::modal_call shown = seam.calls.empty() ? bv::testing::modal_call{} : seam.calls[0];
        if (shown.icon != bv::gui::modal::icon::critical || shown.format != Qt::PlainText)
            QTest::qFail("not a critical box of plain text", __FILE__, __LINE__);
        return shown;
    }
    // The code that the editors show for each field, -1 where no button is on.
    std::array<int, 10> shown_codes() const {
        std::array<int, 10> codes;
        // Starting from -1 keeps "no button is on" apart from code 0, which is a real choice in
        // every field.
        codes.fill(-1);
        for (const rule_button& rule : rule_buttons)
            if (bv::testing::child<QAbstractButton>(box, rule.name)->isChecked())
                codes[rule.field] = rule.code;
        return codes;
    }
    // Checks the five pages one by one against the name field, then answers for all of them. The
    // pages are looked at, not the tab widget, since the tabs of a built-in can still be switched
    // while its rules are locked.
    bool editors_enabled() const {
        for (const char* page : {"tab", "tab_3", "tab_2", "tab_5", "tab_4"})
            if (bv::testing::child<QWidget>(box, page)->isEnabled() != box.templateName->isEnabled())
                QTest::qFail("the pages and the name field differ", __FILE__, __LINE__);
        return box.templateName->isEnabled();
    }
    // The current item and the selection are separate in Qt, so tests that care about the
    // highlight look at selectedItems() too. The cast is unchecked and relies on the list holding
    // template_item objects.
    const template_item* current() const {
        return static_cast<template_item*>(box.templateList->currentItem());
    }
    // A new dialog already has the result Rejected, so visibility is what tells an open dialog
    // from a cancelled one.
    bool open() const { return box.isVisible() && box.result() != QDialog::Accepted; }

    dialog box;
};

// Puts a record in the same index order as shown_codes(), so that the form and a stored template
// can be compared in one step.
std::array<int, 10> codes_of(const record& rules) {
    std::array<int, 10> codes{};
    for (std::size_t i = 0; i < fields.size(); ++i)
        codes[i] = rules.*fields[i];
    return codes;
}

// Only the fixed part of the message: the tests fill in the name with arg() and append a line
// break and the system's reason, such as "Is a directory".
const QString save_text = QStringLiteral(
    "The template '%1' could not be saved.\nPlease make sure you have "
    "sufficient disk space.");

}  // namespace

// Qt Test runs each private slot as a test and calls init() before each one, so no test depends on
// files left by another. Within a test, files are stored, a manager is opened and clicked, and
// then the form or the folder is checked.
class templates_dialog_test : public QObject {
    Q_OBJECT

  private slots:
    // Removing a folder that does not exist is no error for remove_all, so the first run needs no
    // special case.
    void init() { fs::remove_all(folder()); }

    void lists_the_built_ins_then_the_stored_templates_with_nothing_selected() {
        store_template(named("Work", 1));
        store_template(named("Alpha", 2));
        std::vector<record> in_store;
        // The expected order is taken from the store and not from sorting the names. Other tests
        // for the same reason read listed()[5] and listed()[6] before they rely on which template
        // comes first.
        store().load_all(in_store);
        manager shown;
        QStringList expected{"Zarn - Backup", "Zarn - Collect", "Zarn - Distribute", "Zarn - Merge",
                             "Zarn - Mirror"};
        for (const record& each : in_store)
            expected << QString::fromStdString(each.name);
        QCOMPARE(shown.listed(), expected);
        QCOMPARE(shown.box.templateList->headerItem()->text(0), QStringLiteral("Templates"));
        QCOMPARE(shown.box.templateList->columnCount(), 1);
        QVERIFY(shown.box.templateList->selectedItems().isEmpty());
        QVERIFY(!shown.editors_enabled());
        std::array<int, 10> none;
        none.fill(-1);
        QCOMPARE(shown.shown_codes(), none);

        shown.click("Zarn - Mirror");
        // Read with rule_buttons: newer files are copied over older ones by timestamp (0, 1, 2),
        // size is ignored (0, 0), new files are copied across (1, 2), files deleted on one side
        // are deleted on the other (2, 1) and conflicts are only reported (0).
        QCOMPARE(shown.shown_codes(), (std::array<int, 10>{0, 1, 2, 0, 0, 1, 2, 2, 1, 0}));
        QCOMPARE(shown.box.templateName->text(), QStringLiteral("Zarn - Mirror"));
        QVERIFY(!shown.editors_enabled());
        QTabBar* bar = shown.box.tabWidget->tabBar();
        // A locked template can still be looked through: the tab changes, but the click on
        // conflict_LTR below leaves conflict at 0.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
        QCOMPARE(shown.box.tabWidget->currentIndex(), 3);
        shown.click_rule("conflict_LTR");
        QCOMPARE(shown.shown_codes()[9], 0);

        shown.click("Work");
        QVERIFY(shown.editors_enabled());
        QCOMPARE(shown.shown_codes(), codes_of(named("Work", 1)));
    }

    void the_form_as_designed() {
        manager shown;
        dialog& box = shown.box;
        QCOMPARE(box.objectName(), QStringLiteral("basic_templates_dialog"));
        QCOMPARE(box.windowTitle(), QStringLiteral("Dialog"));
        QCOMPARE(box.size(), QSize(735, 521));
        QVERIFY(!box.isSizeGripEnabled());
        QVERIFY(!box.windowIcon().isNull());
        QCOMPARE(box.templateList->maximumWidth(), 180);
        QCOMPARE(box.label_5->text(), QStringLiteral("Sync Templates Manager"));
        QCOMPARE(box.groupBox_2->title(), QStringLiteral("Actions"));
        QCOMPARE(box.helpButton->maximumSize(), QSize(32, 32));
        QVERIFY(box.helpButton->isFlat());
        QCOMPARE(box.helpButton->focusPolicy(), Qt::NoFocus);
        const std::pair<QPushButton*, const char*> buttons[] = {
            {box.applyButton, "Done"},   {box.resetButton, "Reset"},   {box.closeButton, "Cancel"},
            {box.addTemplateButton, ""}, {box.copyTemplateButton, ""}, {box.removeTemplateButton, ""},
        };
        for (const auto& [button, text] : buttons) {
            QCOMPARE(button->text(), QString::fromUtf8(text));
            // Push buttons in a QDialog are autoDefault unless told otherwise, and Return in the
            // name field would then press one of them instead of only renaming the item.
            QVERIFY(!button->autoDefault());
        }
        QStringList pages;
        for (int i = 0; i < box.tabWidget->count(); ++i)
            pages << box.tabWidget->widget(i)->objectName() + " " + box.tabWidget->tabText(i);
        // Tab position and object name do not follow each other: tab_3 is at index 1 and tab_2 at
        // index 2.
        QCOMPARE(pages, (QStringList{"tab Updated Files", "tab_3 New Files", "tab_2 Deleted Files",
                                     "tab_5 Conflicting files", "tab_4 Misc"}));
        for (const rule_button& rule : rule_buttons) {
            auto* button = bv::testing::child<QRadioButton>(box, rule.name);
            QVERIFY(button);
            QCOMPARE(button->text(), QString::fromUtf8(rule.text));
            QCOMPARE(button->parentWidget()->objectName(), QString::fromUtf8(rule.box));
            // This test also guards the cast: rows without a title have a plain page as parent,
            // which is no QGroupBox.
            if (rule.box_title)
                QCOMPARE(static_cast<QGroupBox*>(button->parentWidget())->title(),
                         QString::fromUtf8(rule.box_title));
        }
        QCOMPARE(box.groupBox_11->title(), QStringLiteral("Empty folders"));
        QCOMPARE(box.purgeLeftFolders->text(), QStringLiteral("Remove empty folders from left side."));
        QCOMPARE(box.purgeRightFolders->text(), QStringLiteral("Remove empty folders from right side."));
    }

    void add_and_copy_take_the_first_free_name() {
        record work = named("Work", 1);
        store_template(work);
        store_template(named("New Template 1"));
        manager shown;

        // The stored name counts, not the edited one.
        shown.rename("New Template 1", "Renamed");
        // "New Template 1" is still the stored name of the renamed item, so the two adds give 2
        // and 3. They land at index 7, after five built-ins and two stored templates.
        shown.click(shown.box.addTemplateButton);
        shown.click(shown.box.addTemplateButton);
        QCOMPARE(shown.listed().mid(7), (QStringList{"New Template 2", "New Template 3"}));

        shown.click("Zarn - Mirror");
        // Copying leaves the source current and selected, so each of the three clicks copies the
        // built-in and not the copy before it. The first copy has no number; the numbers start
        // when "My - Mirror" is taken.
        for (int i = 0; i < 3; ++i)
            shown.click(shown.box.copyTemplateButton);
        QCOMPARE(shown.listed().mid(9), (QStringList{"My - Mirror", "My - Mirror 1", "My - Mirror 2"}));
        QCOMPARE(shown.current()->text(0), QStringLiteral("Zarn - Mirror"));
        QCOMPARE(shown.box.templateList->selectedItems(),
                 QList<QTreeWidgetItem*>{shown.item("Zarn - Mirror")});

        shown.click("Work");
        // Edits the source before copying. The form goes on showing the edited 2, while the copies
        // must hold the stored rules with singleLeft at 1.
        shown.click_rule("singleLeft_RTL");
        shown.click(shown.box.copyTemplateButton);
        shown.click(shown.box.copyTemplateButton);
        QCOMPARE(shown.listed().mid(12), (QStringList{"Work Copy 1", "Work Copy 2"}));
        QCOMPARE(shown.shown_codes()[5], 2);

        shown.click("Work Copy 2");
        QVERIFY(shown.editors_enabled());
        QCOMPARE(shown.shown_codes(), codes_of(work));
        shown.click("My - Mirror 2");
        QVERIFY(shown.editors_enabled());
        QCOMPARE(shown.shown_codes(), codes_of(bv::sync::template_::mirror()));
    }

    void add_twice_on_an_empty_store() {
        manager shown;
        shown.click(shown.box.addTemplateButton);
        shown.click(shown.box.addTemplateButton);
        QCOMPARE(shown.listed().mid(5), (QStringList{"New Template 1", "New Template 2"}));
        // Add selects nothing: a new template has to be clicked before it can be edited.
        QVERIFY(shown.box.templateList->selectedItems().isEmpty());
    }

    // Round r clicks the r-th button of each group (its last where it has fewer), so that every
    // code of every group is written once.
    void done_writes_every_clicked_code_and_keeps_extra_text() {
        // Five rounds because conflict, the largest group, has five buttons.
        for (int round = 0; round < 5; ++round) {
            record stored = named("T");
            // No editor shows this text, so it survives only if Done writes back the record it
            // read and not one built from the form.
            stored.extra_text = "kept";
            store_template(stored);
            record expected = stored;
            manager shown;
            shown.click("T");
            std::array<int, 10> seen{};
            for (const rule_button& rule : rule_buttons) {
                // Lets the first round + 1 buttons of a field through. In round 2 conflict gets
                // LTR, RTL and Bigger, so 4 is expected; a field with three buttons ends on its
                // third in rounds 2, 3 and 4.
                if (seen[rule.field]++ > round)
                    continue;
                shown.click_rule(rule.name);
                expected.*fields[rule.field] = rule.code;
            }
            // Only one of the two flags is ticked in a round, so a mix-up of left and right would
            // show in the comparison.
            if (round % 2 == 0) {
                shown.click_rule("purgeLeftFolders");
                expected.purgeLeftFolders = true;
            } else {
                shown.click_rule("purgeRightFolders");
                expected.purgeRightFolders = true;
            }
            shown.click(shown.box.applyButton);
            QVERIFY(!shown.open());
            QCOMPARE(shown.box.result(), int(QDialog::Accepted));
            QCOMPARE(loaded("T"), expected);
        }
    }

    void a_code_without_a_button_passes_through_done() {
        record odd = named("Odd", 1);
        // 7 is a code that no row of rule_buttons has.
        odd.conflict = 7;
        store_template(odd);
        manager shown;
        // Showing Mirror first turns the "Ignore" button of conflict on. Going on to "Odd" must
        // turn it off again, which an exclusive radio group does not do by itself.
        shown.click("Zarn - Mirror");
        shown.click("Odd");
        QCOMPARE(shown.shown_codes()[9], -1);
        shown.click(shown.box.applyButton);
        // With no conflict button on, Done has to keep the 7 and not write a default in its place.
        QCOMPARE(loaded("Odd"), odd);
    }

    // The cases are told by list order: the dangerous rename takes the old name of a template listed
    // later.
    void renames_keep_every_template_s_file() {
        struct rename_case {
            const char* what;
            std::vector<std::pair<QString, QString>> renames;
            std::map<QString, int> files;  // name -> the code of the rules its file holds
        };
        // Takes the names in list order with the code each was stored with. If A is listed first,
        // the swap is A to X, B to A, X to B, and the file of A must end with code 2 and that of B
        // with 1.
        const auto cases = [](const QString& first, const QString& second, int first_code, int second_code) {
            return std::vector<rename_case>{
                {"a swap",
                 {{first, "X"}, {second, first}, {"X", second}},
                 {{first, second_code}, {second, first_code}}},
                {"a chain", {{second, "C"}, {first, second}}, {{second, first_code}, {"C", second_code}}},
            };
        };
        for (const char* what : {"a rename", "a swap", "a chain"}) {
            fs::remove_all(folder());
            store_template(named("A", 1));
            const bool two = std::string(what) != "a rename";
            if (two)
                store_template(named("B", 2));
            manager shown;
            // Holds the plain rename from the start; the loop below replaces it when two templates
            // are stored.
            rename_case each{what, {{"A", "B"}}, {{"B", 1}}};
            if (two) {
                const QString first = shown.listed()[5];
                const QString second = shown.listed()[6];
                // The codes follow the name and not the position: A was stored with 1 and B with
                // 2, whichever is listed first.
                for (const rename_case& made :
                     cases(first, second, first == "A" ? 1 : 2, first == "A" ? 2 : 1))
                    if (std::string(made.what) == what)
                        each = made;
            }
            for (const auto& [from, to] : each.renames)
                shown.rename(from, to);
            shown.click(shown.box.applyButton);
            QVERIFY2(!shown.open(), what);
            std::map<QString, int> found;
            for (const auto& [file, bytes] : folder_contents()) {
                // "B.zarn.template" gives "B". The record inside must carry the same name as its
                // file, or the rename was only half done.
                const std::string name = file.substr(0, file.size() - std::string(".zarn.template").size());
                const record read = loaded(name);
                QCOMPARE(read.name, name);
                QCOMPARE(read.conflict, read.singleLeft);
                found[QString::fromStdString(name)] = read.conflict;
            }
            // Comparing whole maps also catches an old file left behind or a template that was
            // lost.
            QVERIFY2(found == each.files, what);
        }
    }

    void names_that_cannot_be_saved_are_refused_before_anything_is_written() {
        const QString invalid = QStringLiteral(
            "The name '%1' cannot be used for a template. This operation could not be completed.\nPlease "
            "specify a name that is not '.' or '..' and holds no '/'.");
        // A text with %1 gets the tried name put in below; the other two already spell it out.
        const struct {
            QString name;
            QString text;
        } cases[] = {
            {"a/b", invalid},
            {".", invalid},
            {"..", invalid},
            {"Zarn - Mirror",
             "At least two templates has the name 'Zarn - Mirror'. This operation could not be "
             "completed.\nPlease specify a unique name for every template."},
            {"X",
             "A stored template that could not be read has the name 'X'. This operation could not be "
             "completed.\nPlease specify another name."},
        };
        for (const auto& each : cases) {
            fs::remove_all(folder());
            // B, listed before or after A, is renamed too: nothing of it may be written either.
            store_template(named("A", 1));
            store_template(named("B", 2));
            // This file occupies the name X although the list shows it with an empty text, so the
            // clash cannot be seen from the listed names.
            store_unreadable("X.zarn.template");
            const auto before = folder_contents();
            manager shown;
            QVERIFY(shown.listed().contains(QString()));
            // B2 is a valid name, so an unchanged folder shows that all names are checked before
            // the first write.
            shown.rename("B", "B2");
            shown.rename("A", each.name);
            const bv::testing::modal_call box = shown.click_to_box(shown.box.applyButton);
            QCOMPARE(box.title, QStringLiteral("Template name error"));
            QCOMPARE(box.text, QString(each.text).replace("%1", each.name));
            QVERIFY(shown.open());
            QCOMPARE(shown.current()->text(0), each.name);
            QCOMPARE(shown.box.templateList->selectedItems(),
                     QList<QTreeWidgetItem*>{shown.box.templateList->currentItem()});
            QCOMPARE(folder_contents(), before);
        }
    }

    // The template that cannot be written is the last listed, so that another's is written before.
    void a_failing_write_saves_nothing_and_keeps_the_dialog_open() {
        store_template(named("A", 1));
        store_template(named("C", 2));
        // A folder at the path of the file to be written makes the write fail whatever rights the
        // test runs with.
        fs::create_directory(folder() / "B.zarn.template");
        const auto before = folder_contents();
        manager shown;
        const QString first = shown.listed()[5];
        const QString last = shown.listed()[6];
        shown.rename(first, "D");
        shown.rename(last, "B");
        shown.click_rule("conflict_Smaller");
        // Makes the other template current, so that the check for "B" after the box shows that
        // Done moved to the one that failed.
        shown.click("D");
        const bv::testing::modal_call box = shown.click_to_box(shown.box.applyButton);
        QCOMPARE(box.title, QStringLiteral("Error"));
        QCOMPARE(box.text, save_text.arg("B") + "\nIs a directory");
        QVERIFY(shown.open());
        QCOMPARE(folder_contents(), before);
        QCOMPARE(shown.current()->text(0), QStringLiteral("B"));
        // The edit made before the failed Done is still in the form, so nothing has to be entered
        // again.
        QCOMPARE(shown.shown_codes()[9], 3);

        // Once the way is clear the same edits are saved.
        fs::remove(folder() / "B.zarn.template");
        shown.click(shown.box.applyButton);
        QVERIFY(!shown.open());
        record expected = named("B", last == "A" ? 1 : 2);
        expected.conflict = 3;
        QCOMPARE(loaded("B"), expected);
        QCOMPARE(loaded("D"), named("D", first == "A" ? 1 : 2));
        // Only B and D remain: the files under the old names A and C are gone.
        QCOMPARE(folder_contents().size(), std::size_t{2});
    }

    // The template renamed first is put in place before the long name is refused: it is stored from
    // then on, so that the next Done goes through once the long name is mended.
    void a_done_that_fails_half_way_is_mended_by_the_next() {
        store_template(named("A", 1));
        store_template(named("C", 2));
        manager shown;
        const QString first = shown.listed()[5];
        const QString last = shown.listed()[6];
        // 300 characters is above the 255 that common file systems allow for a file name, and the
        // name holds nothing that the check before writing refuses.
        const QString too_long(300, QChar('n'));
        shown.rename(first, "D");
        shown.rename(last, too_long);
        const bv::testing::modal_call box = shown.click_to_box(shown.box.applyButton);
        QCOMPARE(box.text, save_text.arg(too_long) + "\nFile name too long");
        QVERIFY(shown.open());
        QCOMPARE(shown.current()->text(0), too_long);
        const int first_code = first == "A" ? 1 : 2;
        // The codes are 1 and 2, so 3 minus one of them gives the other.
        const int last_code = 3 - first_code;
        QCOMPARE(loaded("D"), named("D", first_code));
        // The template whose new name was refused keeps its file under the old name, so a failed
        // rename loses no rules.
        QCOMPARE(loaded(last.toStdString()), named(last.toStdString(), last_code));
        QCOMPARE(folder_contents().size(), std::size_t{2});

        // The long name is still the current item, so typing changes that template. Return is left
        // out: Done must take the text as it stands in the field.
        shown.type_name("E");
        shown.click(shown.box.applyButton);
        QVERIFY(!shown.open());
        QCOMPARE(loaded("D"), named("D", first_code));
        QCOMPARE(loaded("E"), named("E", last_code));
        QCOMPARE(folder_contents().size(), std::size_t{2});
    }

    void remove_deletes_the_stored_file_at_once() {
        store_template(named("Work", 1));
        store_template(named("Keep", 2));
        {
            // The scope destroys the first manager before the second one is opened, so the second
            // list can come only from the folder.
            manager shown;
            shown.click("Work");
            shown.click(shown.box.removeTemplateButton);
            QVERIFY(!fs::exists(folder() / "Work.zarn.template"));
            QVERIFY(!shown.listed().contains("Work"));
            // Cancel does not bring the removed file back; "Work" is still missing from the second
            // manager.
            shown.click(shown.box.closeButton);
            QCOMPARE(shown.box.result(), int(QDialog::Rejected));
        }
        manager again;
        QVERIFY(!again.listed().contains("Work"));
        // The last item goes, and nothing is selected after it.
        again.click(again.box.addTemplateButton);
        again.click("New Template 1");
        again.click(again.box.removeTemplateButton);
        QCOMPARE(again.listed().last(), QStringLiteral("Keep"));
        QVERIFY(again.box.templateList->selectedItems().isEmpty());
        QVERIFY(!again.editors_enabled());
        again.click("Keep");
        // Ticked before the removal so that the unticked box at the end proves that the editors
        // were cleared.
        again.click_rule("purgeLeftFolders");
        again.click(again.box.removeTemplateButton);
        QCOMPARE(again.listed().size(), 5);
        QVERIFY(!fs::exists(folder() / "Keep.zarn.template"));
        // With nothing left to show the editors are empty too.
        QVERIFY(!again.editors_enabled());
        QVERIFY(again.box.templateName->text().isEmpty());
        std::array<int, 10> none;
        none.fill(-1);
        QCOMPARE(again.shown_codes(), none);
        QVERIFY(!again.box.purgeLeftFolders->isChecked());
    }

    void remove_takes_the_following_item() {
        store_template(named("A", 1));
        store_template(named("B", 2));
        manager shown;
        const QString first = shown.listed()[5];
        const QString second = shown.listed()[6];
        shown.click(first);
        // Leaves an unsaved edit on the item to be removed. The last check shows that it did not
        // pass to the template that becomes current.
        shown.click_rule("conflict_RTL");
        shown.click(shown.box.removeTemplateButton);
        QCOMPARE(shown.current()->text(0), second);
        QCOMPARE(shown.box.templateName->text(), second);
        QCOMPARE(shown.current()->edited, shown.current()->stored);
    }

    void remove_and_reset_change_nothing_on_a_built_in() {
        manager shown;
        shown.click("Zarn - Merge");
        // The codes are noted first, so the check after both clicks needs no knowledge of the
        // rules of this built-in.
        const auto codes = shown.shown_codes();
        shown.click(shown.box.removeTemplateButton);
        shown.click(shown.box.resetButton);
        QCOMPARE(shown.listed().size(), 5);
        QCOMPARE(shown.shown_codes(), codes);
        QVERIFY(!shown.editors_enabled());
    }

    void a_template_whose_file_cannot_be_removed_keeps_its_edits() {
        // The name ".." is one that Done refuses, so the record is written directly under another
        // file name; the list shows the name inside the record, not that of the file.
        record dots = named("..", 1);
        QVERIFY(
            bv::core::application::write_record((folder() / "dots.zarn.template").string(), dots).whole());
        manager shown;
        shown.click("..");
        shown.click_rule("conflict_RTL");
        const bv::testing::modal_call box = shown.click_to_box(shown.box.removeTemplateButton);
        QCOMPARE(box.title, QStringLiteral("Error"));
        QCOMPARE(box.text, QStringLiteral("The template '..' could not be removed.\nbad object"));
        QVERIFY(fs::exists(folder() / "dots.zarn.template"));
        QCOMPARE(shown.current()->text(0), QStringLiteral(".."));
        // Leaving the item and coming back shows that the edit is kept with the item and not just
        // in the widgets.
        shown.click("Zarn - Backup");
        shown.click("..");
        QCOMPARE(shown.shown_codes()[9], 2);

        // Done writes the renamed template, reports the old name that stays and closes.
        shown.type_name("Dots");
        const bv::testing::modal_call done = shown.click_to_box(shown.box.applyButton);
        QCOMPARE(done.text, box.text);
        // A leftover old file is reported but does not hold Done back, since the renamed template
        // itself was written.
        QCOMPARE(shown.box.result(), int(QDialog::Accepted));
        dots.name = "Dots";
        dots.conflict = 2;
        QCOMPARE(loaded("Dots"), dots);
    }

    void remove_leaves_a_file_of_no_listed_template_alone() {
        store_unreadable("New Template 1.zarn.template");
        const auto before = folder_contents();
        manager shown;
        // The file that could not be read is listed with an empty name, so Add still gives out
        // "New Template 1". Removing that new item must not delete the file that happens to have
        // its name.
        shown.click(shown.box.addTemplateButton);
        shown.click("New Template 1");
        shown.click(shown.box.removeTemplateButton);
        QCOMPARE(folder_contents(), before);
    }

    void reset_shows_the_stored_rules_and_return_renames_only_the_list() {
        store_template(named("Work", 1));
        manager shown;
        shown.click("Work");
        shown.click_rule("singleLeft_RTL");
        shown.type_name("Job");
        QTest::keyClick(shown.box.templateName, Qt::Key_Return);
        QCOMPARE(shown.item("Job"), shown.box.templateList->currentItem());
        // Return changes the text in the list only; the edited record keeps the old name.
        QCOMPARE(shown.current()->edited.name, std::string("Work"));
        shown.click(shown.box.resetButton);
        QCOMPARE(shown.shown_codes(), codes_of(named("Work", 1)));
        // Reset brings the stored name back into the field but leaves the list text alone, so the
        // two differ here until the name is entered again.
        QCOMPARE(shown.box.templateName->text(), QStringLiteral("Work"));
        QCOMPARE(shown.current()->text(0), QStringLiteral("Job"));
        shown.click(shown.box.closeButton);
        // Cancel writes neither the rename nor the rule that was clicked.
        QCOMPARE(loaded("Work"), named("Work", 1));
    }

    void help_opens_the_manager_s_page() {
        manager shown;
        bv::testing::modal_recorder seam;
        // The request to open the page is answered by the recorder, so the test can read the
        // address that was asked for.
        seam.answer_open(true);
        shown.click(shown.box.helpButton);
        QVERIFY(seam.script_done());
        QVERIFY(seam.calls[0].address.toLocalFile().endsWith("/extras/help/page_templates_manager.htm"));
    }

    void the_main_window_s_command_opens_the_manager() {
        store_template(named("Work", 1));
        bv::gui::main_dialog window;
        bv::testing::modal_recorder seam;
        QStringList listed;
        // The callback gets the dialog while it exists, so the list is read here and kept in a
        // variable outside for the checks after the command has returned.
        seam.answer_dialog([&](QDialog& opened) {
            auto* list = bv::testing::child<QTreeWidget>(opened, "templateList");
            // A missing list leaves the loop at once, so the callback still returns and the dialog
            // does not stay open.
            for (int i = 0; list && i < list->topLevelItemCount(); ++i)
                listed << list->topLevelItem(i)->text(0);
            return int(QDialog::Accepted);
        });
        window.actionSync_Templates->trigger();
        QVERIFY(seam.script_done());
        QCOMPARE(seam.calls[0].parent, &window);
        QCOMPARE(seam.calls[0].text, QStringLiteral("basic_templates_dialog"));
        QCOMPARE(listed.last(), QStringLiteral("Work"));
    }
};

// Makes a main() that creates the application object and runs the slots above. The moc file is
// included after it because a class with Q_OBJECT that is declared in a .cpp file needs its
// generated code in the same unit.
QTEST_MAIN(templates_dialog_test)
#include "templates_dialog_test.moc"
