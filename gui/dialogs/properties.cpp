/*
 * Shows one project's settings and its log, with three attributes that can be changed.
 * project_to_widgets keeps a copy of the project and fills the widgets from it; load_log_slot uses
 * that copy's name to find the log. The buttons only close the dialog: the attributes reach a
 * record and the disk when save_attributes is called.
 */
#include "gui/dialogs/properties.hpp"

#include "core/application.hpp"
#include "core/time.hpp"
#include "gui/dialogs/log.hpp"
#include "gui/guard.hpp"
#include "gui/modal.hpp"
#include "gui/store_project.hpp"
#include "gui/text.hpp"
#include "sync/run_log.hpp"

namespace bv::gui::properties {

namespace {

// Each folder ends with a line feed, the last one too: "/a" and "/b" give "/a\n/b\n", and no
// folders give an empty text.
QString folder_lines(const std::vector<std::string>& folders) {
    QString lines;
    for (const std::string& folder : folders)
        lines += to_qstring(folder) + '\n';
    return lines;
}

}  // namespace

dialog::dialog(QWidget* parent, const project_record& project, const preferences_record& preferences)
    : QDialog(parent), project_(project), preferences_(preferences) {
    setupUi(this);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Slots run in the order they were connected, so the dialog is already rejected when the
    // parent's slot_edit_project starts.
    connect(advancedButton, &QPushButton::clicked, this, &QDialog::reject);
    // By name, as the opener's own slot: the dialog knows its parent only as a widget.
    if (parent)
        connect(advancedButton, SIGNAL(clicked()), parent, SLOT(slot_edit_project()));
    connect(logRefreshButton, &QPushButton::clicked, this, &dialog::load_log_slot);
    project_to_widgets(project);
    load_log_slot();
}

dialog::~dialog() = default;

void dialog::project_to_widgets(const project_record& project) {
    // The copy is replaced first, since the lines below read from it. The log view is not reloaded
    // here; that takes a call of load_log_slot.
    project_ = project;
    projectName->setText(to_qstring(project_.name));
    // The type code itself is the index, so the order here must follow the constants from backup
    // to mirror, with backup as 0. QT_TR_NOOP only marks the texts for translation; tr looks them
    // up when one is shown.
    static const char* const built_in_types[] = {QT_TR_NOOP("Backup."), QT_TR_NOOP("Collect."),
                                                 QT_TR_NOOP("Distribute."), QT_TR_NOOP("Merge."),
                                                 QT_TR_NOOP("Mirror.")};
    const int type = project_.sync_type;
    if (type >= sync::project::backup && type <= sync::project::mirror)
        projectType->setText(tr(built_in_types[type]));
    else if (type == sync::project::custom)
        projectType->setText(tr("Custom : ") + to_qstring(project_.template_name) + ".");
    else
        projectType->clear();
    lastSync->setText(to_qstring(core::time_text(project_.last_sync)));
    leftDirectoryList->setText(folder_lines(project_.left_folders));
    rightDirectoryList->setText(folder_lines(project_.right_folders));
    shortcut->setChecked(project_.shortcut);
    schedule->setChecked(project_.schedule);
    realtime->setChecked(project_.realtime);
}

void dialog::load_log_slot() {
    guarded(this, [this] {
        log::show_file(*log, sync::project_zidaded_log_path(preferences_.log_folder, project_.name,
                                                            core::application::profile()));
    });
}

void dialog::save_attributes(project_record& project) {
    // The boxes are written to the caller's record, not to the dialog's own copy.
    project.shortcut = shortcut->isChecked();
    project.realtime = realtime->isChecked();
    project.schedule = schedule->isChecked();
    // A record without read_whole set skips this step and is stored as it stands.
    if (project.read_whole)
        take_stored_run(project, project.name, window_save::settings);
    store_project(
        this, project,
        {tr("Error"),
         tr("There was an error saving the project! Please make sure you have sufficient disk space.")});
}

void dialog::show_error(const QString& text) {
    modal::message(this, modal::icon::critical, tr("Error"), text);
}

}  // namespace bv::gui::properties
