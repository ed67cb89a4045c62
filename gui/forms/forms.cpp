// Each generated form is built with the library from the include below, so that its header exists for
// every window and window test, whether or not a window of the library uses it yet.
#include "ui_basic_about_dialog.h"
#include "ui_basic_log_dialog.h"
#include "ui_basic_main_dialog.h"
#include "ui_basic_preferences_dialog.h"
#include "ui_basic_properties_dialog.h"
#include "ui_basic_quicksync_dialog.h"
#include "ui_basic_templates_dialog.h"
#include "ui_basic_update_dialog.h"
#include "ui_basic_wizard_dialog.h"
