// The wizard's fields and the project record: load_project shows a record, save_project writes the
// fields back, stores the project in the running profile and closes the dialog; and the templates
// manager, after which the custom-template list is read again.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QListWidget>
#include <QSpinBox>

#include <boost/filesystem/exception.hpp>

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>

#include "core/application.hpp"
#include "core/exception.hpp"
#include "core/log_channel.hpp"
#include "core/time.hpp"
#include "gui/dialogs/templates.hpp"
#include "gui/guard.hpp"
#include "gui/modal.hpp"
#include "gui/save_record.hpp"
#include "gui/store_project.hpp"
#include "gui/text.hpp"
#include "gui/wizard/dialog.hpp"
#include "gui/wizard/dump.hpp"
#include "sync/credential.hpp"
#include "sync/data_store.hpp"
#include "sync/history_files.hpp"

namespace bv::gui::wizard {

namespace {

// The date-time edits and the record's times count seconds as 32-bit unsigned numbers.
std::int64_t unsigned_seconds(std::int64_t seconds) {
    // The conversion wraps modulo 2 to the 32nd: -1 becomes 4294967295 and 4294967296 becomes 0.
    // The result is widened again, so it is never negative.
    return static_cast<std::uint32_t>(seconds);
}

// A stored number beyond the box's range shows as the nearest bound, compared in 64 bits so that a
// huge bound is not taken for a small one.
void show_value(QSpinBox& box, std::int64_t value) {
    // The bounds are ints, so the clamped value fits the cast. A box from 1 to 31 shows a stored
    // 40 as 31, and a later Finish stores that 31.
    box.setValue(static_cast<int>(std::clamp<std::int64_t>(value, box.minimum(), box.maximum())));
}

// A stored index the box has no item for leaves the box as it was.
void show_index(QComboBox& box, int index) {
    if (index >= 0 && index < box.count())
        box.setCurrentIndex(index);
}

// The group returns null for an id it does not have, and the button checked before then stays
// checked. Checking emits idToggled but not idClicked.
void show_button(QButtonGroup& group, int id) {
    if (QAbstractButton* button = group.button(id))
        button->setChecked(true);
}

// The edit shows local time while the record keeps seconds since the epoch. limit_filter_dates has
// set the filter edits to the full 32-bit range, so the edit does not have to move a wrapped value
// to a bound.
void show_time(QDateTimeEdit& edit, std::int64_t seconds) {
    edit.setDateTime(QDateTime::fromSecsSinceEpoch(unsigned_seconds(seconds)));
}

std::int64_t shown_time(const QDateTimeEdit& edit) {
    return unsigned_seconds(edit.dateTime().toSecsSinceEpoch());
}

// The six widgets of one size filter, and the record's six fields of it as std::tie gives them.
struct size_filter_widgets {
    // These are filled by position in include_size_widgets and exclude_size_widgets. Low and high
    // have the same type, as have the three combo boxes, so a swapped pair would still compile.
    QCheckBox* enabled;
    QSpinBox* low;
    QSpinBox* high;
    QComboBox* low_unit;
    QComboBox* high_unit;
    QComboBox* size_operator;
};

// The bindings go by position, so the order of the std::tie calls below must match the names here:
// enabled, low, high, the two units, the operator.
template <class Fields>
void show_size_filter(const size_filter_widgets& widgets, const Fields& fields) {
    const auto& [enabled, low, high, low_unit, high_unit, size_operator] = fields;
    widgets.enabled->setChecked(enabled);
    show_value(*widgets.low, low);
    show_value(*widgets.high, high);
    show_index(*widgets.low_unit, low_unit);
    show_index(*widgets.high_unit, high_unit);
    show_index(*widgets.size_operator, size_operator);
}

// The tuple is taken by value because std::tie returns a temporary. Its elements are references,
// so the assignments through the copy still reach the project record.
template <class Fields>
void take_size_filter(const size_filter_widgets& widgets, Fields fields) {
    auto& [enabled, low, high, low_unit, high_unit, size_operator] = fields;
    enabled = widgets.enabled->isChecked();
    low = widgets.low->value();
    high = widgets.high->value();
    low_unit = widgets.low_unit->currentIndex();
    high_unit = widgets.high_unit->currentIndex();
    size_operator = widgets.size_operator->currentIndex();
}

// The order of the rows is kept: row 0 becomes the first folder, which is the one validate_page
// checks.
std::vector<std::string> folder_texts(const QStringList& rows) {
    std::vector<std::string> folders;
    for (const QString& row : rows)
        folders.push_back(from_qstring(row));
    return folders;
}

size_filter_widgets include_size_widgets(const dialog& w) {
    return {w.includeSizeFilter, w.includeSizeArg0,  w.includeSizeArg1,
            w.includeSizeUnit0,  w.includeSizeUnit1, w.includeOperator};
}

size_filter_widgets exclude_size_widgets(const dialog& w) {
    return {w.excludeSizeFilter, w.excludeSizeArg0,  w.excludeSizeArg1,
            w.excludeSizeUnit0,  w.excludeSizeUnit1, w.excludeOperator};
}

// The ties need a record that can be changed, even for showing. That is why load_project passes
// project here and not its const alias.
auto include_size_fields(sync::project::version_1_1::object& p) {
    return std::tie(p.include_size, p.include_size_low, p.include_size_high, p.include_size_low_unit,
                    p.include_size_high_unit, p.include_size_operator);
}

auto exclude_size_fields(sync::project::version_1_1::object& p) {
    return std::tie(p.exclude_size, p.exclude_size_low, p.exclude_size_high, p.exclude_size_low_unit,
                    p.exclude_size_high_unit, p.exclude_size_operator);
}

}  // namespace

// Each day has a bit of its own, so a mask is the sum of its days: Monday and Friday give 0x2 +
// 0x20 = 0x22.
dialog::weekday_boxes dialog::weekdays() const {
    return {{{scheduleWeeklySun, 0x1},
             {scheduleWeeklyMon, 0x2},
             {scheduleWeeklyTue, 0x4},
             {scheduleWeeklyWed, 0x8},
             {scheduleWeeklyThu, 0x10},
             {scheduleWeeklyFri, 0x20},
             {scheduleWeeklySat, 0x40}}};
}

void dialog::limit_filter_dates() {
    // Outside these the 32-bit count the record keeps would wrap to another date.
    const QDateTime first = QDateTime::fromSecsSinceEpoch(0);
    // The largest 32-bit count, 4294967295, falls in February 2106.
    const QDateTime last = QDateTime::fromSecsSinceEpoch(UINT32_MAX);
    for (QDateTimeEdit* edit : {includeAfterTime, includeBeforeTime, excludeAfterTime, excludeBeforeTime})
        edit->setDateTimeRange(first, last);
}

// The rows are appended and the list is not cleared, so a second load would show each folder
// twice. With no folders the single-line fields keep their text.
void dialog::show_folders(const side& which, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders)
        which.list->addItem(to_qstring(folder));
    if (!folders.empty())
        show_first(which, to_qstring(folders.front()));
}

// The whole record is copied first, so what has no field here, such as last_sync, is still in
// project at Finish. project.name stays the loaded name until take_fields runs; validate_page and
// save_project compare with it to recognise a rename.
void dialog::load_project(const sync::project::version_1_1::object& record) {
    project = record;
    dump_project(core::debug, project);
    const auto& p = project;
    projectName->setText(to_qstring(p.name));
    projectComment->setText(to_qstring(p.comment));
    show_folders(left(), p.left_folders);
    show_folders(right(), p.right_folders);
    // The mode is the page index of folderSelect; one out of range leaves the page the constructor
    // chose.
    if (p.folder_mode >= 0 && p.folder_mode < folderSelect->count())
        folderSelect->setCurrentIndex(p.folder_mode);
    show_button(*template_buttons, p.sync_type);
    if (p.sync_type == sync::project::custom) {
        // Another template in its place would be stored at Finish as if the user had chosen it.
        choose_template(p.template_name);
    } else if (const int item = template_index(p.template_name); item >= 0) {
        // A built-in type does not use the template, so a listed one is only preselected and no
        // missing name is noted.
        templateName->setCurrentIndex(item);
    }
    recursive->setChecked(p.recursive);
    show_value(*fileTimeThreshold, p.time_tolerance);
    (p.rotation ? rotationYes : rotationNo)->setChecked(true);
    attachTimeStamp->setChecked(p.attach_time_stamp);
    winUseVolumeShadowCopy->setChecked(p.use_shadow_copy);
    includeFilenameFilter->setText(to_qstring(p.include_files));
    excludeFilenameFilter->setText(to_qstring(p.exclude_files));
    includeFoldernameFilter->setText(to_qstring(p.include_folders));
    excludeFoldernameFilter->setText(to_qstring(p.exclude_folders));
    show_size_filter(include_size_widgets(*this), include_size_fields(project));
    show_size_filter(exclude_size_widgets(*this), exclude_size_fields(project));
    includeAfter->setChecked(p.include_after);
    show_time(*includeAfterTime, p.include_after_time);
    includeBefore->setChecked(p.include_before);
    show_time(*includeBeforeTime, p.include_before_time);
    excludeAfter->setChecked(p.exclude_after);
    show_time(*excludeAfterTime, p.exclude_after_time);
    excludeBefore->setChecked(p.exclude_before);
    show_time(*excludeBeforeTime, p.exclude_before_time);
    shortcut->setChecked(p.shortcut);
    shortcutPath->setText(to_qstring(p.shortcut_folder));
    enableSchedule->setChecked(p.schedule);
    show_index(*scheduleFrequency, p.frequency);
    // show_index causes no signal when the index is already current, so the page and the start
    // time are set directly as well.
    scheduleFreqChangedSlot(p.frequency);
    // Numbers that make no time of day, such as hour 24, give an invalid QTime, which the edit
    // ignores.
    scheduleStartTime->setTime(QTime(p.start_hour, p.start_minute, p.start_second));
    show_value(*scheduleIntervalDaily, p.daily_interval);
    show_value(*scheduleIntervalWeekly, p.weekly_interval);
    show_value(*scheduleIntervalMonthly, p.month_day);
    for (const auto& [box, bit] : weekdays())
        box->setChecked((p.weekdays & bit) != 0);
    // A date that does not exist, such as 30 February or one of all zeros, leaves the date the
    // edit already has.
    if (const QDate once(p.once_year, p.once_month, p.once_day); once.isValid())
        scheduleOnceDate->setDate(once);
    scheduleUserInfo->setChecked(p.run_as);
    // The record holds the protected form of both texts; they are unprotected only to fill the
    // fields, and take_fields protects them again.
    scheduleUsername->setText(to_qstring(sync::unprotect_credential(p.run_as_user)));
    schedulePassword->setText(to_qstring(sync::unprotect_credential(p.run_as_password)));
    realtime->setChecked(p.realtime);
    show_button(*startup_buttons, p.realtime_startup);
    realtimeRename->setChecked(p.realtime_rename);
}

// This overwrites project, the name included, so a caller that needs the loaded name must copy it
// before. Nothing is stored here: after a failed save project holds the fields and not what is on
// disk, which is why renew_registration keeps its own copy.
void dialog::take_fields() {
    auto& p = project;
    p.name = from_qstring(projectName->text());
    p.comment = from_qstring(projectComment->text());
    p.modified = unsigned_seconds(core::current_time());
    // The folders come from the lists and not from the single-line fields, which may show a folder
    // that is no longer in the first row.
    p.left_folders = folder_texts(rows(*leftDirectoryList));
    p.right_folders = folder_texts(rows(*rightDirectoryList));
    p.folder_mode = folderSelect->currentIndex();
    // exclusive_group checked a first button and an exclusive group does not let a click clear it,
    // so this is a real id and not the -1 of an empty choice.
    p.sync_type = template_buttons->checkedId();
    // With no template current the name stays as loaded: a built-in type does not use it.
    if (templateName->currentIndex() >= 0)
        p.template_name = from_qstring(templateName->currentText());
    p.recursive = recursive->isChecked();
    p.time_tolerance = fileTimeThreshold->value();
    p.rotation = rotation_buttons->checkedId() != 0;
    p.attach_time_stamp = attachTimeStamp->isChecked();
    p.use_shadow_copy = winUseVolumeShadowCopy->isChecked();
    p.include_files = from_qstring(includeFilenameFilter->text());
    p.exclude_files = from_qstring(excludeFilenameFilter->text());
    p.include_folders = from_qstring(includeFoldernameFilter->text());
    p.exclude_folders = from_qstring(excludeFoldernameFilter->text());
    take_size_filter(include_size_widgets(*this), include_size_fields(p));
    take_size_filter(exclude_size_widgets(*this), exclude_size_fields(p));
    p.include_after = includeAfter->isChecked();
    p.include_after_time = shown_time(*includeAfterTime);
    p.include_before = includeBefore->isChecked();
    p.include_before_time = shown_time(*includeBeforeTime);
    p.exclude_after = excludeAfter->isChecked();
    p.exclude_after_time = shown_time(*excludeAfterTime);
    p.exclude_before = excludeBefore->isChecked();
    p.exclude_before_time = shown_time(*excludeBeforeTime);
    p.shortcut = shortcut->isChecked();
    p.shortcut_folder = from_qstring(shortcutPath->text());
    p.schedule = enableSchedule->isChecked();
    p.frequency = scheduleFrequency->currentIndex();
    const QTime start = scheduleStartTime->time();
    p.start_hour = start.hour();
    p.start_minute = start.minute();
    p.start_second = start.second();
    p.daily_interval = scheduleIntervalDaily->value();
    p.weekly_interval = scheduleIntervalWeekly->value();
    p.month_day = scheduleIntervalMonthly->value();
    // The mask must start from zero, since the loop adds to the loaded value otherwise: 0x22 with
    // Monday still checked would become 0x24, another set of days.
    p.weekdays = 0;
    for (const auto& [box, bit] : weekdays())
        if (box->isChecked())
            p.weekdays += bit;
    const QDate once = scheduleOnceDate->date();
    p.once_year = once.year();
    p.once_month = once.month();
    p.once_day = once.day();
    p.run_as = scheduleUserInfo->isChecked();
    // Only the protected form is kept: the typed texts go nowhere else.
    p.run_as_user = sync::protect_credential(from_qstring(scheduleUsername->text()));
    p.run_as_password = sync::protect_credential(from_qstring(schedulePassword->text()));
    p.realtime = realtime->isChecked();
    p.realtime_startup = startup_buttons->checkedId();
    p.realtime_rename = realtimeRename->isChecked();
}

// The steps run from what can be undone to what cannot: the stored run is taken in and old
// histories are cleared, the new file is written, the histories move, and the old file goes last.
// core::run_refused is not caught here and passes on to save_project, which shows its message.
bool dialog::store_project(const std::string& old_name) {
    const save_failure_box box{
        tr("Error"),
        tr("There was an error saving the project! Please make sure you have sufficient disk space.")};
    try {
        const core::application::project_store store(core::application::profile());
        // An empty old name means a new project, which has no earlier file to erase.
        const bool renamed = !old_name.empty() && old_name != project.name;
        // This has to come before the save, or the save would overwrite what a run has stored
        // since the project was loaded.
        gui::take_stored_run(project, old_name, window_save::settings);
        store_histories(old_name, false);
        // The old file goes only once the new one holds the project, or a rename whose file cannot
        // be written would lose it.
        if (!save_or_report(this, store, project.name, project, box))
            return false;
        if (renamed) {
            // When a history cannot be moved, this throws after trying to erase the new file. The
            // erase below is then not reached, and the project remains under its old name.
            store_histories(old_name, true);
            store.erase(old_name);
        }
        return true;
    } catch (const core::application::data_bad_object&) {
    } catch (const core::application::data_bad_io&) {
    } catch (const boost::filesystem::filesystem_error&) {
    }
    // The caught failures end in the same box that save_or_report was given; its own failures
    // returned above, so the user does not see two.
    show_save_failure(this, box, QString());
    return false;
}

// The old name is read first because take_fields replaces it. The dialog closes whether or not the
// save succeeded, and renew_registration reads accepted afterwards to choose between the new
// project and the loaded one.
void dialog::save_project() {
    const std::string old_name = project.name;
    take_fields();
    dump_project(core::debug, project);
    try {
        // When store_project throws, the assignment does not happen and accepted keeps its initial
        // false, so closeSlot rejects.
        accepted = store_project(old_name);
    } catch (const core::run_refused& failure) {
        show_error(QString::fromUtf8(failure.message()));
    }
    closeSlot();
}

void dialog::syncTemplatesSlot() {
    guarded(this, [this] {
        {
            // The inner block destroys the manager before the list is read again.
            templates::dialog manager(this);
            modal::exec(manager);
        }
        // The user may have renamed or removed the chosen template in the manager; the refill then
        // finds no row for it and shows it as missing.
        fill_templates();
    });
}

}  // namespace bv::gui::wizard
