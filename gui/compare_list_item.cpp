/*
 * Builds one row of the compare list from a sync::element. The constructor fills the cells of
 * whichever sides the element has through show_side, then asks compare_image for the picture
 * between them. compare_image goes by the state first and then, through chosen, by the flags of
 * the planned action. It reads nothing but the element, so it needs no row or tree.
 */
#include "gui/compare_list_item.hpp"

#include <QDateTime>
#include <QLocale>

#include "core/text.hpp"
#include "gui/image_cache.hpp"
#include "gui/path_cell.hpp"
#include "gui/text.hpp"

namespace bv::gui {

namespace {

using sync::element;

// One row of the choice: the first flag's image, else the second flag's, else the plain one.
int chosen(int action, int first_flag, int first, int second_flag, int second, int neither) {
    // The flags are tested as bits, so with both set the first one wins.
    if (action & first_flag)
        return first;
    if (action & second_flag)
        return second;
    return neither;
}

void show_side(QTreeWidgetItem& row, int first_column, const QString& name, bool is_folder,
               const element::side& side) {
    show_path(row, first_column, name);
    // A folder's row stops at the name: its time and size cells stay empty.
    if (is_folder)
        return;
    row.setText(first_column + 1,
                QLocale::system().toString(QDateTime::fromSecsSinceEpoch(side.time), QLocale::ShortFormat));
    row.setText(first_column + 2, to_qstring(core::format_size(side.size)));
}

}  // namespace

int compare_image(const element& entry) {
    const int action = entry.action;
    if (entry.is_folder) {
        switch (entry.state) {
            case element::single_left:
            case element::orphan_left:
                return chosen(action, element::created, 2, element::removed, 3, 1);
            case element::single_right:
            case element::orphan_right:
                // The right side's ids run the other way round: created and removed are 2 and 3 on
                // the left but 6 and 5 here, so no fixed offset leads from one side to the other.
                return chosen(action, element::created, 6, element::removed, 5, 4);
            default:
                return 7;
        }
    }
    constexpr int ltr = element::copy_left_to_right, rtl = element::copy_right_to_left;
    switch (entry.state) {
        case element::equal:
            return 8;
        case element::single_left:
            return chosen(action, element::created, 16, element::removed, 17, 15);
        case element::single_right:
            return chosen(action, element::created, 20, element::removed, 19, 18);
        case element::orphan_left:
            return chosen(action, element::created, 22, element::removed, 23, 21);
        case element::orphan_right:
            return chosen(action, element::created, 26, element::removed, 25, 24);
        case element::newer_left:
            // For a file newer on the left, a planned copy to the right gives 10, one to the left
            // 11, and neither 9.
            return chosen(action, ltr, 10, rtl, 11, 9);
        case element::newer_right:
            return chosen(action, ltr, 13, rtl, 14, 12);
        case element::conflict:
            return chosen(action, ltr, 28, rtl, 29, 27);
        default:
            return 0;
    }
}

compare_list_item::compare_list_item(QTreeWidget* tree, const element& entry) : QTreeWidgetItem(tree) {
    const QString name = to_qstring(entry.relative_path);
    if (entry.has_left())
        show_side(*this, 0, name, entry.is_folder, entry.left);
    if (entry.has_right())
        show_side(*this, 4, name, entry.is_folder, entry.right);
    // An id of 0 sets no icon, so a file state without a case of its own leaves the cell empty.
    if (const int image = compare_image(entry))
        setIcon(3, image_cache.icon(image));
}

}  // namespace bv::gui
