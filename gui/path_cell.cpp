#include "gui/path_cell.hpp"

#include <QAbstractItemView>
#include <QTextDocument>
#include <QTreeWidgetItem>

namespace bv::gui {

void elide_paths_in_middle(QAbstractItemView& list) {
    list.setTextElideMode(Qt::ElideMiddle);
}

void show_path(QTreeWidgetItem& row, int column, const QString& path) {
    row.setText(column, path);
    // A tip that looks like markup is shown as markup: "<b>" in a name would vanish and embolden the
    // rest. Such a path goes escaped and unwrapped, as a plain tip shows; any other as it is.
    row.setToolTip(column, Qt::mightBeRichText(path) ? QStringLiteral("<p style='white-space:pre'>") +
                                                           path.toHtmlEscaped() + QStringLiteral("</p>")
                                                     : path);
}

}  // namespace bv::gui
