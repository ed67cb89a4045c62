// The project wizard: the modal dialog in which the user creates a project or changes one, moving
// freely between its four pages. The opener connects project_exists, loads an existing project, runs
// the dialog and, when accepted is true afterwards, takes project; Finish alone stores the project
// and renews its scheduled job and launcher. GUI thread only.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <boost/signals2/signal.hpp>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/signals.hpp"
#include "sync/project.hpp"
#include "ui_basic_wizard_dialog.h"

class QButtonGroup;
class QCheckBox;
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

    // Shows the record in every field; once per dialog, before it runs. The record's proxy
    // reference comes along and is never used.
    void load_project(const sync::project::version_1_1::object& record);

  protected:
    // Each group is exclusive, a child of the dialog, its ids those of what it chooses: the page,
    // the sync type, rotation off or on, the real-time start-up.
    QButtonGroup* page_buttons = nullptr;
    QButtonGroup* template_buttons = nullptr;
    QButtonGroup* rotation_buttons = nullptr;
    QButtonGroup* startup_buttons = nullptr;

    // A page outside 0 to 3 changes nothing.
    void show_page(int page);
    // Refills the custom-template list from the running profile's template store; the template
    // chosen before, or found missing, stays chosen when it is listed and is missing otherwise.
    void fill_templates();
    // The folder the person chose through the modal seam, empty when the chooser was cancelled.
    QString choose_directory(const QString& start);
    // Writes the fields into project, stores it under its new name and closes the dialog: accepted
    // when the project's file was written (and a renamed project's old file erased), rejected with
    // the save message otherwise.
    void save_project();
    // True when the page's input passes; otherwise its message has been shown and fault_field is
    // the field at fault.
    bool validate_page(int page);
    // The wizard's error box.
    void show_error(const QString& text, Qt::TextFormat format = Qt::PlainText);

  protected slots:
    virtual void basicButtonSlot();
    virtual void settingsButtonSlot();
    virtual void filtersButtonSlot();
    virtual void scheduleButtonSlot();
    virtual void finishSlot();
    virtual void closeSlot();
    virtual void previousSlot();
    virtual void nextSlot();
    virtual void scheduleFreqChangedSlot(int index);
    virtual void syncTemplatesSlot();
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
    void helpSlot();
    void helpTemplatesSlot();

  private:
    // Makes the template of that name current; with none listed, no template is current and, for a
    // name, the line under the list says that the project's template is missing.
    void choose_template(const std::string& name);
    // The row of the custom-template list whose text is the name byte for byte; -1 for none.
    int template_index(const std::string& name) const;
    void show_missing_template();
    // Shows the tab that holds the field, and gives it the focus.
    static void focus_field(QWidget* field);
    // The field that shows the first folder of the side on the folder page shown.
    QWidget* first_folder_field(bool left_side) const;

    // The name of the custom template that could not be found; "" once a template is chosen.
    std::string missing_template;
    QWidget* fault_field = nullptr;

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

    // The weekday boxes with their bits of the record's weekdays mask, Sunday first.
    using weekday_boxes = std::array<std::pair<QCheckBox*, int>, 7>;
    weekday_boxes weekdays() const;

    void make_connections();
    void make_button_groups();
    void limit_filter_dates();

    // Appends the side's folders as stored; the first also goes into both single-line fields.
    void show_folders(const side& which, const std::vector<std::string>& folders);
    // Every field into project, but last_sync, rotation_index and reserved.
    void take_fields();
    // Takes what a run by another process stored under the old name since the project was loaded,
    // saves project under its name and then erases the file of a different old name; false on any
    // failure, after which the old file is still there and the failure's box has been shown.
    // A history file that cannot be moved or removed throws core::run_refused naming it; nothing
    // changed then but the removal of histories that the project no longer reads.
    bool store_project(const std::string& old_name);
    // The project's histories around the save (dialog_finish.cpp). Before it (moved false): a name
    // that no stored project has keeps none; the loaded name loses those of pairs the project no
    // longer has. After a rename's save (moved true): the others follow the new name, and when one
    // cannot, the new file goes again.
    void store_histories(const std::string& old_name, bool moved);
    // Removes the job and launcher of the project as loaded, saves it and creates those of what is
    // stored then.
    void renew_registration();
    static QStringList rows(const QListWidget& list);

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
