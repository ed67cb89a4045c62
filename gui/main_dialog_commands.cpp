// The project commands: new, edit, copy, delete and properties, each keeping the window's records, the
// project list, the store and the project's registrations with the system in step; and the
// activities log viewer.
#include <QDialog>

#include <string>

#include "core/application.hpp"
#include "gui/dialogs/log.hpp"
#include "gui/dialogs/properties.hpp"
#include "gui/guard.hpp"
#include "gui/main_dialog.hpp"
#include "gui/modal.hpp"
#include "gui/project_item.hpp"
#include "gui/registration_report.hpp"
#include "gui/store_project.hpp"
#include "gui/text.hpp"
#include "gui/wizard/dialog.hpp"
#include "sync/data_store.hpp"
#include "sync/history_files.hpp"
#include "zidaded/registration.hpp"

namespace bv::gui {

namespace registration = sync::project::registration;

void main_dialog::slot_new_project() {
    guarded(this, [this] {
        wizard::dialog wizard(this);
        wizard.project_exists.connect([this](const std::string& name) { return project_name_used(name); });
        modal::exec(wizard);
        if (wizard.accepted) {
            projects.push_back(wizard.project);
            add_project_item(static_cast<int>(projects.size() - 1), projects.back());
            report_step(this, registration::create_proxy(projects.back(), preferences));
        }
    });
    slot_project_list_selection_changed();
}

bool main_dialog::current_read_whole(const char* refusal) {
    const project_record& project = current();
    if (project.read_whole)
        return true;
    modal::message(this, modal::icon::critical, tr("Error"),
                   tr(refusal).arg(to_qstring(project.name), to_qstring(project.read_error)));
    return false;
}

bool main_dialog::current_changeable() {
    return current_read_whole(
        QT_TR_NOOP("The project '%1' did not read whole from its file (%2). Its settings past the damage "
                   "are not known, so it is neither edited, copied nor changed. Delete it and create it "
                   "again."));
}

void main_dialog::slot_edit_project() {
    guarded(this, [this] {
        if (!take_selected_project() || !current_changeable())
            return;
        wizard::dialog wizard(this);
        wizard.load_project(current());
        wizard.project_exists.connect([this](const std::string& name) { return project_name_used(name); });
        modal::exec(wizard);
        if (wizard.accepted) {
            project_record& project = current();
            instant::proxy* const own = project.proxy;
            project = wizard.project;
            project.proxy = own;
            current_item->setText(0, to_qstring(project.name));
            current_item->show_realtime(project.realtime);
            // The wizard's save may have taken a later run from the file.
            show_last_sync(*current_item, project);
            report_step(this, registration::create_proxy(project, preferences));
        }
    });
    slot_project_list_selection_changed();
}

void main_dialog::slot_copy_project() {
    guarded(this, [this] {
        if (!take_selected_project() || !current_changeable())
            return;
        project_record copy = current();
        copy.proxy = nullptr;
        const std::string base = copy.name;
        for (int n = 1; project_name_used(copy.name = base + " " + std::to_string(n)); ++n) {
        }
        if (!store_project(this, copy, {tr("Error"), tr("Unable to save a copy of your project!")}))
            return;
        projects.push_back(copy);
        add_project_item(static_cast<int>(projects.size() - 1), projects.back());
    });
}

void main_dialog::slot_delete_project() {
    guarded(this, [this] {
        if (!take_selected_project())
            return;
        {
            // Loading writes the project's dump to the debug channel; the wizard is never shown.
            wizard::dialog dump(this);
            dump.load_project(current());
        }
        modal::box question;
        question.parent = this;
        question.icon = modal::icon::question;
        question.title = tr("Project Deletion");
        question.text = tr("Are you sure you want to delete '%1' project ?").arg(to_qstring(current().name));
        question.buttons = {{tr("&Yes"), QMessageBox::YesRole}, {tr("&No"), QMessageBox::NoRole}};
        question.default_button = 0;
        question.escape_button = 1;
        if (modal::show(question) != 0)
            return;
        project_record& project = current();
        if (!report_step(this, registration::remove_schedule(project)) ||
            !report_step(this, registration::remove_launcher(project)) ||
            !report_step(this, registration::remove_proxy(project)))
            return;
        // A later project of the same name and folders would read them as its own.
        sync::remove_histories(current().name, current(), false);
        core::application::project_store(core::application::profile()).remove(current().name);
        const std::size_t position = *current_project;
        projects.erase(projects.begin() + static_cast<std::ptrdiff_t>(position));
        fill_project_list();
    });
}

// Each step after acceptance runs even when one before it failed, so that the registrations follow
// the record as it now stands; a failed step shows its own box. A project whose file did not read
// whole is shown, but OK keeps its file and its registrations as they are.
void main_dialog::slot_project_info() {
    guarded(this, [this] {
        if (!take_selected_project())
            return;
        properties::dialog box(this, current(), preferences);
        if (modal::exec(box) != QDialog::Accepted || !current_changeable())
            return;
        project_record& project = current();
        project_item* row = current_item;
        report_step(this, registration::remove_proxy(project));
        report_step(this, registration::remove_schedule(project));
        report_step(this, registration::remove_launcher(project));
        guarded(this, [&] { box.save_attributes(project); });
        row->show_realtime(project.realtime);
        // The save may have taken a later run from the file.
        show_last_sync(*row, project);
        report_step(this, registration::create_proxy(project, preferences));
        report_schedule(this, registration::create_schedule(project));
        report_step(this, registration::create_launcher(project));
    });
    slot_project_list_selection_changed();
}

void main_dialog::slot_zidaded_log() {
    guarded(this, [this] {
        log::dialog viewer(this, preferences);
        modal::exec(viewer);
    });
}

}  // namespace bv::gui
