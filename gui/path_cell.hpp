// Paths in a list whose columns may be narrower than them: the list cuts a long path in its middle,
// so that entries under one long folder still show their own ends, and the cell that shows a path
// holds the whole of it as its tip. GUI thread only.
#pragma once

#include <QString>

class QAbstractItemView;
class QTreeWidgetItem;

namespace bv::gui {

void elide_paths_in_middle(QAbstractItemView& list);

// The path as the cell's text and, read as plain text, as its tip.
void show_path(QTreeWidgetItem& row, int column, const QString& path);

}  // namespace bv::gui
