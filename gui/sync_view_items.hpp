// The rows of the sync page's two lists, each built from one executed element's report and appended
// at the end of its tree. GUI thread only.
#pragma once

#include <QStringList>
#include <QTreeWidgetItem>

#include "sync/module.hpp"

class QTreeWidget;

namespace bv::gui {

// Location (also the cell's tip), action ("Created", "Replaced", "Removed"; empty for another
// action), file name.
class sync_activity_view_item : public QTreeWidgetItem {
  public:
    sync_activity_view_item(QTreeWidget* tree, const sync::module::progress_info& info);
    // The texts the action column may show, translated.
    static QStringList action_texts();
};

// File name, and what failed with the system's message; empty for another action.
class sync_error_view_item : public QTreeWidgetItem {
  public:
    sync_error_view_item(QTreeWidget* tree, const sync::module::progress_info& info);
};

// A fault of the run itself: what it concerns, and the engine's text.
class sync_fault_view_item : public QTreeWidgetItem {
  public:
    sync_fault_view_item(QTreeWidget* tree, const sync::module::fault_report& report);
};

}  // namespace bv::gui
