// One row of the compare view: an element's two sides in columns 0-2 and 4-6 (each name cell with the
// whole path as its tip) and, in column 3, the image of its state and planned action. Made on the GUI
// thread, appended at the end of its tree.
#pragma once

#include <QTreeWidgetItem>

#include "sync/element.hpp"

class QTreeWidget;

namespace bv::gui {

// The image id that shows the element's state and action, 0 for none.
int compare_image(const sync::element& element);

class compare_list_item : public QTreeWidgetItem {
  public:
    compare_list_item(QTreeWidget* tree, const sync::element& element);
};

}  // namespace bv::gui
