// The wizard's folder lists driven as a person drives them: typing into the fields, clicking the
// buttons and rows, answering the folder chooser through the seam. Each case is a script of steps
// and what the first page shows afterwards.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "gui/wizard/dialog.hpp"
#include "tests/gui/window_support.hpp"

using bv::gui::wizard::dialog;
using bv::testing::child;

namespace {

// Reads the items in row order, so one comparison covers texts, order and count. It works for a
// list on a page that is not showing, since items are read, not pixels.
QStringList rows(const QListWidget& list) {
    QStringList texts;
    for (int row = 0; row < list.count(); ++row)
        texts << list.item(row)->text();
    return texts;
}

// A person's step: "type FIELD TEXT", "erase FIELD", "click BUTTON", "row LIST N" (-1 leaves no row
// current), "answer FOLDER" or "cancel" for the next folder chooser.
void perform(dialog& wizard, bv::testing::modal_recorder& seam, const QString& step) {
    // For "type leftDirectory /d/a" the three parts are "type", "leftDirectory" and "/d/a". The
    // last section runs to the end of the step, so text with spaces stays whole. A step without a
    // third part leaves rest empty.
    const QString verb = step.section(' ', 0, 0);
    const QByteArray name = step.section(' ', 1, 1).toLatin1();
    const QString rest = step.section(' ', 2);
    if (verb == "type") {
        QLineEdit* field = child<QLineEdit>(wizard, name);
        // The visibility check ties each step to the page showing at that moment: a field on
        // another folder page exists but cannot be typed into, so the script fails here. QVERIFY
        // leaves only this function, which is why a_script looks for a failure after every step.
        QVERIFY(field && field->isVisible());
        // The keys go in at the cursor and nothing is cleared first, so a second "type" on the
        // same field adds to its text unless an "erase" comes between.
        QTest::keyClicks(field, rest);
    } else if (verb == "erase") {
        QLineEdit* field = child<QLineEdit>(wizard, name);
        QVERIFY(field && field->isVisible());
        // Selecting everything and pressing one key empties the field in a single edit made from
        // the keyboard, as opposed to setting the text from code.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
    } else if (verb == "click") {
        QPushButton* button = child<QPushButton>(wizard, name);
        // The button's name goes into the failure message, as many scripts click several buttons.
        QVERIFY2(button && button->isVisible(), name.constData());
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (verb == "row") {
        QListWidget* list = child<QListWidget>(wizard, name);
        QVERIFY(list && list->isVisible());
        const int row = rest.toInt();
        // No click on a row can leave the list without a current one, so this state is set
        // directly. The return skips the bounds check and the click, which need a real row.
        if (row < 0) {
            list->setCurrentRow(-1);
            return;
        }
        // Past the end item(row) is null and there would be no rectangle to click.
        QVERIFY(row < list->count());
        // The rows are drawn in the viewport and visualItemRect gives viewport coordinates, so the
        // click must be sent there and not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
        // Remove, up, down and replace act on the current row, so a click that missed is reported
        // here and not as a wrong result later.
        QCOMPARE(list->currentRow(), row);
    } else if (verb == "answer") {
        // Everything after the verb is the folder, spaces included. The step must stand before the
        // click that opens the chooser.
        seam.answer_folder(step.section(' ', 1));
    } else if (verb == "cancel") {
        // A cancel is queued like an answer and also counts for one chooser, so a script that
        // cancels three times holds three "cancel" steps.
        seam.answer_folder("");
    } else {
        // A misspelt verb fails the row; skipped silently, it could let a script pass without
        // doing its work.
        QFAIL(qPrintable("unknown step " + step));
    }
}

// Leaves /a, /b and /c on the left with page 2 showing. The first add moves the wizard off page 0,
// so the second needs the _1 button of the new page. Both choosers open at /a, hence the leading
// "/a", "/a" in the starts of every row built on this.
const QStringList three_left{"type leftDirectory /a", "answer /b", "click leftDirectoryBrowseAdd",
                             "answer /c", "click leftDirectoryBrowseAdd_1"};
// Leaves /A and /B on the right with page 1 showing, after one chooser that opened at /A.
const QStringList two_right{"type rightDirectory /A", "answer /B", "click rightDirectoryBrowseAdd"};

// Stands for "do not check" in the two current-row columns. It cannot be -1, because that is a
// real expectation: a list with no current row.
const int any_row = -2;

}  // namespace

// Qt Test finds the private slots through the meta-object and runs a_script once for each row of
// a_script_data. Each run builds its own dialog, so no folder or current row carries over from one
// case to the next.
class wizard_folders_test : public QObject {
    Q_OBJECT

  private slots:
    // The values streamed into a row must follow the order and types of these columns, and
    // a_script fetches them by the same names.
    void a_script_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("page");
        // Both single-line fields of a side: the one on pageOneToOne, a '|', the other.
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QStringList>("left_rows");
        QTest::addColumn<QStringList>("right_rows");
        QTest::addColumn<int>("left_current");
        QTest::addColumn<int>("right_current");
        // The start folder of each chooser, in order.
        QTest::addColumn<QStringList>("starts");
        // As the last value of a row this means that no chooser may open at all.
        const QStringList none;
        // The second list is the starts of three_left followed by one more chooser opened at /a.
        const QStringList abc{"/a", "/b", "/c"}, a_a_a{"/a", "/a", "/a"};

        QTest::newRow("typing fills the other field and the only row")
            << QStringList{"type leftDirectory /d/a"} << 0 << "/d/a|/d/a"
            << "|" << QStringList{"/d/a"} << none << any_row << any_row << none;
        QTest::newRow("typing on the right")
            << QStringList{"type rightDirectory /d/b"} << 0 << "|"
            << "/d/b|/d/b" << none << QStringList{"/d/b"} << any_row << any_row << none;
        // An emptied field takes its row away; a blank row left behind would give a list of one,
        // not none.
        QTest::newRow("erasing empties the list")
            << QStringList{"type leftDirectory /d/a", "erase leftDirectory"} << 0 << "|"
            << "|" << none << none << any_row << any_row << none;
        // The left side passes through an empty list between /m and /n, while both right rows and
        // page 1 must survive.
        QTest::newRow("typing into the field beside a list changes its first row only")
            << two_right + QStringList{"type leftDirectoryMulti /m", "erase leftDirectoryMulti",
                                       "type leftDirectoryMulti /n"}
            << 1 << "/n|/n"
            << "/A|/A" << QStringList{"/n"} << QStringList{"/A", "/B"} << any_row << any_row
            << QStringList{"/A"};
        // A chooser that opened by mistake would be recorded and make the starts differ from the
        // empty list.
        QTest::newRow("an add with an empty first field opens no chooser")
            << QStringList{"click leftDirectoryBrowseAdd", "click rightDirectoryBrowseAdd"} << 0 << "|"
            << "|" << none << none << any_row << any_row << none;
        // The field supplies row 0 and also the chooser's start folder; the answer is appended as
        // row 1. Two rows on the left are what brings up page 2.
        QTest::newRow("an added left folder shows page 2")
            << QStringList{"type leftDirectory /src", "answer /e/b", "click leftDirectoryBrowseAdd"} << 2
            << "/src|/src"
            << "|" << QStringList{"/src", "/e/b"} << none << any_row << any_row << QStringList{"/src"};
        QTest::newRow("an added right folder shows page 1")
            << two_right << 1 << "|"
            << "/A|/A" << none << QStringList{"/A", "/B"} << any_row << any_row << QStringList{"/A"};
        QTest::newRow("removing all rows but one shows page 0")
            << two_right + QStringList{"row rightDirectoryList 1", "click rightDirectoryRemove"} << 0 << "|"
            << "/A|/A" << none << QStringList{"/A"} << any_row << 0 << QStringList{"/A"};
        // With one row left the fields follow it and go from /A to /B. Compare the three-row case
        // below, where two rows remain and the fields keep their text.
        QTest::newRow("removing the first row of two leaves the second in the fields")
            << two_right + QStringList{"row rightDirectoryList 0", "click rightDirectoryRemove"} << 0 << "|"
            << "/B|/B" << none << QStringList{"/B"} << any_row << 0 << QStringList{"/A"};
        // Row 2 no longer exists, so the row above it becomes current.
        QTest::newRow("removing the last row of three")
            << three_left + QStringList{"row leftDirectoryList 2", "click leftDirectoryRemove"} << 2
            << "/a|/a"
            << "|" << QStringList{"/a", "/b"} << none << 1 << any_row << QStringList{"/a", "/a"};
        // The current index stays 1 and now names /c, which moved up.
        QTest::newRow("removing the middle row of three")
            << three_left + QStringList{"row leftDirectoryList 1", "click leftDirectoryRemove"} << 2
            << "/a|/a"
            << "|" << QStringList{"/a", "/c"} << none << 1 << any_row << QStringList{"/a", "/a"};
        // The fields still say /a although the list now begins with /b: while a side has several
        // rows, its fields and its first row may differ.
        QTest::newRow("removing the first row of three leaves the fields")
            << three_left + QStringList{"row leftDirectoryList 0", "click leftDirectoryRemove"} << 2
            << "/a|/a"
            << "|" << QStringList{"/b", "/c"} << none << 0 << any_row << QStringList{"/a", "/a"};
        QTest::newRow("remove with no current row")
            << three_left + QStringList{"row leftDirectoryList -1", "click leftDirectoryRemove"} << 2
            << "/a|/a"
            << "|" << abc << none << -1 << any_row << QStringList{"/a", "/a"};
        // The list still in its order shows that both clicks did nothing; the final current row,
        // 2, comes from the second row click.
        QTest::newRow("up on the first row and down on the last do nothing")
            << three_left + QStringList{"row leftDirectoryList 0", "click leftDirectoryUp",
                                        "row leftDirectoryList 2", "click leftDirectoryDown"}
            << 2 << "/a|/a"
            << "|" << abc << none << 2 << any_row << QStringList{"/a", "/a"};
        // The current row travels with the moved folder, so /a is still selected at index 1.
        QTest::newRow("down on the first row leaves the fields")
            << three_left + QStringList{"row leftDirectoryList 0", "click leftDirectoryDown"} << 2 << "/a|/a"
            << "|" << QStringList{"/b", "/a", "/c"} << none << 1 << any_row << QStringList{"/a", "/a"};
        QTest::newRow("up on the right")
            << two_right + QStringList{"row rightDirectoryList 1", "click rightDirectoryUp"} << 1 << "|"
            << "/A|/A" << none << QStringList{"/B", "/A"} << any_row << 0 << QStringList{"/A"};
        QTest::newRow("down with no current row")
            << two_right + QStringList{"row rightDirectoryList -1", "click rightDirectoryDown"} << 1 << "|"
            << "/A|/A" << none << QStringList{"/A", "/B"} << any_row << -1 << QStringList{"/A"};
        // The third start is the text of row 0 before it became /z.
        QTest::newRow("replacing the first row leaves the fields")
            << three_left +
                   QStringList{"row leftDirectoryList 0", "answer /z", "click leftDirectoryBrowseEdit"}
            << 2 << "/a|/a"
            << "|" << QStringList{"/z", "/b", "/c"} << none << 0 << any_row << a_a_a;
        // The second chooser starts at /B, the text of the chosen row, and not at /A, which the
        // fields hold.
        QTest::newRow("replacing a row opens at its folder")
            << two_right +
                   QStringList{"row rightDirectoryList 1", "answer /Y", "click rightDirectoryBrowseEdit"}
            << 1 << "|"
            << "/A|/A" << none << QStringList{"/A", "/Y"} << any_row << 1 << QStringList{"/A", "/B"};
        QTest::newRow("replace with no current row")
            << three_left + QStringList{"row leftDirectoryList -1", "click leftDirectoryBrowseEdit"} << 2
            << "/a|/a"
            << "|" << abc << none << -1 << any_row << QStringList{"/a", "/a"};
        // The left field must be typed first: it lies on page 0, which two_right leaves.
        QTest::newRow("swapping on page 1 shows page 2")
            << QStringList{"type leftDirectory /X"} + two_right + QStringList{"click swapButton_1"} << 2
            << "/A|/A"
            << "/X|/X" << QStringList{"/A", "/B"} << QStringList{"/X"} << any_row << any_row
            << QStringList{"/A"};
        QTest::newRow("swapping on page 2 shows page 1")
            << three_left + QStringList{"click swapButton_2"} << 1 << "|"
            << "/a|/a" << none << abc << any_row << any_row << QStringList{"/a", "/a"};
        QTest::newRow("swapping on page 0 stays there")
            << QStringList{"type leftDirectory /l", "type rightDirectory /r", "click swapButton_0"} << 0
            << "/r|/r"
            << "/l|/l" << QStringList{"/r"} << QStringList{"/l"} << any_row << any_row << none;
        QTest::newRow("swapping with an empty side")
            << QStringList{"type leftDirectory /l", "click swapButton_0"} << 0 << "|"
            << "/l|/l" << none << QStringList{"/l"} << any_row << any_row << none;
        // The doubled backslash is one character in the path. It must reach the fields and the row
        // as it is, not turned into a slash.
        QTest::newRow("the chooser's answers arrive unchanged")
            << QStringList{"answer /data/x", "click leftDirectoryBrowse", "answer /data/a\\b",
                           "click rightDirectoryBrowse"}
            << 0 << "/data/x|/data/x"
            << "/data/a\\b|/data/a\\b" << QStringList{"/data/x"} << QStringList{"/data/a\\b"} << any_row
            << any_row << QStringList{"", ""};
        // Browsing replaces row 0 where adding appends. The starts in order are /A from two_right,
        // /l from the left field, then /A from the right field.
        QTest::newRow("browsing beside a list replaces the first row")
            << QStringList{"type leftDirectory /l"} + two_right +
                   QStringList{"answer /n", "click leftDirectoryBrowse_1", "answer /A2",
                               "click rightDirectoryBrowseAdd_1"}
            << 1 << "/n|/n"
            << "/A|/A" << QStringList{"/n"} << QStringList{"/A", "/B", "/A2"} << any_row << any_row
            << QStringList{"/A", "/l", "/A"};
        // The three starts prove that the choosers did open. The right field can be typed into
        // only if the cancelled add has left page 0 showing.
        QTest::newRow("a cancelled chooser changes nothing")
            << QStringList{"type leftDirectory /a",
                           "cancel",
                           "click leftDirectoryBrowse",
                           "cancel",
                           "click leftDirectoryBrowseAdd",
                           "type rightDirectory /r",
                           "cancel",
                           "click rightDirectoryBrowseAdd"}
            << 0 << "/a|/a"
            << "/r|/r" << QStringList{"/a"} << QStringList{"/r"} << any_row << any_row
            << QStringList{"/a", "/a", "/r"};
        QTest::newRow("a cancelled replace changes nothing")
            << three_left + QStringList{"row leftDirectoryList 1", "cancel", "click leftDirectoryBrowseEdit"}
            << 2 << "/a|/a"
            << "|" << abc << none << 1 << any_row << QStringList{"/a", "/a", "/b"};
    }

    void a_script() {
        QFETCH(QStringList, steps);
        QFETCH(int, page);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(QStringList, left_rows);
        QFETCH(QStringList, right_rows);
        QFETCH(int, left_current);
        QFETCH(int, right_current);
        QFETCH(QStringList, starts);
        dialog wizard;
        wizard.show();
        // The steps need visible widgets and mouse clicks need a finished layout, so nothing is
        // performed before the window is up.
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        bv::testing::modal_recorder seam;
        for (const QString& step : steps) {
            perform(wizard, seam, step);
            // A failed check inside perform returns only from perform. Without this the remaining
            // steps would run against a wizard in the wrong state and add misleading failures.
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(seam.script_done());
        QCOMPARE(wizard.folderSelect->currentIndex(), page);
        // Joining the fields lets one column check both, and shows in the message which of the two
        // is out of step.
        QCOMPARE(wizard.leftDirectory->text() + "|" + wizard.leftDirectoryMulti->text(), left);
        QCOMPARE(wizard.rightDirectory->text() + "|" + wizard.rightDirectoryMulti->text(), right);
        QCOMPARE(rows(*wizard.leftDirectoryList), left_rows);
        QCOMPARE(rows(*wizard.rightDirectoryList), right_rows);
        if (left_current != any_row)
            QCOMPARE(wizard.leftDirectoryList->currentRow(), left_current);
        if (right_current != any_row)
            QCOMPARE(wizard.rightDirectoryList->currentRow(), right_current);
        // Every recorded call must be a folder chooser with this dialog as parent and the same
        // title; its text is the start folder. Comparing the whole list afterwards also catches a
        // chooser too many or too few.
        QStringList opened;
        for (const auto& call : seam.calls) {
            QCOMPARE(call.kind, bv::testing::modal_call::folder);
            QCOMPARE(call.parent, &wizard);
            QCOMPARE(call.title, QStringLiteral("Select a directory"));
            opened << call.text;
        }
        QCOMPARE(opened, starts);
    }

    // After "/ab", Home and Right put the cursor at 1, and "x" makes "/xab" with the cursor at 2.
    // Writing the text back into the edited field with setText would move the cursor to the end,
    // 4. The other field and the row must still receive the edit.
    void typing_keeps_the_cursor_where_it_is() {
        dialog wizard;
        wizard.show();
        QTest::keyClicks(wizard.leftDirectory, "/ab");
        QTest::keyClick(wizard.leftDirectory, Qt::Key_Home);
        QTest::keyClick(wizard.leftDirectory, Qt::Key_Right);
        QTest::keyClicks(wizard.leftDirectory, "x");
        QCOMPARE(wizard.leftDirectory->text(), QStringLiteral("/xab"));
        QCOMPARE(wizard.leftDirectory->cursorPosition(), 2);
        QCOMPARE(wizard.leftDirectoryMulti->text(), QStringLiteral("/xab"));
        QCOMPARE(wizard.leftDirectoryList->item(0)->text(), QStringLiteral("/xab"));
    }
};

// Supplies main with a QApplication, which widgets need. The moc output is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(wizard_folders_test)
#include "wizard_folders_test.moc"
