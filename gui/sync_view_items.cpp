/*
 * Builds the rows for executed elements, failed elements and faults of the run. Each constructor
 * attaches its row to the tree and fills the columns from the report at once, so the row keeps no
 * link to it. Action names and failure texts come from tables that are indexed by the report's
 * action.
 */
#include "gui/sync_view_items.hpp"

#include <QCoreApplication>
#include <QStringList>

#include <iterator>

#include "gui/path_cell.hpp"
#include "gui/text.hpp"
#include "sync/filesystem/error_text.hpp"

namespace bv::gui {

using progress_info = sync::module::progress_info;

namespace {

// The macro only marks the texts for translation; the lookup happens in action_text. The order
// must follow the actions from created to removed.
const char* const actions[] = {QT_TRANSLATE_NOOP("bv::gui::sync_activity_view_item", "Created"),
                               QT_TRANSLATE_NOOP("bv::gui::sync_activity_view_item", "Replaced"),
                               QT_TRANSLATE_NOOP("bv::gui::sync_activity_view_item", "Removed")};

// The index is not checked: only 0 to 2 are valid.
QString action_text(int index) {
    return QCoreApplication::translate("bv::gui::sync_activity_view_item", actions[index]);
}

}  // namespace

sync_activity_view_item::sync_activity_view_item(QTreeWidget* tree, const progress_info& info)
    : QTreeWidgetItem(tree) {
    show_path(*this, 0, to_qstring(info.location));
    // The range test protects the table access. The subtraction takes created as 1, so removed, as
    // 3, reads index 2, the last entry.
    if (info.action >= progress_info::created && info.action <= progress_info::removed)
        setText(1, action_text(info.action - 1));
    setText(2, to_qstring(info.path));
}

// Reads the same table as the rows do, so an added action text appears here without further
// change.
QStringList sync_activity_view_item::action_texts() {
    QStringList texts;
    for (int i = 0; i < static_cast<int>(std::size(actions)); ++i)
        texts << action_text(i);
    return texts;
}

sync_error_view_item::sync_error_view_item(QTreeWidget* tree, const progress_info& info)
    : QTreeWidgetItem(tree) {
    // Same order as the action table above. Each text ends in a colon and a space because the
    // system's message is appended directly.
    static const char* const failures[] = {
        QT_TRANSLATE_NOOP("bv::gui::sync_error_view_item", "Failed to create: "),
        QT_TRANSLATE_NOOP("bv::gui::sync_error_view_item", "Failed to replace: "),
        QT_TRANSLATE_NOOP("bv::gui::sync_error_view_item", "Failed to remove: ")};
    setText(0, to_qstring(info.path));
    // A failed replacement, action 2, reads index 1 and gives "Failed to replace: " and the error
    // text. Outside the range the second column stays empty, but the row is still added.
    if (info.action >= progress_info::created && info.action <= progress_info::removed)
        setText(1, QCoreApplication::translate("bv::gui::sync_error_view_item", failures[info.action - 1]) +
                       to_qstring(sync::filesystem::error_text(
                           static_cast<sync::filesystem::error_code>(info.error))));
}

sync_fault_view_item::sync_fault_view_item(QTreeWidget* tree, const sync::module::fault_report& report)
    : QTreeWidgetItem(tree) {
    setText(0, to_qstring(report.object));
    setText(1, to_qstring(report.text));
    // A fault's text can be longer than any column (an emptied side's says which files to remove):
    // its whole text, wrapped, as the tooltip of the row.
    const QString whole =
        QStringLiteral("<p>") + to_qstring(report.text).toHtmlEscaped() + QStringLiteral("</p>");
    // Paragraph tags make the toolkit treat the tip as rich text, which it wraps; escaping keeps
    // characters such as an ampersand in the fault's text from being read as markup. Tips belong
    // to single columns, so both are set.
    setToolTip(0, whole);
    setToolTip(1, whole);
}

}  // namespace bv::gui
