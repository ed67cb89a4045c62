// The project properties dialog: one project at a glance, its own real-time log, and the three
// registrations with the system (launcher, schedule, real time) to switch on or off. It stores
// nothing by itself: after acceptance the opener lets save_attributes write the boxes into its own
// record. GUI thread only.
#pragma once

#include <QDialog>
#include <QString>

#include "sync/preferences.hpp"
#include "sync/project.hpp"
#include "ui_basic_properties_dialog.h"

namespace bv::gui::properties {

class dialog : public QDialog, public Ui::basic_properties_dialog {
    Q_OBJECT

  public:
    using project_record = sync::project::version_1_1::object;
    using preferences_record = sync::preferences::version_1_1::object;

    // "&Advanced" rejects the dialog and then runs the parent's slot_edit_project.
    dialog(QWidget* parent, const project_record& project, const preferences_record& preferences);
    ~dialog() override;
    dialog(const dialog&) = delete;
    dialog& operator=(const dialog&) = delete;

    // Takes the record as the dialog's copy again and fills the Information tab.
    void project_to_widgets(const project_record& project);
    // Copies the three boxes into the caller's record, lets it take the run that another process
    // stored in its file since the record was read or written, and stores the whole record under its
    // name; a store failure shows the save-error box and returns normally, the record keeping the new
    // flags.
    void save_attributes(project_record& project);
    void show_error(const QString& text);

  public slots:
    void load_log_slot();

  private:
    // The copy's proxy pointer is never used: only the opener's record owns the proxy.
    project_record project_;
    // Only its log folder is read.
    preferences_record preferences_;
};

}  // namespace bv::gui::properties
