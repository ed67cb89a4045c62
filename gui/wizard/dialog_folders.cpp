// The wizard's folder lists: each side's list of folders, its two single-line fields that show the
// side's first folder, the three pages of folderSelect, and the folder chooser.
#include <QListWidget>
#include <QStringList>

#include "gui/guard.hpp"
#include "gui/modal.hpp"
#include "gui/wizard/dialog.hpp"

namespace bv::gui::wizard {

namespace {

// Row 0 is overwritten in place, so the further folders keep their rows; an empty list gains its
// first row instead.
void set_first_row(QListWidget& list, const QString& text) {
    if (list.count() == 0)
        list.addItem(text);
    else
        list.item(0)->setText(text);
}

}  // namespace

QStringList dialog::rows(const QListWidget& list) {
    QStringList texts;
    for (int row = 0; row < list.count(); ++row)
        texts << list.item(row)->text();
    return texts;
}

// The last number is the folderSelect page that browse_add opens for this side. The two sides'
// pages, 2 and 1, add up to 3, and swapSlot relies on that.
dialog::side dialog::left() const {
    return {leftDirectory, leftDirectoryMulti, leftDirectoryList, 2};
}

dialog::side dialog::right() const {
    return {rightDirectory, rightDirectoryMulti, rightDirectoryList, 1};
}

QString dialog::choose_directory(const QString& start) {
    // The chooser answers a native path: it is taken as it stands.
    return modal::choose_folder(
        {this, tr("Select a directory"), start,
         QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks | QFileDialog::DontConfirmOverwrite});
}

void dialog::show_first(const side& which, const QString& text) {
    // The field being typed in already holds the text; setting it again would move its cursor.
    for (QLineEdit* field : {which.field, which.multi_field})
        if (field->text() != text)
            field->setText(text);
}

// Typing touches only row 0: with "/a" and "/b" listed, entering "/c" leaves "/c" and "/b".
// Emptying the field drops the whole list, the further folders included.
void dialog::edited(const side& which, const QString& text) {
    show_first(which, text);
    if (text.isEmpty())
        which.list->clear();
    else
        set_first_row(*which.list, text);
}

void dialog::browse(const side& which) {
    const QString chosen = choose_directory(which.field->text());
    // An empty answer means that nothing was chosen, and both the fields and the list stay as they
    // were.
    if (chosen.isEmpty())
        return;
    show_first(which, chosen);
    set_first_row(*which.list, chosen);
}

void dialog::browse_add(const side& which) {
    // A side's first folder is chosen before any further one.
    if (which.field->text().isEmpty())
        return;
    const QString chosen = choose_directory(which.field->text());
    if (chosen.isEmpty())
        return;
    // The page turns only after a folder has been chosen, so a cancelled chooser leaves the user
    // on the page they were on.
    folderSelect->setCurrentIndex(which.add_page);
    which.list->addItem(chosen);
}

void dialog::browse_edit(const side& which) {
    QListWidgetItem* current = which.list->currentItem();
    if (!current)
        return;
    const QString chosen = choose_directory(current->text());
    if (!chosen.isEmpty())
        current->setText(chosen);
}

void dialog::remove(const side& which) {
    const int row = which.list->currentRow();
    if (row < 0)
        return;
    // takeItem hands the item over to the caller, so it has to be deleted here or it would leak.
    delete which.list->takeItem(row);
    const int count = which.list->count();
    // A single remaining folder fits the single-line fields, so they are brought up to date and
    // page 0 is shown again.
    if (count == 1) {
        show_first(which, which.list->item(0)->text());
        folderSelect->setCurrentIndex(0);
    }
    // With three rows, removing row 1 keeps row 1 current, which is now the former row 2. Removing
    // row 2 leaves count at 2, so row 1 becomes current. Removing a sole row gives -1, which means
    // no current row.
    which.list->setCurrentRow(row < count ? row : row - 1);
}

void dialog::move(const side& which, int step) {
    const int row = which.list->currentRow();
    // Row is -1 when nothing is current. A step of 1 would then make other 0, which may well be in
    // range, so row needs its own test below.
    const int other = row + step;
    if (row < 0 || other < 0 || other >= which.list->count())
        return;
    QListWidgetItem* here = which.list->item(row);
    QListWidgetItem* there = which.list->item(other);
    const QString text = here->text();
    here->setText(there->text());
    there->setText(text);
    // The current row follows the moved text, so pressing the button again moves the same folder
    // further.
    which.list->setCurrentRow(other);
}

void dialog::leftDirectoryEditedSlot(const QString& text) {
    guarded(this, [&] { edited(left(), text); });
}

void dialog::leftDirectoryBrowseSlot() {
    guarded(this, [this] { browse(left()); });
}

void dialog::leftDirectoryBrowseAddSlot() {
    guarded(this, [this] { browse_add(left()); });
}

void dialog::leftDirectoryBrowseEditSlot() {
    guarded(this, [this] { browse_edit(left()); });
}

void dialog::leftDirectoryRemoveSlot() {
    guarded(this, [this] { remove(left()); });
}

void dialog::leftDirectoryUpSlot() {
    guarded(this, [this] { move(left(), -1); });
}

void dialog::leftDirectoryDownSlot() {
    guarded(this, [this] { move(left(), 1); });
}

void dialog::rightDirectoryEditedSlot(const QString& text) {
    guarded(this, [&] { edited(right(), text); });
}

void dialog::rightDirectoryBrowseSlot() {
    guarded(this, [this] { browse(right()); });
}

void dialog::rightDirectoryBrowseAddSlot() {
    guarded(this, [this] { browse_add(right()); });
}

void dialog::rightDirectoryBrowseEditSlot() {
    guarded(this, [this] { browse_edit(right()); });
}

void dialog::rightDirectoryRemoveSlot() {
    guarded(this, [this] { remove(right()); });
}

void dialog::rightDirectoryUpSlot() {
    guarded(this, [this] { move(right(), -1); });
}

void dialog::rightDirectoryDownSlot() {
    guarded(this, [this] { move(right(), 1); });
}

void dialog::swapSlot() {
    guarded(this, [this] {
        // Both lists are copied before either is cleared, since each is refilled from the other's
        // former rows.
        const QStringList former_left = rows(*leftDirectoryList);
        const QStringList former_right = rows(*rightDirectoryList);
        leftDirectoryList->clear();
        rightDirectoryList->clear();
        leftDirectoryList->addItems(former_right);
        rightDirectoryList->addItems(former_left);
        // value(0) gives an empty string for an empty list, so a side that receives no folders
        // also gets empty fields.
        show_first(left(), former_right.value(0));
        show_first(right(), former_left.value(0));
        const int page = folderSelect->currentIndex();
        // Page 0 serves both sides and stays. The other two trade places: 3 - 1 is 2 and 3 - 2 is
        // 1.
        if (page != 0)
            folderSelect->setCurrentIndex(3 - page);
    });
}

void dialog::shortcutBrowseSlot() {
    guarded(this, [this] {
        const QString chosen = choose_directory(shortcutPath->text());
        if (!chosen.isEmpty())
            shortcutPath->setText(chosen);
    });
}

}  // namespace bv::gui::wizard
