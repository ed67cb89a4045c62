// The summary of a project that the main window shows for the selected project and the wizard writes
// to the debug channel: its name, last run, folders, sub-folders, real time and sync type, written
// piece by piece to any output with << (a stream or a log channel). Pure; callable from any thread.
#pragma once

#include <QtGlobal>

#include <string>
#include <vector>

#include "core/time.hpp"
#include "sync/project.hpp"

namespace bv::gui {

// The label of a sync type, untranslated (the sync page translates it in the main window's context);
// a Custom project's template name and "." follow it. An unknown type has none.
inline const char* sync_type_text(int sync_type) {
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

// The folders of one side; ">>" marks the one that the next run of a rotated project takes, on the
// side that has many.
template <class Out>
void write_folder_lines(Out& out, const std::vector<std::string>& folders, bool rotated_side, int index,
                        const char* label, const char* marked) {
    for (std::size_t i = 0; i < folders.size(); ++i)
        out << (rotated_side && static_cast<int>(i) == index ? marked : label) << folders[i] << "\n";
}

// Ends after the sync type, with no line feed of its own.
template <class Out>
void write_project_summary(Out& out, const sync::project::object& project) {
    out << "- Project name          : " << project.name << "\n";
    if (project.last_sync != 0)
        out << "- Last sync             : " << core::time_text(project.last_sync) << "\n";
    else
        out << "- Last sync             : Never.\n";
    write_folder_lines(out, project.left_folders,
                       project.folder_mode == sync::project::each_with_first && project.rotation,
                       project.rotation_index, "- Left directory        : ", "- Left directory      >>: ");
    write_folder_lines(out, project.right_folders,
                       project.folder_mode == sync::project::first_with_each && project.rotation,
                       project.rotation_index, "- Right directory       : ", "- Right directory     >>: ");
    out << "- Sub-folders           : " << (project.recursive ? "Enabled" : "Disabled") << "\n";
    out << "- Real-time sync        : " << (project.realtime ? "Enabled" : "N/A") << "\n";
    out << "- Sync type             : " << sync_type_text(project.sync_type);
    if (project.sync_type == sync::project::custom)
        out << project.template_name << ".";
}

}  // namespace bv::gui
