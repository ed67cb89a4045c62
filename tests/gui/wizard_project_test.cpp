// The wizard's fields and the project record: a record loaded and finished is stored as it was
// loaded, the fields' edge cases as a person sees and stores them, and the summary that the wizard
// writes to the debug channel.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <boost/signals2/connection.hpp>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/log_channel.hpp"
#include "core/text.hpp"
#include "core/time.hpp"
#include "gui/dialogs/templates.hpp"
#include "gui/text.hpp"
#include "gui/wizard/dialog.hpp"
#include "gui/wizard/dump.hpp"
#include "platform/fake_service_manager.hpp"
#include "sync/archive.hpp"
#include "sync/credential.hpp"
#include "sync/template.hpp"
#include "tests/gui/window_support.hpp"
#include "tests/gui/wizard_support.hpp"

using bv::gui::wizard::dialog;
using bv::sync::project::object;

namespace {

// The record as its file holds it, so that a comparison shows every field.
QString archived(const object& record) {
    std::ostringstream text;
    bv::sync::write_archive(text, record);
    // fromStdString reads the bytes as UTF-8, so a folder name such as "Más fotos" stays readable
    // in a failure message.
    return QString::fromStdString(text.str());
}

// Midnight is taken in UTC, so the result does not depend on the time zone of the machine that
// runs the test.
std::int64_t utc_seconds(int year, int month, int day) {
    return QDateTime(QDate(year, month, day), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
}

// Every text piece written to the channel while it lives.
class channel_capture {
  public:
    // The slot holds this, so the object has to stay where it was built for as long as it is
    // connected.
    explicit channel_capture(bv::core::log_channel& channel)
        : connection_(channel.connect([this](const std::string& piece) { text += piece; })) {}
    // Declared before connection_, and the order matters: the text exists before the first piece
    // can arrive, and the connection is cut before the text is destroyed.
    std::string text;

  private:
    boost::signals2::scoped_connection connection_;
};

// A project that passes every check, as a load shows it and a finish stores it unchanged: no
// schedule, the form's own time threshold and intervals, and a valid once date.
object plain_project() {
    // template_name is left empty here. the_fields_edge_cases fills it in before loading, because
    // a finish stores the current item of the template list.
    object p;
    p.name = "Case";
    p.left_folders = {"/data/left"};
    p.right_folders = {"/data/right"};
    p.recursive = true;
    p.time_tolerance = 2;
    p.daily_interval = p.weekly_interval = p.month_day = 1;
    // 31 January 2030. The edge case with the invalid date changes just the month and the day of
    // it.
    p.once_year = 2030;
    p.once_month = 1;
    p.once_day = 31;
    return p;
}

// Every field set to a value other than its default, inside the widgets' ranges, the credentials
// protected; the template name is the caller's.
object every_field_set(const std::string& launchers, const std::string& user, const std::string& password) {
    object record;
    record.name = "Photos 2";
    record.comment = "Pictures to the backup disk";
    // A finish replaces this with the current time, so an old value makes it plain whether the
    // stamp was renewed.
    record.modified = 1'000;
    record.last_sync = 1'766'700'000;
    // A drive-like part with a colon and a backslash, a space and a letter outside ASCII:
    // characters that a storage with separators or escapes could split or alter.
    record.left_folders = {"/home/anna/C:\\Pictures", "/home/anna/Más fotos"};
    record.right_folders = {"/media/backup/Pictures"};
    record.folder_mode = bv::sync::project::each_with_first;
    record.sync_type = bv::sync::project::custom;
    record.recursive = true;
    record.time_tolerance = 7;
    record.rotation = true;
    record.rotation_index = 1;
    record.attach_time_stamp = true;
    record.use_shadow_copy = true;
    record.reserved = true;
    record.include_files = "*.jpg:*.png";
    record.exclude_files = "*.tmp";
    record.include_folders = "2024*";
    record.exclude_folders = "cache:.thumbnails";
    record.include_size = true;
    // Sizes must stay inside the spin boxes' ranges, 0 to 1024 for include and 0 to 99 for
    // exclude, or the load would change them and the record could not come back as it was.
    record.include_size_low = 10;
    record.include_size_high = 900;
    record.include_size_low_unit = 1;
    record.include_size_high_unit = 2;
    record.include_size_operator = 1;
    record.exclude_size = true;
    record.exclude_size_low = 3;
    record.exclude_size_high = 98;
    record.exclude_size_low_unit = 3;
    record.exclude_size_high_unit = 2;
    record.exclude_size_operator = 1;
    record.include_after = true;
    // The filter times are whole seconds and not whole minutes: 1'600'000'000 leaves 40 when
    // divided by 60. An edit that dropped the seconds would change the stored record.
    record.include_after_time = 1'600'000'000;
    record.include_before = true;
    record.include_before_time = 1'700'000'000;
    record.exclude_after = true;
    record.exclude_after_time = 1'650'000'000;
    record.exclude_before = true;
    record.exclude_before_time = 1'610'000'000;
    record.shortcut = true;
    record.shortcut_folder = launchers;
    record.schedule = true;
    // Item 1 of the frequency list is Weekly, the kind of schedule that goes with the weekdays
    // below.
    record.frequency = 1;
    record.start_hour = 8;
    record.start_minute = 15;
    record.start_second = 30;
    record.daily_interval = 3;
    record.weekly_interval = 2;
    record.month_day = 17;
    // Bit 0 is Sunday and bit 6 is Saturday, so 0x22, with bits 1 and 5 set, means Monday and
    // Friday.
    record.weekdays = 0x22;
    record.once_year = 2030;
    record.once_month = 1;
    record.once_day = 31;
    record.run_as = true;
    // The record holds the protected form of both credentials. The plain values are known just to
    // the caller, who needs them for its own comparisons.
    record.run_as_user = bv::sync::protect_credential(user);
    record.run_as_password = bv::sync::protect_credential(password);
    record.realtime = true;
    record.realtime_startup = 1;
    record.realtime_rename = true;
    return record;
}

// One edge case: what the stored record holds, what the person does before Finish, and how the
// stored record then differs from the loaded one.
struct field_case {
    const char* name;
    std::function<void(object&)> loaded;
    // Runs between the load and the finish. A failed QCOMPARE in here returns from the function
    // object alone: the test is marked as failed, but the case goes on to its finish.
    std::function<void(dialog&)> act;
    // Edits a copy of the loaded record, so a case that expects no change gives an empty function.
    std::function<void(object&)> stored;
};

}  // namespace

class wizard_project_test : public QObject {
    Q_OBJECT

    bv::platform::fake_service_manager manager;
    // Holds the fake for the lifetime of the test object. It is declared after manager, so it is
    // destroyed first and never outlives what it refers to.
    bv::platform::fake_service_manager::installed using_fake{manager};
    bv::testing::temp_folder launchers;

  private slots:
    // Runs once, before the tests. cleanup is for projects and registrations, so both templates
    // are meant to last the whole run, and a test that removes one has to store it again.
    void initTestCase() {
        bv::testing::store_template("Nightly");
        bv::testing::store_template("Archive");
    }
    // Qt Test calls this after each test function; the_fields_edge_cases also calls it by hand
    // after each of its cases.
    void cleanup() { bv::testing::clear_projects_and_registrations(); }

    void a_finished_record_is_stored_as_it_was_loaded() {
        const std::string user = "zoe.operator";
        const std::string password = "Tr0ub4dor&3 pass";
        object record = every_field_set(launchers.path().string(), user, password);

        // Connected before the dialog is built, so that what the load and the finish write to the
        // channel is captured as well.
        channel_capture debug(bv::core::debug);
        dialog wizard;
        // The template that the new dialog does not show as current, so that the load must choose it.
        QCOMPARE(wizard.templateName->count(), 2);
        // The name is read from the list and not written out, so the test does not depend on the
        // order in which the list shows the two templates.
        record.template_name = bv::gui::from_qstring(wizard.templateName->itemText(1));
        // Taken before the load and the finish, as the lower bound for the time stamp checked
        // below.
        const std::int64_t before = bv::core::current_time();
        wizard.load_project(record);
        QCOMPARE(wizard.schedulePassword->echoMode(), QLineEdit::Password);
        // The record holds the protected name, yet the field must show the plain one: the load
        // removes the protection.
        QCOMPARE(wizard.scheduleUsername->text(), QString::fromStdString(user));
        bv::testing::modal_recorder seam;
        // The answer has to be in place before the finish, because the warning box opens inside
        // it.
        seam.answer_box(0);  // another user's account: the schedule does not take
        bv::testing::press_finish(wizard);
        QVERIFY(seam.script_done());
        QCOMPARE(seam.calls.front().title, QStringLiteral("Schedule"));
        QCOMPARE(seam.calls.front().icon, bv::gui::modal::icon::warning);
        QVERIFY(wizard.accepted);
        QCOMPARE(wizard.result(), int(QDialog::Accepted));

        const object stored = bv::testing::stored_project(record.name);
        QVERIFY(stored.modified >= before && stored.modified <= bv::core::current_time());
        for (const auto& [value, plain] :
             {std::pair{stored.run_as_user, user}, std::pair{stored.run_as_password, password}}) {
            // The prefix shows that the value was stored in its protected form; the next line
            // shows that it still gives back the plain text.
            QVERIFY(value.starts_with("!zk1:"));
            QCOMPARE(bv::sync::unprotect_credential(value), plain);
        }
        // Starts as the loaded record and takes over three stored values: the renewed time stamp
        // and the two protected texts, whose plain forms were compared just above. Every other
        // archived field must match what was loaded.
        object expected = record;
        expected.modified = stored.modified;
        expected.run_as_user = stored.run_as_user;
        expected.run_as_password = stored.run_as_password;
        QCOMPARE(archived(stored), archived(expected));
        // The wizard's own record must agree with the file after the finish, including the new
        // time stamp.
        QVERIFY(wizard.project == stored);
        QVERIFY(bv::testing::has_launcher(record.name, launchers.path().string()));

        const std::string file = bv::testing::read_file(bv::testing::project_file(record.name));
        // The first and the last match differ just when the line occurs at least twice. With no
        // match both calls return npos, and the check fails as well.
        QVERIFY(debug.text.find("- Project name          : Photos 2\n") !=
                debug.text.rfind("- Project name          : Photos 2\n"));
        for (const std::string& secret : {user, password}) {
            // Each secret is looked for as plain text and as bare base64, in the project file and
            // in the debug text, since base64 alone would hide nothing.
            for (const std::string& form : {secret, bv::core::base64_encode(secret)}) {
                QVERIFY2(file.find(form) == std::string::npos, form.c_str());
                QVERIFY2(debug.text.find(form) == std::string::npos, form.c_str());
            }
        }
    }

    void the_fields_edge_cases() {
        // The date that a new dialog shows is not fixed in this test, so it is read from a fresh
        // one and used as the expected result for the invalid date.
        const QDate initial_once = dialog().scheduleOnceDate->date();
        // 2'148'595'200, just past the signed 32-bit limit of 2'147'483'647 and well below the
        // unsigned one of 4'294'967'295.
        const std::int64_t in_2038 = utc_seconds(2038, 2, 1);
        const QDateTime in_1965(QDate(1965, 6, 1), QTime(0, 0), Qt::UTC);
        const auto date_edits = [](dialog& w) {
            return std::vector<QDateTimeEdit*>{w.includeAfterTime, w.includeBeforeTime, w.excludeAfterTime,
                                               w.excludeBeforeTime};
        };
        const std::vector<field_case> cases = {
            {"size bounds above the maximum and intervals of 0",
             [](object& p) {
                 // 4'294'967'301. Cut to 32 bits it would become 5, a valid size, so the expected
                 // 1'024 shows that the value is limited before it is narrowed.
                 p.include_size_low = (std::int64_t(1) << 32) + 5;
                 p.include_size_high = 5'000;
                 p.exclude_size_low = 500;
                 // The first value above the exclude limit of 99, next to 500, which lies far
                 // above it.
                 p.exclude_size_high = 100;
                 p.daily_interval = p.weekly_interval = p.month_day = 0;
             },
             [](dialog& w) {
                 QCOMPARE(w.includeSizeArg0->value(), 1'024);
                 QCOMPARE(w.excludeSizeArg0->value(), 99);
                 QCOMPARE(w.scheduleIntervalDaily->value(), 1);
             },
             [](object& p) {
                 p.include_size_low = p.include_size_high = 1'024;
                 p.exclude_size_low = p.exclude_size_high = 99;
                 p.daily_interval = p.weekly_interval = p.month_day = 1;
             }},
            {"an invalid once date",
             [](object& p) {
                 // With the year 2030 this makes 30 February. The date field cannot take it and
                 // keeps the date it had.
                 p.once_month = 2;
                 p.once_day = 30;
             },
             [&](dialog& w) { QCOMPARE(w.scheduleOnceDate->date(), initial_once); },
             [&](object& p) {
                 // The finish stores what the field shows, so the invalid date in the record is
                 // replaced.
                 p.once_year = initial_once.year();
                 p.once_month = initial_once.month();
                 p.once_day = initial_once.day();
             }},
            {"the weekdays 0x41", [](object& p) { p.weekdays = 0x41; },
             [](dialog& w) {
                 // The boxes stand in bit order from Sunday, so the index is the bit number. 0x41
                 // has bits 0 and 6 set, and so just the first and the last box may be checked.
                 const QCheckBox* const days[] = {
                     w.scheduleWeeklySun, w.scheduleWeeklyMon, w.scheduleWeeklyTue, w.scheduleWeeklyWed,
                     w.scheduleWeeklyThu, w.scheduleWeeklyFri, w.scheduleWeeklySat};
                 for (int day = 0; day < 7; ++day)
                     QCOMPARE(days[day]->isChecked(), day == 0 || day == 6);
             },
             [](object&) {}},
            {"Monday to Friday",
             [](object& p) {
                 p.schedule = true;
                 p.frequency = 1;
                 p.weekdays = 0x41;
             },
             [](dialog& w) {
                 // Each click turns one box over, so the result is the loaded set inverted: 0x41 ^
                 // 0x7F = 0x3E, bits 1 to 5, Monday to Friday.
                 for (QCheckBox* day :
                      {w.scheduleWeeklySun, w.scheduleWeeklyMon, w.scheduleWeeklyTue, w.scheduleWeeklyWed,
                       w.scheduleWeeklyThu, w.scheduleWeeklyFri, w.scheduleWeeklySat})
                     day->click();
             },
             [](object& p) { p.weekdays = 0x3E; }},
            {"codes with no button or item",
             [](object& p) {
                 // Each code lies past the last choice of its control: the frequency list ends at
                 // 4, the units at 3 and the operators at 1. Such a code must fall back to the
                 // first choice, which is then stored as 0.
                 p.sync_type = 9;
                 p.realtime_startup = 4;
                 p.folder_mode = 5;
                 p.include_size_low_unit = 7;
                 p.exclude_size_operator = 2;
                 p.frequency = 6;
             },
             [](dialog& w) {
                 QVERIFY(w.templateBackup->isChecked());
                 // The frequency 6 names no item. The start time must be usable all the same, and
                 // the schedule kind is stored as 0, which is Daily.
                 QVERIFY(w.scheduleStartTime->isEnabled());
             },
             [](object& p) {
                 p.sync_type = p.realtime_startup = p.folder_mode = 0;
                 p.include_size_low_unit = p.exclude_size_operator = p.frequency = 0;
             }},
            {"Backup with a custom template selected",
             [](object& p) {
                 p.sync_type = bv::sync::project::custom;
                 p.template_name = "Nightly";
             },
             [](dialog& w) {
                 QCOMPARE(w.templateName->currentText(), QStringLiteral("Nightly"));
                 // Another template is picked before the type changes to Backup, so the stored
                 // name shows which one a finish keeps: the one current in the list, "Archive",
                 // and not the loaded "Nightly".
                 w.templateName->setCurrentIndex(w.templateName->findText("Archive"));
                 QTest::mouseClick(w.templateBackup, Qt::LeftButton);
             },
             [](object& p) {
                 p.sync_type = bv::sync::project::backup;
                 p.template_name = "Archive";
             }},
            {"filter dates of 2038",
             [&](object& p) {
                 p.include_after_time = p.include_before_time = in_2038;
                 // 59 seconds past a full minute, so that a lost seconds part would show in the
                 // stored record.
                 p.exclude_after_time = p.exclude_before_time = in_2038 + 59;
             },
             [](dialog&) {}, [](object&) {}},
            {"a stored time before 1970 read as 32-bit unsigned",
             [](object& p) { p.include_after_time = -1; },
             [](dialog& w) {
                 // -1 read as an unsigned 32-bit number is 4'294'967'295, the latest time the
                 // field accepts. The finish then stores that number in place of -1.
                 QCOMPARE(w.includeAfterTime->dateTime(), QDateTime::fromSecsSinceEpoch(UINT32_MAX));
             },
             [](object& p) { p.include_after_time = UINT32_MAX; }},
            {"filter dates of 1965 typed", [](object&) {},
             [&](dialog& w) {
                 for (QDateTimeEdit* edit : date_edits(w)) {
                     QCOMPARE(edit->minimumDateTime(), QDateTime::fromSecsSinceEpoch(0));
                     QCOMPARE(edit->maximumDateTime(), QDateTime::fromSecsSinceEpoch(UINT32_MAX));
                     // 1965 lies before the minimum of the field, which is the start of 1970, so
                     // the field moves the date up to it and 0 is stored.
                     edit->setDateTime(in_1965);
                     QCOMPARE(edit->dateTime(), QDateTime::fromSecsSinceEpoch(0));
                 }
             },
             [](object& p) {
                 p.include_after_time = p.include_before_time = p.exclude_after_time = p.exclude_before_time =
                     0;
             }},
        };
        // A save takes the list's current item whatever the type: the one a load of "" leaves.
        const std::string first_template = bv::gui::from_qstring(dialog().templateName->itemText(0));
        for (const field_case& each : cases) {
            object loaded = plain_project();
            // Set before the case's own changes, so that a case can still choose another template,
            // as the Backup one does.
            loaded.template_name = first_template;
            each.loaded(loaded);
            // A new dialog for each case, so that no field keeps a value from the case before.
            dialog wizard;
            wizard.load_project(loaded);
            each.act(wizard);
            bv::testing::press_finish(wizard);
            QVERIFY2(wizard.accepted, each.name);
            const object stored = bv::testing::stored_project(loaded.name);
            object expected = loaded;
            each.stored(expected);
            expected.modified = stored.modified;
            // Compared by hand and not with QCOMPARE, so that the failure message carries the name
            // of the case and both records in full.
            if (archived(stored) != archived(expected))
                QFAIL(qPrintable(QString(each.name) + ":\n" + archived(stored) + "\ninstead of\n" +
                                 archived(expected)));
            // Each case stores its project under the same name, "Case", and Qt Test would clean up
            // just once, after the last of them.
            cleanup();
        }
    }

    void a_new_project_finished_at_once_takes_the_forms_values() {
        dialog wizard;
        QTest::keyClicks(wizard.projectName, "Fresh");
        QTest::keyClicks(wizard.leftDirectory, "/data/l");
        QTest::keyClicks(wizard.rightDirectory, "/data/r");
        bv::testing::press_finish(wizard);
        QVERIFY(wizard.accepted);
        const object stored = bv::testing::stored_project("Fresh");
        QCOMPARE(stored.left_folders, std::vector<std::string>{"/data/l"});
        QCOMPARE(stored.right_folders, std::vector<std::string>{"/data/r"});
        // Nothing was typed or clicked for these three: they come from boxes that are already
        // checked in a new form.
        QVERIFY(stored.schedule && stored.run_as && stored.recursive);
        QCOMPARE(stored.frequency, 0);
        QCOMPARE(stored.daily_interval, 1);
        QCOMPARE(stored.weekly_interval, 1);
        QCOMPARE(stored.month_day, 1);
        QCOMPARE(stored.time_tolerance, 2);
        QCOMPARE(stored.run_as_user, std::string());
        // Without another user's account the schedule takes effect, unlike in
        // a_finished_record_is_stored_as_it_was_loaded, where the finish shows a warning.
        QVERIFY(bv::testing::has_job("Fresh"));
    }

    // The removed template is not replaced by another the person did not choose.
    void the_manager_s_removal_of_the_current_template_shows_at_once() {
        dialog wizard;
        // The missingTemplate check at the end uses isVisible, which is true just when the dialog
        // and the page around the label are shown too.
        wizard.show();
        wizard.templateCustom->click();
        wizard.templateName->setCurrentIndex(1);
        const QString kept = wizard.templateName->itemText(0);
        const QString removed = wizard.templateName->currentText();
        bv::testing::modal_recorder seam;
        // The function is stored now and runs when the Manage Templates click opens the dialog. It
        // refers to removed, which outlives that click.
        seam.answer_dialog([&removed](QDialog& shown) {
            // A cast to a reference throws if some other dialog was opened, so a wrong window
            // cannot pass unnoticed.
            auto& manager = dynamic_cast<bv::gui::templates::dialog&>(shown);
            const auto found = manager.templateList->findItems(removed, Qt::MatchExactly);
            if (found.size() != 1)
                return int(QDialog::Rejected);
            manager.templateList->setCurrentItem(found.front());
            QTest::mouseClick(manager.removeTemplateButton, Qt::LeftButton);
            // The manager is closed as rejected after the removal, so the wizard has to refresh
            // its list whatever result the dialog returns.
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(wizard.settingsButton, Qt::LeftButton);
        QTest::mouseClick(wizard.manageTemplatesButton, Qt::LeftButton);
        QVERIFY(seam.script_done());
        QCOMPARE(seam.calls.front().parent, &wizard);
        QCOMPARE(wizard.templateName->count(), 1);
        QCOMPARE(wizard.templateName->itemText(0), kept);
        // The remaining template must not become current by itself: -1 means that nothing is
        // chosen.
        QCOMPARE(wizard.templateName->currentIndex(), -1);
        QVERIFY(wizard.missingTemplate->isVisible());
        QVERIFY(wizard.missingTemplate->text().contains("\"" + removed + "\""));
        // Stored again because initTestCase runs once, and other tests need both templates
        // whatever their order.
        bv::testing::store_template(bv::gui::from_qstring(removed));
    }

    void the_summary_is_written_piece_by_piece() {
        // A channel of its own, so that pieces holds just what dump_project writes.
        bv::core::log_channel channel(bv::core::stdout_sink{}, false);
        std::vector<std::string> pieces;
        channel.connect([&pieces](const std::string& piece) { pieces.push_back(piece); });
        const auto dumped = [&](const object& record) {
            // Cleared on each call, so that the text returned belongs to one record alone.
            pieces.clear();
            bv::gui::wizard::dump_project(channel, record);
            std::string text;
            for (const auto& piece : pieces)
                text += piece;
            return text;
        };

        // Everything the summary leaves out is set, so that the whole text shows it is left out.
        object mirrored = every_field_set("/LAUNCHERS", "zoe", "secret");
        mirrored.name = "Mirrored";
        // A last sync of 0 is written as "Never." and not as a date in 1970.
        mirrored.last_sync = 0;
        mirrored.left_folders = {"/l0", "/l1"};
        mirrored.right_folders = {"/r0"};
        mirrored.sync_type = bv::sync::project::mirror;
        mirrored.recursive = false;
        mirrored.realtime = false;
        // 4294967301 needs more than 32 bits, so the summary would show 5 if the size were
        // narrowed on its way.
        mirrored.include_size_high = (std::int64_t(1) << 32) + 5;
        mirrored.exclude_size = false;
        // The exclude filter is off and these values fit no control, yet the summary writes them
        // as they are: it reads the record and neither checks nor limits it.
        mirrored.exclude_size_low = -3;
        mirrored.exclude_size_operator = 7;
        // The whole text is compared, so the comment, the folder masks, the filter dates, the
        // shortcut, the schedule and the credentials are all shown to be left out. A second folder
        // gets a line of its own, marked with >>.
        QCOMPARE(QString::fromStdString(dumped(mirrored)),
                 QStringLiteral("- Project name          : Mirrored\n"
                                "- Last sync             : Never.\n"
                                "- Left directory        : /l0\n"
                                "- Left directory      >>: /l1\n"
                                "- Right directory       : /r0\n"
                                "- Sub-folders           : Disabled\n"
                                "- Real-time sync        : N/A\n"
                                "- Sync type             : Mirror.\n\n"
                                "- Include Filename Filter   : *.jpg:*.png\n"
                                "- Exclude Filename Filter   : *.tmp\n"
                                "- Include Size Filter       : True\n"
                                "- Include filesize arg0     : 10\n"
                                "- Include filesize arg1     : 4294967301\n"
                                "- Include filesize unit0    : 1\n"
                                "- Include filesize unit1    : 2\n"
                                "- Include operator          : 1\n"
                                "- Exclude Size Filter       : False\n"
                                "- Exclude filesize arg0     : -3\n"
                                "- Exclude filesize arg1     : 98\n"
                                "- Exclude filesize unit0    : 3\n"
                                "- Exclude filesize unit1    : 2\n"
                                "- Exclude operator          : 7\n"));
        // The text has 22 lines, so more than 20 pieces means that it is not written in one go. A
        // listener has to join the pieces before it searches them.
        QVERIFY(pieces.size() > 20);

        object custom = plain_project();
        custom.sync_type = bv::sync::project::custom;
        custom.template_name = "T";
        custom.last_sync = 1'766'700'000;
        custom.realtime = true;
        const std::string text = dumped(custom);
        // The expected time comes from the same time_text function, so the check does not depend
        // on the local time zone.
        QVERIFY(text.find("- Last sync             : " + bv::core::time_text(custom.last_sync) + "\n") !=
                std::string::npos);
        QVERIFY(text.find("- Sub-folders           : Enabled\n- Real-time sync        : Enabled\n") !=
                std::string::npos);
        QVERIFY(text.find("- Sync type             : Custom : T.\n\n- Include Filename Filter") !=
                std::string::npos);
        // A type with no name gives an empty entry, and the final period is left out too.
        custom.sync_type = 9;
        QVERIFY(dumped(custom).find("- Sync type             : \n\n- Include") != std::string::npos);
    }
};

QTEST_MAIN(wizard_project_test)
#include "wizard_project_test.moc"
