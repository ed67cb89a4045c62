#include "gui/sync_view_items.hpp"

#include <QCoreApplication>

#include "gui/text.hpp"
#include "sync/filesystem/error_text.hpp"

namespace bv::gui {

using progress_info = sync::module::progress_info;

sync_activity_view_item::sync_activity_view_item(QTreeWidget* tree, const progress_info& info)
    : QTreeWidgetItem(tree) {
    static const char* const actions[] = {QT_TRANSLATE_NOOP("bv::gui::sync_activity_view_item", "Created"),
                                          QT_TRANSLATE_NOOP("bv::gui::sync_activity_view_item", "Replaced"),
                                          QT_TRANSLATE_NOOP("bv::gui::sync_activity_view_item", "Removed")};
    setText(0, to_qstring(info.location));
    if (info.action >= progress_info::created && info.action <= progress_info::removed)
        setText(1, QCoreApplication::translate("bv::gui::sync_activity_view_item", actions[info.action - 1]));
    setText(2, to_qstring(info.path));
}

sync_error_view_item::sync_error_view_item(QTreeWidget* tree, const progress_info& info)
    : QTreeWidgetItem(tree) {
    static const char* const failures[] = {
        QT_TRANSLATE_NOOP("bv::gui::sync_error_view_item", "Failed to create: "),
        QT_TRANSLATE_NOOP("bv::gui::sync_error_view_item", "Failed to replace: "),
        QT_TRANSLATE_NOOP("bv::gui::sync_error_view_item", "Failed to remove: ")};
    setText(0, to_qstring(info.path));
    if (info.action >= progress_info::created && info.action <= progress_info::removed)
        setText(1, QCoreApplication::translate("bv::gui::sync_error_view_item", failures[info.action - 1]) +
                       to_qstring(sync::filesystem::error_text(
                           static_cast<sync::filesystem::error_code>(info.error))));
}

sync_fault_view_item::sync_fault_view_item(QTreeWidget* tree, const sync::module::fault_report& report)
    : QTreeWidgetItem(tree) {
    setText(0, to_qstring(report.object));
    setText(1, to_qstring(report.text));
}

}  // namespace bv::gui
