// One row of the main window's project list: the project's name with the image of its real-time
// state, its last synchronisation, and the position of its record in the window's projects, which
// stays valid while records are only appended. Made and read on the GUI thread.
#pragma once

#include <QTreeWidgetItem>

#include <cstdint>

class QString;
class QTreeWidget;

namespace bv::gui {

class project_item : public QTreeWidgetItem {
  public:
    // The list takes the row; with sorting on, the row takes its place by the sort column.
    project_item(int position, QTreeWidget* list, bool realtime, const QString& name,
                 const QString& last_sync, const QString& third);

    int position() const { return position_; }
    // Image 33 while the project replicates in real time, 34 otherwise.
    void show_realtime(bool realtime);
    // The last-sync cell shows the text and sorts by the time it stands for (0: never).
    void show_last_sync(std::int64_t time, const QString& text);
    // Marks the row of a project whose file did not read whole: a warning image beside its last sync
    // and the reason as the tip of both cells.
    void show_damaged(const QString& reason);

    // By the last-sync time while the list is sorted by that column, else by the text.
    bool operator<(const QTreeWidgetItem& other) const override;

  private:
    int position_;
};

}  // namespace bv::gui
