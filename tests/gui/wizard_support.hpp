// Support of the wizard's Finish tests: finishing a wizard by its button, the project that the finish
// stored, a stored template, and the running profile's projects, jobs and desktop launchers emptied
// between tests.
// GUI thread only.
#pragma once

#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <string>

#include "core/application.hpp"
#include "core/scheduled_task.hpp"
#include "core/shortcut.hpp"
#include "gui/wizard/dialog.hpp"
#include "sync/data_store.hpp"
#include "sync/project.hpp"
#include "sync/template.hpp"

namespace bv::testing {

inline void press_finish(gui::wizard::dialog& wizard) {
    wizard.show();
    QTest::mouseClick(wizard.finishButton, Qt::LeftButton);
}

inline std::filesystem::path project_folder() {
    return core::application::project_store(core::application::profile()).folder();
}

inline std::filesystem::path project_file(const std::string& name) {
    return core::application::project_store(core::application::profile()).path(name);
}

// The stored project of that name; the default record when there is none.
inline sync::project::object stored_project(const std::string& name) {
    sync::project::object record;
    core::application::project_store(core::application::profile()).load(name, record);
    return record;
}

// The name of the job and the launcher of a project of the default profile.
inline std::string registration_name(const std::string& project) {
    return "Zarn - " + project;
}

// Whether any unit file or at-log-on entry of the project's job is left.
inline bool has_job(const std::string& project) {
    return core::task_exists(registration_name(project));
}

inline bool has_launcher(const std::string& project, const std::string& folder = {}) {
    return core::shortcut_exists(registration_name(project), folder);
}

inline void empty_folder(const std::filesystem::path& folder) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

// A template of that name, every rule 0, in the running profile's store.
inline void store_template(const std::string& name) {
    sync::template_::object record;
    record.name = name;
    core::application::template_store(core::application::profile()).save(name, record);
}

// Every stored project, job unit and launcher of the desktop gone.
inline void clear_projects_and_registrations() {
    empty_folder(project_folder());
    empty_folder(core::task_unit_folder());
    empty_folder(std::filesystem::path(core::shortcut_path("x", {})).parent_path());
}

}  // namespace bv::testing
