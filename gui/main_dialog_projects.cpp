// The main page's project list, the summary of the selected project, the name test and the real-time
// registration of every project.
#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <sstream>

#include "core/time.hpp"
#include "gui/guard.hpp"
#include "gui/main_dialog.hpp"
#include "gui/project_item.hpp"
#include "gui/text.hpp"
#include "zidaded/tasks.hpp"

namespace bv::gui {

const char* sync_type_text(int sync_type) {
    switch (sync_type) {
        case sync::project::backup:
            return QT_TRANSLATE_NOOP("bv::gui::main_dialog", "Backup.");
        case sync::project::collect:
            return QT_TRANSLATE_NOOP("bv::gui::main_dialog", "Collect.");
        case sync::project::distribute:
            return QT_TRANSLATE_NOOP("bv::gui::main_dialog", "Distribute.");
        case sync::project::merge:
            return QT_TRANSLATE_NOOP("bv::gui::main_dialog", "Merge.");
        case sync::project::mirror:
            return QT_TRANSLATE_NOOP("bv::gui::main_dialog", "Mirror.");
        case sync::project::custom:
            return "Custom : ";
        default:
            return "";
    }
}

namespace {

// The folders of one side; ">>" marks the one that the next run of a rotated project takes, on the
// side that has many.
void folder_lines(std::ostream& out, const std::vector<std::string>& folders, bool rotated_side, int index,
                  const char* label, const char* marked) {
    for (std::size_t i = 0; i < folders.size(); ++i)
        out << (rotated_side && static_cast<int>(i) == index ? marked : label) << folders[i] << "\n";
}

}  // namespace

void main_dialog::add_project_item(int position, const project_record& project) {
    const QString last_sync =
        project.last_sync != 0 ? QLocale::system().toString(QDateTime::fromSecsSinceEpoch(project.last_sync),
                                                            QLocale::ShortFormat)
                               : tr("Never", "This apears in the main page for the last run date/time");
    new project_item(position, projectListview, project.realtime, to_qstring(project.name), last_sync,
                     QString());
}

void main_dialog::fill_project_list() {
    projectListview->clear();
    current_item = nullptr;
    current_project.reset();
    for (std::size_t i = 0; i < projects.size(); ++i)
        add_project_item(static_cast<int>(i), projects[i]);
}

bool main_dialog::take_selected_project() {
    auto* item = dynamic_cast<project_item*>(projectListview->currentItem());
    if (item && !item->isSelected())
        item = nullptr;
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
        std::ostringstream summary;
        project_info_text(summary, current());
        projectInfo->setPlainText(to_qstring(summary.str()));
    });
}

void main_dialog::project_info_text(std::ostream& out, const project_record& project) {
    out << "- Project name          : " << project.name << "\n";
    if (project.last_sync != 0)
        out << "- Last sync             : " << core::time_text(project.last_sync) << "\n";
    else
        out << "- Last sync             : Never.\n";
    folder_lines(out, project.left_folders,
                 project.folder_mode == sync::project::each_with_first && project.rotation,
                 project.rotation_index, "- Left directory        : ", "- Left directory      >>: ");
    folder_lines(out, project.right_folders,
                 project.folder_mode == sync::project::first_with_each && project.rotation,
                 project.rotation_index, "- Right directory       : ", "- Right directory     >>: ");
    out << "- Sub-folders           : " << (project.recursive ? "Enabled" : "Disabled") << "\n";
    out << "- Real-time sync        : " << (project.realtime ? "Enabled" : "N/A") << "\n";
    out << "- Sync type             : " << sync_type_text(project.sync_type);
    if (project.sync_type == sync::project::custom)
        out << project.template_name << ".";
}

bool main_dialog::project_name_used(const std::string& name) const {
    return std::any_of(projects.begin(), projects.end(),
                       [&name](const project_record& project) { return project.name == name; });
}

void main_dialog::register_projects() {
    for (project_record& project : projects)
        sync::project::tasks(project).create_proxy(preferences);
}

void main_dialog::unregister_projects() {
    for (project_record& project : projects)
        sync::project::tasks(project).delete_proxy();
}

}  // namespace bv::gui
