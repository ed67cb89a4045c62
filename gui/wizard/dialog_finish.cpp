// The wizard's Finish: the checks of the pages, the error box, and the renewal of the project's
// scheduled job and launcher around the store; and the two help buttons.
#include <QComboBox>
#include <QListWidget>
#include <QTabWidget>

#include <boost/filesystem.hpp>

#include <exception>
#include <string>

#include "core/application.hpp"
#include "core/exception.hpp"
#include "core/validate.hpp"
#include "gui/guard.hpp"
#include "gui/help.hpp"
#include "gui/modal.hpp"
#include "gui/registration_report.hpp"
#include "gui/text.hpp"
#include "gui/wizard/bad_page.hpp"
#include "gui/wizard/dialog.hpp"
#include "sync/data_store.hpp"
#include "sync/history_files.hpp"
#include "zidaded/registration.hpp"

namespace bv::gui::wizard {

namespace registration = sync::project::registration;

namespace {

// The project file of that name in the running profile's store, empty for a name the store cannot
// take ("." and ".." among them, which the name check lets through).
std::string project_file(const std::string& name) {
    try {
        return core::application::project_store(core::application::profile()).path(name);
    } catch (const core::application::data_bad_object&) {
        return {};
    }
}

bool is_stored_file(const std::string& file) {
    boost::system::error_code ignored;
    return !file.empty() && boost::filesystem::is_regular_file(file, ignored);
}

bool valid_name(const std::string& name) {
    try {
        core::validate::check_name(name);
    } catch (const core::validate::bad_parameter&) {
        return false;
    }
    return !project_file(name).empty();
}

// The first folder of a side as the save stores it.
std::string first_folder(const QListWidget& list) {
    return list.count() > 0 ? from_qstring(list.item(0)->text()) : std::string();
}

}  // namespace

void dialog::show_error(const QString& text, Qt::TextFormat format) {
    modal::box request;
    request.parent = this;
    request.icon = modal::icon::critical;
    request.title = tr("Error");
    request.text = text;
    request.format = format;
    modal::show(request);
}

bool dialog::validate_page(int page) {
    fault_field = nullptr;
    const auto failed = [this](QWidget* field, const QString& text, Qt::TextFormat format = Qt::PlainText) {
        show_error(text, format);
        fault_field = field;
        return false;
    };
    if (page == 1 && templateCustom->isChecked() && templateName->currentIndex() < 0)
        return failed(templateName, tr("Please choose the custom template of your sync task, or another "
                                       "actions template!"));
    if (page != 0)
        return true;
    const std::string name = from_qstring(projectName->text());
    if (projectName->text().trimmed().isEmpty())
        return failed(projectName, tr("Please enter a name for your sync task!"));
    // A file the opener's list does not show (unreadable, or stored meanwhile) would be overwritten.
    if (name != project.name && (project_exists(name) || is_stored_file(project_file(name))))
        return failed(projectName,
                      tr("The project name you entered already exists, please select another one!"));
    if (!valid_name(name))
        return failed(projectName,
                      tr("Invalid Task Name, please choose a different name.<br>Note that the name can only "
                         "have alphanumric charecters, white space, -,+, dots, and underscores!"),
                      Qt::RichText);
    // The pair checked is the pair stored: the single-line fields may still show a folder that Up,
    // Down, Replace or Remove has moved away from the first row.
    const std::string left_folder = first_folder(*leftDirectoryList);
    const std::string right_folder = first_folder(*rightDirectoryList);
    if (left_folder.empty() || right_folder.empty())
        return failed(first_folder_field(left_folder.empty()), tr("You should enter a valid pair of paths!"));
    try {
        if (!core::validate::paths_independent(left_folder, right_folder))
            return failed(first_folder_field(true),
                          tr("Your paths seem to depend on one another, please select independent paths!"));
    } catch (const core::validate::bad_parameter&) {
        return failed(first_folder_field(true),
                      tr("Invalid path, Please make sure you've entered a valid path!"));
    }
    return true;
}

QWidget* dialog::first_folder_field(bool left_side) const {
    // The folder pages: one to one, one left and several right, several left and one right.
    switch (folderSelect->currentIndex()) {
        case 1:
            return left_side ? static_cast<QWidget*>(leftDirectoryMulti) : rightDirectoryList;
        case 2:
            return left_side ? static_cast<QWidget*>(leftDirectoryList) : rightDirectoryMulti;
        default:
            return left_side ? leftDirectory : rightDirectory;
    }
}

void dialog::focus_field(QWidget* field) {
    if (!field)
        return;
    for (QWidget* page = field; page && page->parentWidget(); page = page->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget());
            tabs && tabs->indexOf(page) >= 0)
            tabs->setCurrentWidget(page);
    field->setFocus(Qt::OtherFocusReason);
}

void dialog::finishSlot() {
    guarded(this, [this] {
        try {
            for (int page = 0; page < 4; ++page)
                if (!validate_page(page)) {
                    show_page(page);
                    focus_field(fault_field);
                    throw bad_page();
                }
            renew_registration();
        } catch (const bad_page&) {
        }
    });
}

void dialog::renew_registration() {
    // What is stored after a failed save is the project as loaded: its job and launcher come back.
    sync::project::version_1_1::object loaded = project;
    // A failed step ends the finish with its box; a launcher that cannot be removed only shows the
    // wizard's own box, and the finish goes on.
    if (!report_step(this, registration::remove_schedule(project)))
        return;
    if (const registration::outcome launcher = registration::remove_launcher(project); !launcher) {
        try {
            std::rethrow_exception(launcher.failure);
        } catch (const boost::filesystem::filesystem_error& failure) {
            show_error(QString::fromUtf8(failure.what()));
        }
    }
    save_project();
    sync::project::version_1_1::object& stored = accepted ? project : loaded;
    if (report_schedule(this, registration::create_schedule(stored)))
        report_step(this, registration::create_launcher(stored));
}

void dialog::store_histories(const std::string& old_name, bool moved) {
    if (!moved) {
        if (old_name != project.name)
            sync::remove_histories(project.name, project, false);
        if (!old_name.empty())
            sync::remove_histories(old_name, project, true);
        return;
    }
    try {
        sync::move_histories(old_name, project);
    } catch (const core::run_refused&) {
        try {
            core::application::project_store(core::application::profile()).erase(project.name);
        } catch (const core::exception&) {
            // The box names the history file; the project then stands under both names.
        }
        throw;
    }
}

void dialog::helpSlot() {
    guarded(this, [] { help::show_wizard(); });
}

void dialog::helpTemplatesSlot() {
    guarded(this, [] { help::show_templates(); });
}

}  // namespace bv::gui::wizard
