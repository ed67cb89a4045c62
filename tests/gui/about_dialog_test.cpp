// The about box as the main window opens it: its title, the read-only version line, Escape closing
// it, and nothing stored.
#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <filesystem>
#include <functional>
#include <memory>

#include "gui/dialogs/about.hpp"
#include "gui/main_dialog.hpp"
#include "sync/data_store.hpp"
#include "tests/gui/window_support.hpp"
#include "tests/support/files_under.hpp"

namespace {

using bv::gui::main_dialog;

// Climbs two levels from the application info store's folder, so a listing taken here also covers
// what lies beside that store.
std::filesystem::path data_folder() {
    return std::filesystem::path(bv::core::application::info_store().folder()).parent_path().parent_path();
}

}  // namespace

class about_dialog_test : public QObject {
    Q_OBJECT

  private slots:
    void aboutButton_and_the_help_menu_open_the_box_with_the_version_line() {
        main_dialog window;
        // Taken after the window is built, so files its constructor may write already count as
        // present and only later changes show.
        const auto before = bv::testing::files_under(data_folder());
        const std::function<void()> openers[] = {
            [&] { window.aboutButton->click(); },
            [&] { window.helpAboutAction->trigger(); },
        };
        for (const auto& open : openers) {
            bv::testing::modal_recorder seam;
            bool escaped = false;
            seam.answer_dialog([&](QDialog& box) -> int {
                auto* text = bv::testing::child<QTextEdit>(box, "productInfo");
                if (!text)
                    return -1;
                // QVERIFY and QCOMPARE leave their function with a bare return, which a lambda
                // returning int can't hold. The inner void lambda takes that return, so a failed
                // check skips the rest of this block and the box is still shown and closed.
                [&] {
                    QVERIFY(text->isReadOnly());
                    QCOMPARE(text->toPlainText(), QStringLiteral("Zarnwell 2.05 Build 2565"));
                    QCOMPARE(text->document()->parent(), text);
                    QCOMPARE(box.size(), QSize(421, 426));
                }();
                box.show();
                const bool shown = QTest::qWaitForWindowExposed(&box);
                QTest::keyClick(&box, Qt::Key_Escape);
                // A box that never appeared would also be invisible, with the result 0 that equals
                // Rejected, so the exposure is part of the condition.
                escaped = shown && !box.isVisible() && box.result() == QDialog::Rejected;
                return box.result();
            });
            open();
            QVERIFY(seam.script_done());
            QCOMPARE(seam.calls.size(), std::size_t{1});
            QCOMPARE(seam.calls[0].title, QString::fromUtf8("About Zarn®"));
            QCOMPARE(seam.calls[0].text, QStringLiteral("basic_about_dialog"));
            QCOMPARE(seam.calls[0].parent, &window);
            QVERIFY2(escaped, "Escape closes the box");
        }
        // Compared once after both openers, so a file added by either of them fails the test.
        QCOMPARE(bv::testing::files_under(data_folder()), before);
    }

    void doneSlot_accepts() {
        bv::gui::about::dialog box;
        box.show();
        box.doneSlot();
        QCOMPARE(box.result(), int(QDialog::Accepted));
        QVERIFY(!box.isVisible());
    }
};

QTEST_MAIN(about_dialog_test)
#include "about_dialog_test.moc"
