/*
 * Fills the cells of a project's row and orders rows by the real time of the last run instead of
 * its text. show_last_sync stores the time behind the cell, and operator< reads it back from both
 * rows.
 */
#include "gui/project_item.hpp"

#include <QApplication>
#include <QString>
#include <QStyle>
#include <QTreeWidget>

#include "gui/image_cache.hpp"

namespace bv::gui {

namespace {

constexpr int last_sync_column = 1;
constexpr int time_role = Qt::UserRole;

}  // namespace

project_item::project_item(int position, QTreeWidget* list, bool realtime, const QString& name,
                           const QString& last_sync, const QString& third)
    : QTreeWidgetItem(list, QStringList{name, last_sync, third}), position_(position) {
    show_realtime(realtime);
}

void project_item::show_realtime(bool realtime) {
    setIcon(0, image_cache.icon(realtime ? 33 : 34));
}

void project_item::show_last_sync(std::int64_t time, const QString& text) {
    setData(last_sync_column, time_role, QVariant::fromValue<qlonglong>(time));
    setText(last_sync_column, text);
}

void project_item::show_damaged(const QString& reason) {
    // Beside the last sync, since the first column's icon already shows the real-time state.
    setIcon(last_sync_column, QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning));
    setToolTip(0, reason);
    setToolTip(last_sync_column, reason);
}

bool project_item::operator<(const QTreeWidgetItem& other) const {
    const QTreeWidget* list = treeWidget();
    const QVariant mine = data(last_sync_column, time_role);
    const QVariant theirs = other.data(last_sync_column, time_role);
    // A row that show_last_sync has not yet filled has no time, so it is compared by text.
    if (list && list->sortColumn() == last_sync_column && mine.isValid() && theirs.isValid())
        return mine.toLongLong() < theirs.toLongLong();
    return QTreeWidgetItem::operator<(other);
}

}  // namespace bv::gui
