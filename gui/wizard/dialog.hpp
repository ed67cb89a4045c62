// The project wizard: the modal dialog in which the user creates a project or changes one, moving
// freely between its four pages. The opener connects project_exists, runs the dialog and, when
// accepted is true afterwards, takes project. GUI thread only.
#pragma once

#include <QDialog>
#include <QString>

#include <boost/signals2/signal.hpp>

#include <string>

#include "core/signals.hpp"
#include "sync/project.hpp"
#include "ui_basic_wizard_dialog.h"

class QButtonGroup;
class QLineEdit;
class QListWidget;

namespace bv::gui::wizard {

class dialog : public QDialog, public Ui::basic_wizard_dialog {
    Q_OBJECT

  public:
    explicit dialog(QWidget* parent = nullptr);
    ~dialog() override;
    dialog(const dialog&) = delete;
    dialog& operator=(const dialog&) = delete;

    // Asks the opener whether a project of that name (UTF-8) exists; false while nothing listens.
    boost::signals2::signal<bool(const std::string&), core::last_answer<bool>> project_exists;
    int current_page = 0;
    sync::project::version_1_1::object project;
    bool accepted = false;

  protected:
    // Each group is exclusive, a child of the dialog, its ids those of what it chooses: the page,
    // the sync type, rotation off or on, the real-time start-up.
    QButtonGroup* page_buttons = nullptr;
    QButtonGroup* template_buttons = nullptr;
    QButtonGroup* rotation_buttons = nullptr;
    QButtonGroup* startup_buttons = nullptr;

    // A page outside 0 to 3 changes nothing.
    void show_page(int page);
    // Refills the custom-template list from the running profile's template store.
    void fill_templates();
    // The folder the person chose through the modal seam, empty when the chooser was cancelled.
    QString choose_directory(const QString& start);

  protected slots:
    virtual void basicButtonSlot();
    virtual void settingsButtonSlot();
    virtual void filtersButtonSlot();
    virtual void scheduleButtonSlot();
    virtual void closeSlot();
    virtual void previousSlot();
    virtual void nextSlot();
    virtual void scheduleFreqChangedSlot(int index);
    void leftDirectoryEditedSlot(const QString& text);
    void leftDirectoryBrowseSlot();
    void leftDirectoryBrowseAddSlot();
    void leftDirectoryBrowseEditSlot();
    void leftDirectoryRemoveSlot();
    void leftDirectoryUpSlot();
    void leftDirectoryDownSlot();
    void rightDirectoryEditedSlot(const QString& text);
    void rightDirectoryBrowseSlot();
    void rightDirectoryBrowseAddSlot();
    void rightDirectoryBrowseEditSlot();
    void rightDirectoryRemoveSlot();
    void rightDirectoryUpSlot();
    void rightDirectoryDownSlot();
    void swapSlot();
    void shortcutBrowseSlot();

  private:
    // The widgets of one side of the folder lists, and the page of folderSelect that an added
    // folder shows: the page where this side has several folders.
    struct side {
        QLineEdit* field;
        QLineEdit* multi_field;
        QListWidget* list;
        int add_page;
    };
    side left() const;
    side right() const;

    void make_connections();
    void make_button_groups();

    // Both single-line fields of the side show the text.
    void show_first(const side& which, const QString& text);
    void edited(const side& which, const QString& text);
    void browse(const side& which);
    void browse_add(const side& which);
    void browse_edit(const side& which);
    void remove(const side& which);
    void move(const side& which, int step);
};

}  // namespace bv::gui::wizard
