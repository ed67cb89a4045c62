// The main page's project list, the summary of the selected project, the name test and the real-time
// registration of every project.
#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <sstream>

#include "gui/guard.hpp"
#include "gui/main_dialog.hpp"
#include "gui/project_item.hpp"
#include "gui/project_summary.hpp"
#include "gui/text.hpp"
#include "zidaded/tasks.hpp"

namespace bv::gui {

void main_dialog::add_project_item(int position, const project_record& project) {
    // The position is the record's index in projects, not the row's place on screen, which changes
    // with sorting.
    auto* row = new project_item(position, projectListview, project.realtime, to_qstring(project.name),
                                 QString(), QString());
    show_last_sync(*row, project);
    if (!project.read_whole)
        row->show_damaged(damage_text(project));
}

void main_dialog::show_last_sync(project_item& row, const project_record& project) {
    // Time 0 means no run yet. It is also passed on as the sort key, so such projects come first
    // in ascending order.
    const QString text = project.last_sync != 0
                             ? QLocale::system().toString(QDateTime::fromSecsSinceEpoch(project.last_sync),
                                                          QLocale::ShortFormat)
                             : tr("Never", "This apears in the main page for the last run date/time");
    row.show_last_sync(project.last_sync, text);
}

QString main_dialog::damage_text(const project_record& project) {
    // In lines, since the information does not wrap.
    return tr("The file of this project is damaged:\n"
              "it did not read whole (%1).\n"
              "Its settings past the damage are not known,\n"
              "so the project is neither compared nor synchronized.")
        .arg(to_qstring(project.read_error));
}

void main_dialog::fill_project_list() {
    projectListview->clear();
    // clear() has deleted the rows, so the pointer to the selected one must go with them; the
    // index is dropped too, and nothing is selected until the user picks a row.
    current_item = nullptr;
    current_project.reset();
    for (std::size_t i = 0; i < projects.size(); ++i)
        add_project_item(static_cast<int>(i), projects[i]);
}

bool main_dialog::take_selected_project() {
    auto* item = dynamic_cast<project_item*>(projectListview->currentItem());
    // Qt can keep a current item that is no longer selected; such a row counts as no selection.
    if (item && !item->isSelected())
        item = nullptr;
    // The row and the index are set together: both name the same project, or both are empty.
    current_item = item;
    current_project.reset();
    if (item)
        current_project = static_cast<std::size_t>(item->position());
    return item != nullptr;
}

void main_dialog::slot_project_list_selection_changed() {
    guarded(this, [this] {
        if (!take_selected_project()) {
            projectInfo->clear();
            return;
        }
        // Only the name and the damage are shown, since the other settings would be mere defaults
        // or remains.
        if (!current().read_whole) {
            projectInfo->setPlainText(to_qstring("- Project name          : " + current().name + "\n\n") +
                                      damage_text(current()));
            return;
        }
        std::ostringstream summary;
        project_info_text(summary, current());
        projectInfo->setPlainText(to_qstring(summary.str()));
    });
}

void main_dialog::project_info_text(std::ostream& out, const project_record& project) {
    write_project_summary(out, project);
}

// Compares exactly, case included: "Photos" and "photos" are two names. Damaged projects count as
// well.
bool main_dialog::project_name_used(const std::string& name) const {
    return std::any_of(projects.begin(), projects.end(),
                       [&name](const project_record& project) { return project.name == name; });
}

// Goes over all records without a test of its own; each is given the window's preferences.
// unregister_projects walks the same records to undo it.
void main_dialog::register_projects() {
    for (project_record& project : projects)
        sync::project::tasks(project).create_proxy(preferences);
}

void main_dialog::unregister_projects() {
    for (project_record& project : projects)
        sync::project::tasks(project).delete_proxy();
}

}  // namespace bv::gui
