// The sync templates manager: lists the built-in templates and the running profile's own, edits
// copies of the records in memory and writes them to the template store at Done; Remove deletes a
// stored file at once. The opener builds it on its stack and runs it modally through the modal seam;
// its result tells nothing the opener needs. GUI thread only.
#pragma once

#include <QDialog>
#include <QTreeWidgetItem>

#include <array>
#include <optional>
#include <string>

#include "sync/template.hpp"
#include "ui_basic_templates_dialog.h"

class QButtonGroup;

namespace bv::gui::templates {

using template_record = sync::template_::version_1_1::object;

// One template of the list, owned by the list. The stored record is the record as the item was made
// (for a listed file, as it was read) until Done puts the item's file in place, and then the record
// put there: Reset, Copy, the name checks and the old file name at Done go by it.
class template_item : public QTreeWidgetItem {
  public:
    // Appends the item to the list, with the record as both its edited and its stored record.
    template_item(QTreeWidget* list, const template_record& record, bool read_only, bool loaded);

    // The edited record is what stands in the store from now on.
    void now_stored();

    template_record edited;
    template_record stored;
    const bool read_only;
    // Whether the stored record was read from the store or put there: only then has the template a
    // file, under the store's path of the stored name.
    bool loaded;
};

class dialog : public QDialog, public Ui::basic_templates_dialog {
    Q_OBJECT

  public:
    explicit dialog(QWidget* parent = nullptr);
    ~dialog() override;
    dialog(const dialog&) = delete;
    dialog& operator=(const dialog&) = delete;

  public slots:
    void accept() override;
    void reset();
    void addTemplate_Slot();
    void copyTemplate_Slot();
    void removeTemplate_Slot();
    void onTemplateSelect_Slot();
    void onTemplateName_Slot();
    void helpSlot();

  private:
    void template_to_widgets(const template_record& record);
    // Leaves extra_text, and the code of a group with no button on, as they are.
    void widgets_to_template(template_record& record) const;
    void set_read_only(bool read_only);
    // No name, no rule button on, both boxes unticked.
    void clear_editors();
    // Whether a stored name (not an edited one) of the list equals the name byte for byte.
    bool name_in_use(const std::string& name) const;
    // Writes the editors into the selected item and checks its edited name; a name that cannot be
    // saved is shown in its box and answers false.
    bool save_item();
    void refuse_name(const QString& text);
    std::optional<std::string> file_of(const std::string& name) const;
    bool unlisted_file(const std::string& file) const;
    // Writes every user template under its edited name through the store and reports what failed;
    // the items put in place count as stored. Answers false, with the failed item current, when one
    // could not be put in place.
    bool save_all();
    void append_item(const template_record& record);
    template_item* current() const;
    template_item* item_at(int index) const;
    // Deletes the stored file of a listed template; answers false once the failure has been shown.
    bool remove_stored(const template_item& item);
    void report_not_removed(const std::string& name, const std::string& error);

    template_item* selected = nullptr;
    // In the record's order, from newerActionType to conflict; children of the dialog.
    std::array<QButtonGroup*, 10> groups{};
};

}  // namespace bv::gui::templates
