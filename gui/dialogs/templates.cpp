/*
 * Edits sync templates in one set of widgets shared by all the items of a list. Each item holds
 * two records: edited, which takes the widgets' values when the selection moves on, and stored,
 * the state that reset and copying start from. selected names the item that the widgets belong to,
 * and most slots set it anew from the list's current item. Accepting walks through the list to
 * check every name and only then hands all the changes to the store together. Removing a template,
 * in contrast, reaches the store at once.
 */
#include "gui/dialogs/templates.hpp"

#include <QButtonGroup>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/application.hpp"
#include "core/exception.hpp"
#include "gui/flat_buttons.hpp"
#include "gui/guard.hpp"
#include "gui/help.hpp"
#include "gui/modal.hpp"
#include "gui/text.hpp"
#include "sync/data_store.hpp"
#include "sync/templates.hpp"

namespace bv::gui::templates {

namespace {

// The types 0 to 4 are listed ahead of the user's templates, as read-only items without a file.
constexpr int built_in_count = 5;

// The record's codes in the order of the dialog's button groups.
constexpr std::array<int template_record::*, 10> rule_fields{
    &template_record::newerActionType, &template_record::newerLeftDate,  &template_record::newerRightDate,
    &template_record::newerLeftSize,   &template_record::newerRightSize, &template_record::singleLeft,
    &template_record::singleRight,     &template_record::orphanLeft,     &template_record::orphanRight,
    &template_record::conflict,
};

QButtonGroup* rule_group(QObject* owner, std::initializer_list<std::pair<QAbstractButton*, int>> buttons) {
    auto* group = new QButtonGroup(owner);
    group->setExclusive(true);
    for (const auto& [button, code] : buttons)
        group->addButton(button, code);
    return group;
}

// An exclusive group keeps its one button on; only with exclusivity off can that button go off.
void clear_group(QButtonGroup& group) {
    QAbstractButton* on = group.checkedButton();
    if (!on)
        return;
    group.setExclusive(false);
    on->setChecked(false);
    group.setExclusive(true);
}

}  // namespace

// The base constructor puts the item into the list, which owns it from then on. loaded tells
// whether the store holds a file under stored.name; saving and removing rely on it to know whether
// there is an old file to deal with.
template_item::template_item(QTreeWidget* list, const template_record& record, bool read_only, bool loaded)
    : QTreeWidgetItem(list, QTreeWidgetItem::Type),
      edited(record),
      stored(record),
      read_only(read_only),
      loaded(loaded) {
    setText(0, to_qstring(record.name));
}

// Run once the record is in place in the store: its present name becomes the old name for the next
// save, so a new attempt after a partial failure starts from what was really written.
void template_item::now_stored() {
    stored = edited;
    loaded = true;
}

dialog::dialog(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    connect(applyButton, &QPushButton::clicked, this, &dialog::accept);
    connect(closeButton, &QPushButton::clicked, this, &dialog::reject);
    connect(resetButton, &QPushButton::clicked, this, &dialog::reset);
    connect(addTemplateButton, &QPushButton::clicked, this, &dialog::addTemplate_Slot);
    connect(copyTemplateButton, &QPushButton::clicked, this, &dialog::copyTemplate_Slot);
    connect(removeTemplateButton, &QPushButton::clicked, this, &dialog::removeTemplate_Slot);
    connect(templateList, &QTreeWidget::itemClicked, this, &dialog::onTemplateSelect_Slot);
    connect(templateList, &QTreeWidget::itemSelectionChanged, this, &dialog::onTemplateSelect_Slot);
    connect(templateName, &QLineEdit::returnPressed, this, &dialog::onTemplateName_Slot);
    connect(helpButton, &QPushButton::clicked, this, &dialog::helpSlot);

    templateList->setHeaderLabels({tr("Templates")});
    for (int type = 0; type < built_in_count; ++type)
        new template_item(templateList, sync::template_::built_in(type), true, false);
    std::vector<template_record> records;
    core::application::template_store(core::application::profile()).load_all(records);
    for (const template_record& record : records)
        new template_item(templateList, record, false, true);

    // Each group stands at the index of its field in rule_fields, and a button's id is the code
    // kept in that field: newerLeftDate_RTL, id 2 in groups[1], means newerLeftDate = 2. Groups
    // and fields must be reordered together, or codes land in the wrong rules.
    groups = {
        rule_group(this, {{newerActionType_OnDate, 0}, {newerActionType_OnSize, 1}}),
        rule_group(this, {{newerLeftDate_LTR, 1}, {newerLeftDate_RTL, 2}, {newerLeftDate_Ignore, 0}}),
        rule_group(this, {{newerRightDate_LTR, 1}, {newerRightDate_RTL, 2}, {newerRightDate_Ignore, 0}}),
        rule_group(this, {{newerLeftSize_LTR, 1}, {newerLeftSize_RTL, 2}, {newerLeftSize_Ignore, 0}}),
        rule_group(this, {{newerRightSize_LTR, 1}, {newerRightSize_RTL, 2}, {newerRightSize_Ignore, 0}}),
        rule_group(this, {{singleLeft_LTR, 1}, {singleLeft_RTL, 2}, {singleLeft_Ignore, 0}}),
        rule_group(this, {{singleRight_RTL, 2}, {singleRight_LTR, 1}, {singleRight_Ignore, 0}}),
        rule_group(this, {{orphanLeft_RTL, 2}, {orphanLeft_LTR, 1}, {orphanLeft_Ignore, 0}}),
        rule_group(this, {{orphanRight_LTR, 1}, {orphanRight_RTL, 2}, {orphanRight_Ignore, 0}}),
        rule_group(this, {{conflict_LTR, 1},
                          {conflict_RTL, 2},
                          {conflict_Bigger, 4},
                          {conflict_Smaller, 3},
                          {conflict_Ignore, 0}}),
    };
    set_read_only(true);
    show_focus_on_flat_buttons(*this);
}

dialog::~dialog() = default;

template_item* dialog::current() const {
    return static_cast<template_item*>(templateList->currentItem());
}

template_item* dialog::item_at(int index) const {
    return static_cast<template_item*>(templateList->topLevelItem(index));
}

void dialog::template_to_widgets(const template_record& record) {
    templateName->setText(to_qstring(record.name));
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // A code without a button, say 7, clears the group, which would otherwise still show the
        // previous template's choice. checkedId then gives -1 and widgets_to_template leaves the
        // field at 7, so merely viewing a template does not change its code.
        if (QAbstractButton* button = groups[i]->button(record.*rule_fields[i]))
            button->setChecked(true);
        else
            clear_group(*groups[i]);
    }
    purgeLeftFolders->setChecked(record.purgeLeftFolders);
    purgeRightFolders->setChecked(record.purgeRightFolders);
}

void dialog::widgets_to_template(template_record& record) const {
    record.name = from_qstring(templateName->text());
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (const int code = groups[i]->checkedId(); code != -1)
            record.*rule_fields[i] = code;
    record.purgeLeftFolders = purgeLeftFolders->isChecked();
    record.purgeRightFolders = purgeRightFolders->isChecked();
}

void dialog::clear_editors() {
    templateName->clear();
    for (QButtonGroup* group : groups)
        clear_group(*group);
    purgeLeftFolders->setChecked(false);
    purgeRightFolders->setChecked(false);
}

void dialog::set_read_only(bool read_only) {
    templateName->setEnabled(!read_only);
    for (QWidget* page : {tab, tab_3, tab_2, tab_5, tab_4})
        page->setEnabled(!read_only);
}

// Looks at stored names only, not at renames still waiting in edited; save_item compares the
// edited names before anything is written.
bool dialog::name_in_use(const std::string& name) const {
    for (int i = 0; i < templateList->topLevelItemCount(); ++i)
        if (item_at(i)->stored.name == name)
            return true;
    return false;
}

void dialog::append_item(const template_record& record) {
    new template_item(templateList, record, false, false);
}

void dialog::onTemplateSelect_Slot() {
    guarded(this, [this] {
        // The widgets still hold the values of the item selected before. They are taken back
        // before selected moves and the widgets are filled anew; in another order the edits would
        // be lost or end up in the wrong template.
        if (selected && !selected->read_only)
            widgets_to_template(selected->edited);
        selected = current();
        if (selected) {
            template_to_widgets(selected->edited);
            set_read_only(selected->read_only);
        } else {
            clear_editors();
            set_read_only(true);
        }
    });
}

void dialog::onTemplateName_Slot() {
    guarded(this, [this] {
        // Changes the label in the list only; edited.name follows when the widgets are next read.
        if (selected)
            selected->setText(0, templateName->text());
    });
}

void dialog::reset() {
    guarded(this, [this] {
        selected = current();
        if (!selected)
            return;
        // Only the widgets go back to the stored record. edited takes it over when they are next
        // read, on a selection change or on acceptance.
        template_to_widgets(selected->stored);
        set_read_only(selected->read_only);
    });
}

void dialog::addTemplate_Slot() {
    guarded(this, [this] {
        // The lowest free number wins: with "New Template 1" and "New Template 3" listed, the new
        // one becomes "New Template 2".
        for (int n = 1;; ++n) {
            template_record record;
            record.name = from_qstring(tr("New Template %1").arg(n));
            if (!name_in_use(record.name)) {
                append_item(record);
                return;
            }
        }
    });
}

void dialog::copyTemplate_Slot() {
    guarded(this, [this] {
        selected = current();
        if (!selected)
            return;
        // The copy starts from the stored record, so unsaved edits of the original do not go into
        // it.
        template_record record = selected->stored;
        const std::string& from = selected->stored.name;
        for (int i = 0;; ++i) {
            // In untranslated text, a built-in's name is kept from its first '-' on: "X-Y" gives
            // "My -Y", then "My -Y 1" if that is taken. Without a '-', min cuts npos down to the
            // size, so substr gives an empty string instead of throwing. A user's "Docs" gives
            // "Docs Copy 1", then "Docs Copy 2".
            if (selected->read_only) {
                record.name = from_qstring(tr("My ", "apears when you copy a pre-defined template")) +
                              from.substr(std::min(from.find('-'), from.size()));
                if (i > 0)
                    record.name += " " + std::to_string(i);
            } else {
                record.name =
                    from + from_qstring(tr(" Copy %1", "apears when you copy a template").arg(i + 1));
            }
            if (!name_in_use(record.name)) {
                append_item(record);
                return;
            }
        }
    });
}

bool dialog::remove_stored(const template_item& item) {
    try {
        // The file is known by the stored name; edited may hold a rename that has not reached the
        // store.
        core::application::template_store(core::application::profile()).remove(item.stored.name);
        return true;
    } catch (...) {
        report_not_removed(item.stored.name, core::failure_text(std::current_exception()));
        return false;
    }
}

void dialog::report_not_removed(const std::string& name, const std::string& error) {
    modal::message(
        this, modal::icon::critical, tr("Error"),
        tr("The template '%1' could not be removed.\n%2").arg(to_qstring(name), to_qstring(error)));
}

void dialog::removeTemplate_Slot() {
    guarded(this, [this] {
        selected = current();
        if (!selected || selected->read_only)
            return;
        template_item* going = selected;
        // Cleared before the current item moves, because setCurrentItem can run
        // onTemplateSelect_Slot, which would write the widgets into the item about to go. Left
        // set, the pointer would also dangle after the delete. If the file cannot be removed, the
        // item stays and is selected again.
        selected = nullptr;
        // Rejecting the dialog later does not bring the file back. An item that was never stored
        // has no file and just leaves the list.
        if (going->loaded && !remove_stored(*going)) {
            selected = going;
            return;
        }
        templateList->setCurrentItem(templateList->itemBelow(going));
        delete going;
    });
}

// The store's file of a name, or nothing for a name that the store refuses.
std::optional<std::string> dialog::file_of(const std::string& name) const {
    try {
        return core::application::template_store(core::application::profile()).path(name);
    } catch (const core::application::data_bad_object&) {
        return std::nullopt;
    }
}

// A file of the store that is not a listed template's may be one that the store could not read: its
// template is listed under another name, or not at all.
bool dialog::unlisted_file(const std::string& file) const {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return false;
    // Files are matched by stored name, so the file of a template that is being renamed still
    // counts as listed. That lets two templates exchange their names in one save.
    for (int i = 0; i < templateList->topLevelItemCount(); ++i)
        if (item_at(i)->loaded && file_of(item_at(i)->stored.name) == file)
            return false;
    return true;
}

// Reads the widgets into edited and checks the name, but writes nothing: the store is changed by
// save_all only after every item has passed. Read-only items pass unchecked.
bool dialog::save_item() {
    if (!selected || selected->read_only)
        return true;
    widgets_to_template(selected->edited);
    const std::string& name = selected->edited.name;
    const QString shown = to_qstring(name);
    const std::optional<std::string> file = file_of(name);
    if (!file) {
        refuse_name(tr("The name '%1' cannot be used for a template. This operation could not be "
                       "completed.\nPlease specify a name that is not '.' or '..' and holds no '/'.")
                        .arg(shown));
        return false;
    }
    for (int i = 0; i < templateList->topLevelItemCount(); ++i) {
        // Comparing edited names leaves a name free that another template gives up in the same
        // save. The built-in names count as taken too.
        if (item_at(i) != selected && item_at(i)->edited.name == name) {
            refuse_name(tr("At least two templates has the name '%1'. This operation could not be "
                           "completed.\nPlease specify a unique name for every template.")
                            .arg(shown));
            return false;
        }
    }
    if (unlisted_file(*file)) {
        refuse_name(tr("A stored template that could not be read has the name '%1'. This operation could "
                       "not be completed.\nPlease specify another name.")
                        .arg(shown));
        return false;
    }
    return true;
}

void dialog::refuse_name(const QString& text) {
    modal::message(this, modal::icon::critical, QStringLiteral("Template name error"), text);
}

// Saving item by item would let a template renamed onto another's old name take that file before the
// other's new file is safe, and a later write that fails would then lose it: the store writes every
// record whole first, and only then puts each in place.
bool dialog::save_all() {
    // The two lists run in step, so an index in the outcome's placed or failed finds the item that
    // the change came from.
    std::vector<template_item*> items;
    std::vector<core::application::template_change> changes;
    for (int i = 0; i < templateList->topLevelItemCount(); ++i) {
        template_item* item = item_at(i);
        if (item->read_only)
            continue;
        items.push_back(item);
        // The first part names the file to be replaced and is absent for an item that has none. A
        // template stored as "A" and renamed to "B" goes in as "A" with a record named "B".
        changes.push_back({item->loaded ? std::optional(item->stored.name) : std::nullopt, item->edited});
    }
    const core::application::templates_outcome outcome =
        core::application::template_store(core::application::profile()).replace_all(changes);
    // What was put in place is stored from now on, whatever failed after it.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (outcome.placed[i])
            items[i]->now_stored();
    // An old file left behind is reported, but does not by itself make the save fail.
    for (const auto& [name, error] : outcome.not_removed)
        report_not_removed(name, error);
    if (!outcome.failed)
        return true;
    template_item* failed = items[*outcome.failed];
    modal::message(this, modal::icon::critical, tr("Error"),
                   tr("The template '%1' could not be saved.\nPlease make sure you have sufficient disk "
                      "space.")
                           .arg(to_qstring(failed->edited.name)) +
                       "\n" + to_qstring(outcome.error));
    templateList->setCurrentItem(failed);
    return false;
}

void dialog::accept() {
    guarded(this, [this] {
        for (int i = 0; i < templateList->topLevelItemCount(); ++i) {
            // An item that is already current sends no selection change, so the slot is also
            // called directly to bring selected into line. The first pass thereby moves the last
            // edits from the widgets into their item before any names are compared.
            templateList->setCurrentItem(item_at(i));
            onTemplateSelect_Slot();
            // Stopping here leaves the refused template selected, with its name in the editor to
            // be corrected.
            if (!save_item())
                return;
        }
        if (save_all())
            QDialog::accept();
    });
}

void dialog::helpSlot() {
    guarded(this, [] { help::show_templates_manager(); });
}

}  // namespace bv::gui::templates
