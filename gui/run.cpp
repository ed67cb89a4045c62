#include "gui/run.hpp"

#include <QApplication>

#include "core/application.hpp"
#include "core/log_channel.hpp"
#include "core/system.hpp"
#include "gui/application.hpp"
#include "gui/main_dialog.hpp"
#include "gui/modal.hpp"

namespace bv::gui {

int run(int argc, char** argv) {
    const std::string project = core::application::project_file();
    return project.empty() ? run_main_dialog(argc, argv) : run_quicksync(argc, argv);
}

std::string display_missing(std::optional<platform::display_check>& check) {
    return QCoreApplication::instance() ? std::string() : check.emplace().unavailable();
}

int run_main_dialog(int argc, char** argv) {
    std::optional<platform::display_check> display;
    if (const std::string missing = display_missing(display); !missing.empty()) {
        core::err << "Zarnwell cannot open its window: " + missing + "\n";
        return -1;
    }
    return run_with_application(argc, argv, [&display](QApplication& application) {
        display.reset();
        // A parentless dialog closed while the window sits in the tray must not end the run.
        application.setQuitOnLastWindowClosed(false);
        // Held for the window's whole life: the window goes first, then the lock, then the application.
        const core::named_mutex instance("Global\\bv_zarn");
        if (instance.already_exists()) {
            modal::message(nullptr, modal::icon::information, QStringLiteral("Zarnwell"),
                           main_dialog::tr("Another instance of Zarnwell is already running!"));
            return -1;
        }
        main_dialog window;
        return application.exec();
    });
}

}  // namespace bv::gui
