/*
 * Builds the wizard's window and moves the user between its four pages, with the list of custom
 * templates kept in step with the template store. The constructor creates the widgets first, then
 * connects them, groups the buttons and fills the lists; an existing project can be loaded only
 * after that. The page buttons, Previous and Next end in show_page, which keeps current_page, the
 * stack and the buttons in agreement. A template name that cannot be found is kept in
 * missing_template, so that a refill of the list looks for it again.
 */
#include "gui/wizard/dialog.hpp"

#include <QButtonGroup>
#include <QComboBox>

#include <vector>

#include "core/application.hpp"
#include "gui/flat_buttons.hpp"
#include "gui/guard.hpp"
#include "gui/text.hpp"
#include "sync/data_store.hpp"
#include "sync/template.hpp"

namespace bv::gui::wizard {

namespace {

// A button's id is its position in the list, counted from 0, so the order given here is the order
// of the values stored or shown. The list must not be empty, because button(0) would then be null.
// The first button is checked, which gives checkedId a real id from the start. The group is a
// child of the owner.
QButtonGroup* exclusive_group(QDialog* owner, std::initializer_list<QAbstractButton*> buttons) {
    auto* group = new QButtonGroup(owner);
    group->setExclusive(true);
    int id = 0;
    for (QAbstractButton* button : buttons)
        group->addButton(button, id++);
    group->button(0)->setChecked(true);
    return group;
}

}  // namespace

// The order matters: setupUi creates the widgets that everything below uses, and template_buttons
// is null until make_button_groups has run. As the groups check their first buttons before
// idToggled is connected, that first check does not run the lambda.
dialog::dialog(QWidget* parent) : QDialog(parent, Qt::WindowFlags()) {
    setupUi(this);
    show_page(0);
    make_connections();
    make_button_groups();
    // Only a person's click shows a template's description: a button the program checks leaves the
    // general hint showing.
    connect(template_buttons, &QButtonGroup::idClicked, actionTemplateDescriptions,
            &QStackedWidget::setCurrentIndex);
    connect(template_buttons, &QButtonGroup::idToggled, this, [this] { show_missing_template(); });
    // Qt emits activated for a person's choice only, not for setCurrentIndex, so a refill or a
    // load does not forget the missing name here.
    connect(templateName, &QComboBox::activated, this, [this] {
        missing_template.clear();
        show_missing_template();
    });
    // The box is hidden, yet load_project still sets it and take_fields still reads it, so a
    // loaded value survives a Finish.
    attachTimeStamp->hide();
    show_focus_on_flat_buttons(*this);
    limit_filter_dates();
    folderSelect->setCurrentIndex(0);
    // The combo box signals only a change of index. The direct call sets the schedule page and the
    // start time for the index it already has.
    scheduleFreqChangedSlot(scheduleFrequency->currentIndex());
    fill_templates();
    // The main window may sit in the tray while the wizard is its only window.
    setAttribute(Qt::WA_QuitOnClose, false);
}

// The idToggled lambda reads missing_template, which is gone by the time the base classes delete
// the child widgets. Deleting the group here, while the members still exist, ends that connection
// first; Qt takes the group off the dialog's children, so it is not deleted twice.
dialog::~dialog() {
    delete template_buttons;
}

void dialog::make_connections() {
    // show_page checks these buttons itself; setChecked does not emit clicked, so it does not come
    // back through the slots.
    connect(basicButton, &QPushButton::clicked, this, &dialog::basicButtonSlot);
    connect(settingsButton, &QPushButton::clicked, this, &dialog::settingsButtonSlot);
    connect(filtersButton, &QPushButton::clicked, this, &dialog::filtersButtonSlot);
    connect(scheduleButton, &QPushButton::clicked, this, &dialog::scheduleButtonSlot);
    connect(closeButton, &QPushButton::clicked, this, &dialog::closeSlot);
    connect(previousButton, &QPushButton::clicked, this, &dialog::previousSlot);
    connect(nextButton, &QPushButton::clicked, this, &dialog::nextSlot);
    connect(finishButton, &QPushButton::clicked, this, &dialog::finishSlot);
    connect(manageTemplatesButton, &QPushButton::clicked, this, &dialog::syncTemplatesSlot);
    // textEdited reports typing but not setText, so filling the fields from a record does not run
    // the edited slots.
    connect(leftDirectory, &QLineEdit::textEdited, this, &dialog::leftDirectoryEditedSlot);
    connect(leftDirectoryMulti, &QLineEdit::textEdited, this, &dialog::leftDirectoryEditedSlot);
    connect(leftDirectoryBrowse, &QPushButton::clicked, this, &dialog::leftDirectoryBrowseSlot);
    connect(leftDirectoryBrowse_1, &QPushButton::clicked, this, &dialog::leftDirectoryBrowseSlot);
    connect(leftDirectoryBrowseAdd, &QPushButton::clicked, this, &dialog::leftDirectoryBrowseAddSlot);
    connect(leftDirectoryBrowseAdd_1, &QPushButton::clicked, this, &dialog::leftDirectoryBrowseAddSlot);
    connect(leftDirectoryBrowseEdit, &QPushButton::clicked, this, &dialog::leftDirectoryBrowseEditSlot);
    connect(leftDirectoryRemove, &QPushButton::clicked, this, &dialog::leftDirectoryRemoveSlot);
    connect(leftDirectoryUp, &QPushButton::clicked, this, &dialog::leftDirectoryUpSlot);
    connect(leftDirectoryDown, &QPushButton::clicked, this, &dialog::leftDirectoryDownSlot);
    connect(rightDirectory, &QLineEdit::textEdited, this, &dialog::rightDirectoryEditedSlot);
    connect(rightDirectoryMulti, &QLineEdit::textEdited, this, &dialog::rightDirectoryEditedSlot);
    connect(rightDirectoryBrowse, &QPushButton::clicked, this, &dialog::rightDirectoryBrowseSlot);
    connect(rightDirectoryBrowse_1, &QPushButton::clicked, this, &dialog::rightDirectoryBrowseSlot);
    connect(rightDirectoryBrowseAdd, &QPushButton::clicked, this, &dialog::rightDirectoryBrowseAddSlot);
    connect(rightDirectoryBrowseAdd_1, &QPushButton::clicked, this, &dialog::rightDirectoryBrowseAddSlot);
    connect(rightDirectoryBrowseEdit, &QPushButton::clicked, this, &dialog::rightDirectoryBrowseEditSlot);
    connect(rightDirectoryRemove, &QPushButton::clicked, this, &dialog::rightDirectoryRemoveSlot);
    connect(rightDirectoryUp, &QPushButton::clicked, this, &dialog::rightDirectoryUpSlot);
    connect(rightDirectoryDown, &QPushButton::clicked, this, &dialog::rightDirectoryDownSlot);
    connect(swapButton_0, &QPushButton::clicked, this, &dialog::swapSlot);
    connect(swapButton_1, &QPushButton::clicked, this, &dialog::swapSlot);
    connect(swapButton_2, &QPushButton::clicked, this, &dialog::swapSlot);
    connect(shortcutBrowseButton, &QPushButton::clicked, this, &dialog::shortcutBrowseSlot);
    connect(scheduleFrequency, &QComboBox::currentIndexChanged, this, &dialog::scheduleFreqChangedSlot);
    connect(helpButton, &QPushButton::clicked, this, &dialog::helpSlot);
    connect(helpTemplatesButton, &QPushButton::clicked, this, &dialog::helpTemplatesSlot);
}

// The ids go into the record and select pages, so reordering a list changes what stored projects
// mean. For example, templateMirror is the fifth button and is stored as sync_type 4, and
// rotationYes has id 1, which take_fields reads as true.
void dialog::make_button_groups() {
    page_buttons = exclusive_group(this, {basicButton, settingsButton, filtersButton, scheduleButton});
    template_buttons = exclusive_group(this, {templateBackup, templateCollect, templateDistribute,
                                              templateMerge, templateMirror, templateCustom});
    rotation_buttons = exclusive_group(this, {rotationNo, rotationYes});
    startup_buttons = exclusive_group(this, {realtimeStartupSkip, realtimeStartupFull});
}

void dialog::show_page(int page) {
    QPushButton* const buttons[] = {basicButton, settingsButton, filtersButton, scheduleButton};
    if (page < 0 || page > 3)
        return;
    pageStack->setCurrentIndex(page);
    current_page = page;
    buttons[page]->setChecked(true);
    previousButton->setEnabled(page != 0);
    nextButton->setEnabled(page != 3);
}

// The wanted name is copied before clear, which drops the current text. A current row takes
// precedence over a missing name.
void dialog::fill_templates() {
    const bool chosen = templateName->currentIndex() >= 0;
    const std::string wanted = chosen ? from_qstring(templateName->currentText()) : missing_template;
    templateName->clear();
    std::vector<sync::template_::object> records;
    core::application::template_store(core::application::profile()).load_all(records);
    for (const auto& record : records)
        templateName->addItem(to_qstring(record.name));
    // With neither a chosen nor a missing name, the box keeps whatever row it made current while
    // it was filled.
    if (chosen || !missing_template.empty())
        choose_template(wanted);
}

// The argument must not be missing_template itself, since the first line would empty it;
// fill_templates passes a copy. A row of -1 deselects, and only then is the name kept as missing.
void dialog::choose_template(const std::string& name) {
    missing_template.clear();
    templateName->setCurrentIndex(template_index(name));
    if (templateName->currentIndex() < 0)
        missing_template = name;
    show_missing_template();
}

// When two rows have the same text, the first one wins.
int dialog::template_index(const std::string& name) const {
    for (int item = 0; item < templateName->count(); ++item)
        if (from_qstring(templateName->itemText(item)) == name)
            return item;
    return -1;
}

// Choosing another sync type hides the line but keeps the name, so going back to the custom type
// shows it again.
void dialog::show_missing_template() {
    missingTemplate->setText(tr("This project's template \"%1\" is missing: it was renamed or removed. "
                                "Please choose another.")
                                 .arg(to_qstring(missing_template)));
    missingTemplate->setVisible(!missing_template.empty() && templateCustom->isChecked() &&
                                templateName->currentIndex() < 0);
}

void dialog::basicButtonSlot() {
    guarded(this, [this] { show_page(0); });
}

void dialog::settingsButtonSlot() {
    guarded(this, [this] { show_page(1); });
}

void dialog::filtersButtonSlot() {
    guarded(this, [this] { show_page(2); });
}

void dialog::scheduleButtonSlot() {
    guarded(this, [this] { show_page(3); });
}

// Before a successful save this rejects; save_project also calls it, after setting the flag. The
// bool member hides QDialog's signal of the same name, which has to be written as
// QDialog::accepted in a connect.
void dialog::closeSlot() {
    guarded(this, [this] { accepted ? accept() : reject(); });
}

void dialog::previousSlot() {
    guarded(this, [this] {
        if (current_page > 0)
            show_page(current_page - 1);
    });
}

void dialog::nextSlot() {
    guarded(this, [this] {
        if (current_page < 3)
            show_page(current_page + 1);
    });
}

// The array follows the order of the frequencies: 0 is daily, 4 is logon. Index 4 switches the
// start time off, though take_fields still stores it. Any index outside 0 to 4, such as -1 for no
// row, leaves the page as it was and the start time enabled.
void dialog::scheduleFreqChangedSlot(int index) {
    guarded(this, [this, index] {
        QWidget* const pages[] = {scheduleDailyWidget, scheduleWeeklyWidget, scheduleMonthlyWidget,
                                  scheduleOnceWidget, scheduleLogonWidget};
        if (index >= 0 && index < 5)
            scheduleWidgetStack->setCurrentWidget(pages[index]);
        scheduleStartTime->setEnabled(index != 4);
    });
}

}  // namespace bv::gui::wizard
