// The main window's preferences command: the dialog on the window's own record, then the record
// saved as "globals" and start at log-in and the tray made to follow it. Reached also from the tray
// menu while the window is hidden.
#include <QDialog>

#include "core/application.hpp"
#include "core/shortcut.hpp"
#include "gui/dialogs/preferences.hpp"
#include "gui/guard.hpp"
#include "gui/main_dialog.hpp"
#include "gui/modal.hpp"
#include "gui/save_record.hpp"
#include "sync/data_store.hpp"

namespace bv::gui {

namespace {

const char* const autostart_name = "Zarn 2.0";

// A save that did not reach the disk is told, since the next start would lose the settings that
// this session goes on with.
void save_globals(main_dialog* window, const main_dialog::preferences_record& record) {
    save_or_report(window, core::application::preferences_store(core::application::profile()), "globals",
                   record, {main_dialog::tr("Error"), main_dialog::tr("Unable to save your preferences!")});
}

}  // namespace

void main_dialog::slot_preferences() {
    guarded(this, [this] {
        preferences::dialog box(&preferences, nullptr);
        if (modal::exec(box) != QDialog::Accepted)
            return;
        save_globals(this, preferences);
        if (preferences.autostart)
            core::set_autostart(autostart_name, preferences.autostart_all_users);
        else
            core::remove_autostart(autostart_name);
        setup_tray();
        if (isHidden() && !preferences.tray_icon)
            show();
    });
}

}  // namespace bv::gui
