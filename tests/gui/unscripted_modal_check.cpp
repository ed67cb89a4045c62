// Each test here meets the seam without a scripted answer and must fail at once rather than wait for
// a person; CTest passes the program only when all four fail that way.
#include <QDialog>
#include <QTest>

#include "gui/modal.hpp"
#include "tests/gui/window_support.hpp"

class unscripted_modal_check : public QObject {
    Q_OBJECT

  private slots:
    void box() {
        bv::testing::modal_recorder seam;
        QCOMPARE(bv::gui::modal::message(nullptr, bv::gui::modal::icon::information, "Box", "text"), -1);
    }
    void folder_chooser() {
        bv::testing::modal_recorder seam;
        QCOMPARE(bv::gui::modal::choose_folder({nullptr, "Chooser", "/tmp"}), QString());
    }
    void dialog() {
        bv::testing::modal_recorder seam;
        QDialog shown;
        shown.setWindowTitle("Dialog");
        QCOMPARE(bv::gui::modal::exec(shown), int(QDialog::Rejected));
    }
    void open() {
        bv::testing::modal_recorder seam;
        seam.answer_box(0);  // of another kind: it does not serve an open
        QVERIFY(!bv::gui::modal::open_url(QUrl("file:///page.htm")));
    }
};

QTEST_MAIN(unscripted_modal_check)
#include "unscripted_modal_check.moc"
