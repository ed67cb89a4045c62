// A compare row by the element it shows: which cells are filled, what their tips read and which image
// stands in column 3.
#include <QDateTime>
#include <QLocale>
#include <QTest>
#include <QTreeWidget>

#include "core/text.hpp"
#include "gui/compare_list_item.hpp"
#include "gui/image_cache.hpp"
#include "tests/gui/window_support.hpp"

namespace {

using bv::sync::element;
// Table value for a row whose column 3 must hold a null icon. The test branches on it instead of
// asking the image cache for number 0.
constexpr int none = 0;

// Builds an element with fixed sides, so the rows differ only in kind, state and action. The left
// time is later than the right one in every state, also in those named newer right, so the
// expected images follow the state and not the times.
element make(bool is_folder, int state, int action) {
    element entry;
    entry.is_folder = is_folder;
    // A name with a non-ASCII letter and something that looks like a tag: it checks the UTF-8
    // conversion of the cells and the escaping of the tips.
    entry.relative_path = "dir/naïve <b>.txt";
    entry.state = state;
    entry.action = action;
    // Asked only after the state and the action are set. A side that the element does not have
    // keeps its default values.
    if (entry.has_left())
        entry.left = {"/l/dir/naïve <b>.txt", 1'700'000'000, 1025};
    if (entry.has_right())
        entry.right = {"/r/dir/naïve <b>.txt", 1'600'000'000, 3 * 1024 * 1024};
    return entry;
}

QString date(std::int64_t seconds) {
    return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(seconds), QLocale::ShortFormat);
}

}  // namespace

// Qt Test calls the data slot first and then the test slot once for each table row. All rows share
// one tree, which is cleared before each new item.
class compare_list_item_test : public QObject {
    Q_OBJECT

    QTreeWidget tree;

  private slots:
    // Columns 0 to 2 are the left name, time and size, column 3 is the image, and columns 4 to 6
    // repeat the first three for the right side.
    void initTestCase() { tree.setColumnCount(7); }

    // The column names must match the QFETCH names in the test slot below. Rows with action 0 give
    // the image of the state alone.
    void the_image_and_the_cells_data() {
        QTest::addColumn<bool>("is_folder");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("image");
        const auto row = [](const char* name, bool is_folder, int state, int action, int image) {
            QTest::newRow(name) << is_folder << state << action << image;
        };
        const int created = element::created, removed = element::removed, ltr = element::copy_left_to_right,
                  rtl = element::copy_right_to_left;
        row("folder left created", true, 2, created | ltr, 2);
        row("folder left removed", true, 4, removed | element::remove_left, 3);
        row("folder left", true, 2, 0, 1);
        row("folder orphan left", true, 4, 0, 1);
        row("folder right created", true, 3, created | rtl, 6);
        row("folder right removed", true, 5, removed | element::remove_right, 5);
        row("folder right", true, 3, 0, 4);
        row("folder orphan right", true, 5, 0, 4);
        // Folders in states 1 and 0 share image 7, while a file in state 0 has no image at all.
        row("folders", true, 1, 0, 7);
        row("folders pending", true, 0, 0, 7);
        row("equal files", false, 1, 0, 8);
        // This action is a plain number, as in two further rows, so it does not move with the
        // values of the constants.
        row("single left copied", false, 2, 0x10001, 16);
        row("single left deleted", false, 2, removed | element::remove_left, 17);
        row("single left", false, 2, 0, 15);
        row("single right copied", false, 3, created | rtl, 20);
        row("single right deleted", false, 3, 0x40008, 19);
        row("single right", false, 3, 0, 18);
        row("orphan left copied", false, 4, created | ltr, 22);
        row("orphan left deleted", false, 4, removed | element::remove_left, 23);
        row("orphan left", false, 4, 0, 21);
        row("orphan right copied", false, 5, created | rtl, 26);
        row("orphan right deleted", false, 5, removed | element::remove_right, 25);
        row("orphan right", false, 5, 0, 24);
        row("newer left copied right", false, 6, 0x20009, 10);
        row("newer left copied left", false, 6, element::replaced | rtl, 11);
        row("newer left", false, 6, 0, 9);
        row("newer right copied right", false, 7, element::replaced | ltr, 13);
        row("newer right copied left", false, 7, element::replaced | rtl, 14);
        row("newer right", false, 7, 0, 12);
        row("conflict copied right", false, 8, element::replaced | ltr, 28);
        row("conflict copied left", false, 8, element::replaced | rtl, 29);
        row("conflict", false, 8, 0, 27);
        row("pending", false, 0, 0, none);
        // The action alone gives no image: a copy to the right in a state above 8 still leaves
        // column 3 without one.
        row("state above 8", false, 9, ltr, none);
    }

    void the_image_and_the_cells() {
        QFETCH(bool, is_folder);
        QFETCH(int, state);
        QFETCH(int, action);
        QFETCH(int, image);
        const element entry = make(is_folder, state, action);
        tree.clear();
        // The item puts itself into the tree, which then owns it; the next clear() deletes it.
        auto* row = new bv::gui::compare_list_item(&tree, entry);
        QCOMPARE(tree.topLevelItemCount(), 1);
        QCOMPARE(tree.topLevelItem(0), row);

        QCOMPARE(bv::gui::compare_image(entry), image);
        // Equal cache keys mean that the row shows the cache's own icon and not merely one that
        // looks the same.
        if (image == none)
            QVERIFY(row->icon(3).isNull());
        else
            QCOMPARE(row->icon(3).cacheKey(), bv::gui::image_cache.icon(image).cacheKey());
        QCOMPARE(row->text(3), QString());

        const QString name = QString::fromUtf8("dir/naïve <b>.txt");
        // States 3 and 5 lack the left side, 2 and 4 the right one. Every other state, 0 and 9
        // included, names both.
        const bool left = state != 3 && state != 5, right = state != 2 && state != 4;
        const auto expect_side = [&](bool shown, int column, const element::side& side) {
            QCOMPARE(row->text(column), shown ? name : QString());
            // The name looks like markup, which the tip must not read as such.
            QCOMPARE(bv::testing::tip_as_shown(row->toolTip(column)), shown ? name : QString());
            // A folder shows its name only; its time and size cells stay empty even though make()
            // has filled the side.
            const bool file = shown && !is_folder;
            QCOMPARE(row->text(column + 1), file ? date(side.time) : QString());
            QCOMPARE(row->text(column + 2),
                     file ? QString::fromStdString(bv::core::format_size(side.size)) : QString());
        };
        expect_side(left, 0, entry.left);
        expect_side(right, 4, entry.right);
    }

    void a_date_after_2038_stays_itself() {
        element entry = make(false, 6, 0);
        // This is second 2,222,164,800, beyond the 2,147,483,647 that a signed 32-bit time can
        // hold.
        entry.left.time = QDateTime(QDate(2040, 6, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
        tree.clear();
        auto* row = new bv::gui::compare_list_item(&tree, entry);
        QCOMPARE(row->text(1), QLocale::system().toString(QDateTime(QDate(2040, 6, 1), QTime(12, 0), Qt::UTC),
                                                          QLocale::ShortFormat));
        // make() gives the left side 1025 bytes, and 1025 / 1024 rounds to 1.00.
        QCOMPARE(row->text(2), QStringLiteral("1.00 KB"));
    }
};

// The macro makes the QApplication before the test object, which the tree widget held as a member
// needs.
QTEST_MAIN(compare_list_item_test)
#include "compare_list_item_test.moc"
