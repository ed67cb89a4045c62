// The instant activities log viewer: the profile's common real-time log, read-only, reloaded by
// "Refresh". The main window runs it modally; it may open while the window sits in the tray. GUI
// thread only.
#pragma once

#include <QDialog>

#include <string>

#include "sync/preferences.hpp"
#include "ui_basic_log_dialog.h"

class QTextEdit;

namespace bv::gui::log {

// Replaces the view's whole text by the file's, read line by line, each line followed by a line feed
// and a carriage return before its end dropped; the text is UTF-8 and shown as plain text. A file
// that cannot be opened empties the view. The file is closed again before this returns, so that the
// engine can go on appending to it.
void show_file(QTextEdit& view, const std::string& path);

class dialog : public QDialog, public Ui::basic_log_dialog {
    Q_OBJECT

  public:
    using preferences_record = sync::preferences::version_1_1::object;

    dialog(QWidget* parent, const preferences_record& preferences);
    ~dialog() override;
    dialog(const dialog&) = delete;
    dialog& operator=(const dialog&) = delete;

  public slots:
    void load_log_slot();

  private:
    // Only its log folder is read: the folder of the moment the viewer opened.
    preferences_record preferences_;
};

}  // namespace bv::gui::log
