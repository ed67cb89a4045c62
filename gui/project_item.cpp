/*
 * Fills a project's row with its three columns and remembers its position; the real-time image in
 * the first column can be changed later without rebuilding the row.
 */
#include "gui/project_item.hpp"

#include <QString>

#include "gui/image_cache.hpp"

namespace bv::gui {

project_item::project_item(int position, QTreeWidget* list, bool realtime, const QString& name,
                           const QString& last_sync, const QString& third)
    : QTreeWidgetItem(list, QStringList{name, last_sync, third}), position_(position) {
    show_realtime(realtime);
}

void project_item::show_realtime(bool realtime) {
    setIcon(0, image_cache.icon(realtime ? 33 : 34));
}

}  // namespace bv::gui
