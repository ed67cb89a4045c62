// The main window's command that opens the sync templates manager.
#include "gui/dialogs/templates.hpp"
#include "gui/guard.hpp"
#include "gui/main_dialog.hpp"
#include "gui/modal.hpp"

namespace bv::gui {

void main_dialog::slot_sync_templates() {
    guarded(this, [this] {
        templates::dialog manager(this);
        modal::exec(manager);
    });
}

}  // namespace bv::gui
