/*
 * Runs the project file of the command line in a quicksync window, in two stages. The first makes
 * sure that a window can be shown before any application object is made; the second needs that
 * application, loads the project, hands it to the window and stays in the event loop until the
 * last window closes. A missing display answers 1, an unreadable file -1, and otherwise the window
 * supplies the status.
 */
#include <QApplication>
#include <QTranslator>

#include "core/application.hpp"
#include "core/log_channel.hpp"
#include "gui/application.hpp"
#include "gui/dialogs/quicksync.hpp"
#include "gui/modal.hpp"
#include "gui/run.hpp"
#include "gui/text.hpp"
#include "sync/data_store.hpp"
#include "sync/project.hpp"

namespace bv::gui {

namespace {

// Free functions have no tr of their own, so the context is spelled out here and must match the
// one in the translation file.
QString run_text(const char* text) {
    return QCoreApplication::translate("bv::gui::run_quicksync", text);
}

}  // namespace

int run_quicksync(int argc, char** argv) {
    std::optional<platform::display_check> display;
    if (const std::string missing = display_missing(display); !missing.empty()) {
        const std::string file = core::application::project_file();
        quicksync::dialog::project_record project;
        // Only read, for its name; a file that does not read names itself.
        bool named = false;
        try {
            // The order matters: the file is loaded only if it opens, and the name counts only if
            // the whole record was read. A record cut short may already hold a name, yet the
            // message then shows the file's path.
            named = core::application::opens_for_reading(file) &&
                    sync::project::load_file(file, project).whole() && !project.name.empty();
        } catch (...) {
        }
        core::err << "Quicksync of '" + (named ? project.name : file) + "' failed: " + missing + "\n";
        return 1;
    }
    return run_with_application(argc, argv, [&display](QApplication& application) {
        display.reset();
        return run_quicksync(application);
    });
}

int run_quicksync(QApplication& application, const std::function<void()>& loop_ended) {
    const std::string file = core::application::project_file();
    // Checked before the window is built, so that a wrong path shows this box alone.
    if (!core::application::opens_for_reading(file)) {
        modal::message(
            nullptr, modal::icon::critical, run_text("Zarnwell - Invalid arguments."),
            run_text("The project file specified in the command line cannot be opened.\n") +
                run_text("This error occured while trying to load the following project file:\n\n") +
                to_qstring(file) + run_text("\n\nPlease check the path and try again."));
        return -1;
    }
    QTranslator translator;
    // Without the file the texts stay as they are.
    static_cast<void>(translator.load(QStringLiteral("tuvik_ar"), QStringLiteral(".")));
    // Installed before the window is built, so that texts translated in its constructor can come
    // from it; declared before the window, it also outlives it.
    application.installTranslator(&translator);

    quicksync::dialog window;
    window.show();
    const core::application::project_store store(core::application::profile());
    quicksync::dialog::project_record project;
    // A record cut short would hold defaults past the break: a Merge project would run as Backup.
    if (const auto read = sync::project::load_file(file, project); read.whole())
        window.set_project(project);
    else
        window.refuse_project(file, read.error);
    // An explicit connection ends the loop even on an application whose own quitting on the last
    // closed window is turned off.
    const auto quit = QObject::connect(&application, &QGuiApplication::lastWindowClosed, &application,
                                       &QCoreApplication::quit);
    application.exec();
    // The application may outlive this call, and a window closed later must not make it quit
    // through this connection.
    QObject::disconnect(quit);
    // The window still exists here, so the callback can look at its final state.
    if (loop_ended)
        loop_ended();
    return window.exit_status();
}

}  // namespace bv::gui
