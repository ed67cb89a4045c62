// The modal seam on the toolkit's own box, and the guard at the top of a slot: what it catches is shown
// once, in a critical box with the exception's text, and the event loop goes on.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>

#include "core/exception.hpp"
#include "gui/guard.hpp"
#include "gui/modal.hpp"
#include "tests/gui/window_support.hpp"

namespace {

namespace modal = bv::gui::modal;
using thrower = std::function<void()>;

// Acts on the box that the toolkit shows next, once it is up.
void when_box_shows(std::function<void(QMessageBox&)> act) {
    // The callers queue this before they open the box, because opening it blocks. The timer then
    // fires inside the box's own event loop. `act` is copied, since this function has returned by
    // that time.
    QTimer::singleShot(0, [act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no message box up yet, or another kind of modal widget in front, it queues itself
        // again for the next turn of the event loop.
        if (!box)
            return when_box_shows(act);
        act(*box);
    });
}

// The answer to a box is the index of the button in this list, so Yes is 0 and No is 1.
modal::box yes_no_box(QWidget* parent) {
    modal::box request;
    request.parent = parent;
    request.icon = modal::icon::question;
    request.title = "Question";
    // Markup on purpose: it has to come out as typed, which shows that the text is not taken as
    // rich text.
    request.text = "<b>plain</b>";
    request.buttons = {{"&Yes", QMessageBox::YesRole}, {"&No", QMessageBox::NoRole}};
    request.default_button = 0;
    return request;
}

}  // namespace

// Lets a test data column carry a std::function. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(thrower)

class modal_test : public QObject {
    Q_OBJECT

  private slots:
    void the_toolkit_box_answers_the_chosen_button() {
        QWidget window;
        // Copied out of the box, which is gone by the time show() returns.
        QString shown_text;
        Qt::TextFormat shown_format = Qt::AutoText;
        when_box_shows([&](QMessageBox& box) {
            shown_text = box.text();
            shown_format = box.textFormat();
            QCOMPARE(box.defaultButton()->text(), QStringLiteral("&Yes"));
            QCOMPARE(box.icon(), QMessageBox::Question);
            for (QAbstractButton* button : box.buttons())
                if (button->text() == QStringLiteral("&No"))
                    button->click();
        });
        const modal::box request = yes_no_box(&window);
        QCOMPARE(modal::show(request), 1);
        QCOMPARE(shown_text, QStringLiteral("<b>plain</b>"));
        QCOMPARE(shown_format, Qt::PlainText);

        // Escape counts as the button with the No role, as this box has just one such button, so
        // the answer is its index, 1.
        when_box_shows([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
        QCOMPARE(modal::show(request), 1);

        // Return presses the default button, which the request sets to index 0.
        when_box_shows([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
        QCOMPARE(modal::show(request), 0);

        // A plain message is given no buttons of its own; it shows a lone OK, and pressing that
        // answers 0.
        when_box_shows([](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
        QCOMPARE(modal::message(&window, modal::icon::warning, "Warning", "text"), 0);
    }

    // A long text keeps to the screen in lines broken between words, and a name too long for a line
    // is broken inside; the label never wraps on its own, which could break a word anywhere.
    void a_long_text_shows_in_lines_broken_between_words() {
        // It has no blank to break at and is too wide for a line, so it has to be broken inside.
        const QString name(300, QChar('x'));
        const struct {
            QString text;
            bool words_whole;
        } cases[] = {
            {"The schedule of this project could not be set up, so it will not run by itself.\nScheduled "
             "runs start as the user who set them up, so they cannot run as another account. Untick the "
             "account to run as, or set up the schedule while logged on as that user.",
             true},
            {"The template '" + name + "' could not be saved.\nFile name too long", false},
        };
        for (const auto& each : cases) {
            QString shown;
            // The three flags start at their failing values, so the check after the box also fails
            // if the script never ran.
            bool fits = false;
            bool wraps = true;
            bool on_screen = false;
            when_box_shows([&](QMessageBox& box) {
                // This is the object name QMessageBox gives to the label with its main text.
                auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                shown = label->text();
                wraps = label->wordWrap();
                // Starts as true and stays so while each line's width in pixels fits the label's
                // contents.
                fits = true;
                for (const QString& line : shown.split('\n'))
                    fits =
                        fits && label->fontMetrics().horizontalAdvance(line) <= label->contentsRect().width();
                on_screen = box.frameGeometry().width() <= box.screen()->availableGeometry().width();
                box.button(QMessageBox::Ok)->click();
            });
            modal::message(nullptr, modal::icon::critical, "Error", each.text);
            QVERIFY(fits && !wraps && on_screen);
            // Both texts come with one line break of their own, so at least two must be shown:
            // this proves that breaks were put in.
            QVERIFY(shown.count('\n') > each.text.count('\n'));
            const QRegularExpression blanks(QStringLiteral("\\s+"));
            // Splitting at any run of white space treats a line break like the blank it replaced,
            // so a word cut in two would give one entry too many. The long name is cut by design,
            // so there the texts are compared without white space, which still shows a lost or
            // added character.
            if (each.words_whole)
                QCOMPARE(shown.split(blanks), each.text.split(blanks));
            else
                QCOMPARE(QString(shown).remove(blanks), QString(each.text).remove(blanks));
        }
    }

    void the_recorder_answers_each_kind_in_script_order() {
        QWidget window;
        QDialog dialog(&window);
        dialog.setWindowTitle("Properties");
        auto* name = new QLineEdit(&dialog);
        bv::testing::modal_recorder seam;
        // Answers are used in the order given, so the calls below have to come as folder, dialog,
        // address.
        seam.answer_folder("/data/left")
            .answer_dialog([&](QDialog& shown) {
                shown.findChild<QLineEdit*>()->setText("typed");
                return int(QDialog::Accepted);
            })
            .answer_open(true);

        QCOMPARE(modal::choose_folder({&window, "Select folder", "/data"}), QStringLiteral("/data/left"));
        QCOMPARE(modal::exec(dialog), int(QDialog::Accepted));
        QCOMPARE(name->text(), QStringLiteral("typed"));
        QVERIFY(modal::open_url(QUrl("file:///page.htm")));
        QVERIFY(seam.script_done());

        QCOMPARE(seam.calls.size(), std::size_t{3});
        QCOMPARE(seam.calls[0].kind, bv::testing::modal_call::folder);
        QCOMPARE(seam.calls[0].parent, &window);
        QCOMPARE(seam.calls[0].title, QStringLiteral("Select folder"));
        // For a folder request the recorder keeps the starting folder as the text.
        QCOMPARE(seam.calls[0].text, QStringLiteral("/data"));
        QCOMPARE(seam.calls[1].kind, bv::testing::modal_call::dialog);
        QCOMPARE(seam.calls[1].parent, &window);
        QCOMPARE(seam.calls[1].title, QStringLiteral("Properties"));
        QCOMPARE(seam.calls[2].address, QUrl("file:///page.htm"));
    }

    void a_throwing_slot_shows_one_box_data() {
        // One row for each kind of throw: the program's own exception, a standard one, and a value
        // that is no exception at all. The last has no text to show, so a fixed one is expected.
        QTest::addColumn<thrower>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("program's own")
            << thrower([] { throw bv::core::application::data_bad_object(); }) << "bad object";
        QTest::newRow("standard") << thrower([] { throw std::runtime_error("disk <full>"); })
                                  << "disk <full>";
        QTest::newRow("anything else") << thrower([] { throw 42; }) << "Critical error!";
    }

    void a_throwing_slot_shows_one_box() {
        QFETCH(thrower, body);
        QFETCH(QString, text);
        QWidget window;
        QPushButton button(&window);
        // Qt does not support an exception leaving a slot, so the guard has to catch it before it
        // gets back to the signal.
        connect(&button, &QPushButton::clicked, &window, [&] { bv::gui::guarded(&window, body); });
        bool loop_went_on = false;
        bv::testing::modal_recorder seam;
        seam.answer_box(0);

        QTest::mouseClick(&button, Qt::LeftButton);
        // Queued after the throwing click, so it can fire only if events are still being
        // processed.
        QTimer::singleShot(0, [&] { loop_went_on = true; });
        QTRY_VERIFY(loop_went_on);

        QCOMPARE(seam.calls.size(), std::size_t{1});
        const auto& call = seam.calls[0];
        QCOMPARE(call.kind, bv::testing::modal_call::box);
        QCOMPARE(call.parent, &window);
        QCOMPARE(call.icon, modal::icon::critical);
        QCOMPARE(call.title, QStringLiteral("Error"));
        QCOMPARE(call.text, text);
        QCOMPARE(call.format, Qt::PlainText);
        // The box asks for no buttons of its own, just like a plain message.
        QVERIFY(call.buttons.isEmpty());
        QVERIFY(seam.script_done());
    }
};

QTEST_MAIN(modal_test)
#include "modal_test.moc"
