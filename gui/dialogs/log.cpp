#include "gui/dialogs/log.hpp"

#include <fstream>

#include "core/application.hpp"
#include "gui/guard.hpp"
#include "gui/text.hpp"
#include "sync/run_log.hpp"

namespace bv::gui::log {

void show_file(QTextEdit& view, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        view.clear();
        return;
    }
    std::string text;
    std::string line;
    while (std::getline(in, line)) {
        // A log written as CR LF reads as the one written as LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        text += line;
        text += '\n';
    }
    view.setPlainText(to_qstring(text));
}

dialog::dialog(QWidget* parent, const preferences_record& preferences)
    : QDialog(parent), preferences_(preferences) {
    setupUi(this);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(logRefreshButton, &QPushButton::clicked, this, &dialog::load_log_slot);
    load_log_slot();
    // The main window may sit in the tray while the viewer is its only window.
    setAttribute(Qt::WA_QuitOnClose, false);
}

dialog::~dialog() = default;

void dialog::load_log_slot() {
    guarded(this, [this] {
        show_file(*log,
                  sync::profile_zidaded_log_path(preferences_.log_folder, core::application::profile()));
    });
}

}  // namespace bv::gui::log
