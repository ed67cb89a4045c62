// The preferences dialog opened from the main window: its form, a stored record shown and written
// back, the edge cases of typing and clicking, the folder choosers and help, start at log-in and the
// tray after OK, and the failures to store a credential or the record.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/application.hpp"
#include "core/system.hpp"
#include "core/text.hpp"
#include "gui/dialogs/preferences.hpp"
#include "gui/main_dialog.hpp"
#include "gui/trayicon.hpp"
#include "sync/credential.hpp"
#include "tests/gui/preferences_support.hpp"
#include "tests/gui/window_support.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using bv::gui::main_dialog;
using bv::gui::preferences::dialog;
using bv::testing::main_dialog_access;
using bv::testing::modal_call;
using bv::testing::modal_recorder;
using record = bv::sync::preferences::object;
namespace fs = std::filesystem;

// Typed, sealed and then searched for in the written file, in clear and as base64. It must
// therefore not occur in any other stored field, or the searches would find that one.
const std::string password = "s3cret:pa55";

// Every field away from its default; the credentials are protected.
record full_record() {
    // The round trip compares whole records. A field left at its default here would pass even if
    // the dialog neither showed nor stored it, so a new field of the record needs a value of its
    // own in this function.
    record r;
    // Mode 2 is the button logPerProject.
    r.log_mode = 2;
    r.log_folder = "/home/anna/logs";
    r.log_errors = true;
    r.pre_sync = true;
    r.pre_sync_commands = {"mount /media/backup", "echo start"};
    r.post_sync = true;
    r.post_sync_commands = {"umount /media/backup", "echo done"};
    r.post_sync_wait = true;
    r.safe_sync = true;
    // The accents here and in the sender's name check that text passes as UTF-8 in both
    // directions, from the record to the field and back.
    r.backup_folder = "/media/sauvegarde/Été à garder";
    r.backup_replaced = true;
    r.backup_deleted = true;
    // Within the spin box's range of 0 to 99; a larger count would be cut to 99 and the round trip
    // would fail.
    r.backup_runs_kept = 7;
    r.mail_report = true;
    r.smtp_server = "mail.example.org";
    r.smtp_port = 587;
    r.sender_name = "Zoë Zarn";
    r.sender_address = "zarn@example.org";
    r.recipient_name = "Ann";
    r.recipient_address = "ann@example.org";
    r.attach_log = true;
    r.smtp_auth = true;
    // Type 2 is the Plain button, type 1 the Login button.
    r.smtp_auth_type = 2;
    // Sealed already at this point, so that the save of the fixture leaves both as they are. The
    // round trip can then tell this sealing from the one that OK makes.
    r.smtp_user = bv::sync::protect_credential("ann");
    r.smtp_password = bv::sync::protect_credential(password);
    r.tray_icon = true;
    r.close_to_tray = true;
    r.start_minimized = true;
    r.autostart = true;
    r.autostart_all_users = true;
    return r;
}

// fromStdString reads the bytes as UTF-8, the encoding of the record's strings.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Gives the rows from top to bottom, so a comparison with the result checks the order of the
// commands as well as their text.
QStringList items(const QListWidget* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// Whether a stored credential is in the protected form: the form a save leaves as it is.
bool sealed(const std::string& stored) {
    // Empty text is ruled out first: a field without a credential must not pass for a protected
    // one.
    return !stored.empty() && bv::sync::stored_credential(stored) == stored;
}

// A person's edit of every tab.
void edit_every_tab(dialog& box) {
    // Clicks toggle, so on full_record they turn the switches off, here autostart from true to
    // false. click() does nothing on a disabled button, so the record must have the mail and event
    // groups switched on for these edits to take effect.
    box.autostart->click();
    box.trayMinimized->click();
    box.tabWidget->setCurrentIndex(1);
    box.backupPath->setText("/elsewhere");
    box.backupMax->setValue(3);
    box.safeSync->setChecked(false);
    box.tabWidget->setCurrentIndex(2);
    box.mailServer->setText("other.example.org");
    box.mailAuthTypeLogin->click();
    // The field holds the loaded password, and keyClicks adds to what is there; without the clear
    // the edit would only lengthen it.
    box.mailAuthPass->clear();
    QTest::keyClicks(box.mailAuthPass, "typed");
    box.tabWidget->setCurrentIndex(3);
    box.logPerRun->click();
    box.logErrors->click();
    box.tabWidget->setCurrentIndex(4);
    QTest::keyClicks(box.preEvent, "echo more");
    box.preAddButton->click();
    // Remove acts on the current row, so one has to be made current first; row 0 is the umount
    // command.
    box.postEventList->setCurrentRow(0);
    box.postRemoveButton->click();
    box.postEventsWait->click();
}

}  // namespace

class preferences_dialog_test : public QObject {
    Q_OBJECT

    bv::testing::preferences_fixture fixture;
    // A member rather than a local, so that cleanup can destroy the window even when a test leaves
    // early through a failed check.
    std::unique_ptr<main_dialog> window;

    // A window on this stored record.
    main_dialog& window_on(const record& stored) {
        // The order matters: the previous window goes first, then the record is written, and only
        // then is the new window built, which takes its preferences from the file. The reference
        // returned holds until the next call or cleanup.
        window.reset();
        bv::testing::store_preferences(stored);
        window = std::make_unique<main_dialog>();
        return *window;
    }
    // The record the window holds in memory, as against stored_preferences(), which gives the one
    // in the file. Tests compare the two to show that OK changed both alike.
    const record& kept() { return main_dialog_access::preferences(*window); }
    // Finds a tray menu entry by its exact text. The window must have its tray icon already, so a
    // caller switches the tray on in the record and forces it available before building the
    // window.
    static QAction* tray_entry(main_dialog& shown_on, const char* text) {
        for (QAction* entry : shown_on.findChild<bv::gui::trayicon*>()->menu()->actions())
            if (entry->text() == QString::fromLatin1(text))
                return entry;
        // QFAIL would return without a value, which a function returning a pointer cannot do.
        // qFail only records the failure, and the function then returns null.
        QTest::qFail(qPrintable(QString("no tray entry ") + text), __FILE__, __LINE__);
        return nullptr;
    }

  private slots:
    // QTest runs init before each test and cleanup after each, failed ones included, so no test
    // starts from the files or the window of another.
    void init() { fixture.init(); }
    void cleanup() {
        // Tests that force the tray on do not undo it themselves; clearing the override here also
        // covers those that stop halfway.
        bv::gui::trayicon::set_available_for_testing(std::nullopt);
        window.reset();
        // remove_all, not remove: one test puts a folder with contents in place of this file.
        std::filesystem::remove_all(bv::testing::globals_path());
        fixture.cleanup();
    }

    void the_form_holds_every_control_with_its_design_text() {
        modal_recorder seam;
        bv::testing::open_preferences(window_on({}), seam, [](dialog& box) {
            // The outer lambda returns a dialog result, but QCOMPARE and QVERIFY leave a function
            // with a bare return. The inner lambda returns nothing, so the macros compile there; a
            // failed check skips the remaining checks, and the dialog still gets its answer.
            [&] {
                QCOMPARE(box.objectName(), QStringLiteral("basic_preferences_dialog"));
                QCOMPARE(box.windowTitle(), QStringLiteral("Zarn - Preferences"));
                QCOMPARE(box.size(), QSize(475, 515));
                // Qt sets this attribute on a parentless dialog by default. Left on, closing the
                // preferences while the main window is hidden in the tray would count as closing
                // the last window and end the program.
                QVERIFY(!box.testAttribute(Qt::WA_QuitOnClose));
                QVERIFY(box.parentWidget() == nullptr);

                // The object names do not follow the tab order: General, the first tab, is tab_5,
                // and Pre/Post Events, the last, is tab_3. The tables below look the pages up by
                // these names.
                const QStringList tabs{"tab_5", "tab", "tab_2", "tab_4", "tab_3"};
                const QStringList titles{"General", "Safe Sync", "Email Reports", "Logs", "Pre/Post Events"};
                QCOMPARE(box.tabWidget->count(), 5);
                for (int i = 0; i < 5; ++i) {
                    QCOMPARE(box.tabWidget->widget(i)->objectName(), tabs[i]);
                    QCOMPARE(box.tabWidget->tabText(i), titles[i]);
                }
                QCOMPARE(box.tabWidget->currentIndex(), 0);

                // Each control, the tab it lies on, and the group that holds it.
                const struct {
                    const char* name;
                    // Compared exactly, mnemonic ampersands included: "&OK" is not "OK".
                    const char* text;
                    // Null for the three buttons outside the tab pages, which skips the check of
                    // the page.
                    const char* tab;
                    // Null for a control that lies on its page without a checkable group around
                    // it.
                    const char* group;
                } controls[] = {
                    {"autostart", "Start Zarn at system startup.", "tab_5", nullptr},
                    {"autostartAll", "Start for all users.", "tab_5", nullptr},
                    {"trayIcon", "Enabled.", "tab_5", nullptr},
                    {"trayMinimize", "Minimize to tray when the window is closed.", "tab_5", nullptr},
                    {"trayMinimized", "Start Minimized.", "tab_5", nullptr},
                    {"backupFolderBrowseButton", "", "tab", "safeSync"},
                    {"backupOverwrite", "Backup overwritten files.", "tab", "safeSync"},
                    {"backupDelete", "Backup deleted files.", "tab", "safeSync"},
                    {"mailAttachReport", "Include detailed log.", "tab_2", "mailEnable"},
                    {"mailAuthEnabled", "Server requires authentication.", "tab_2", "mailEnable"},
                    {"mailAuthTypeLogin", "Login", "tab_2", "mailEnable"},
                    {"mailAuthTypePlain", "Plain", "tab_2", "mailEnable"},
                    {"sendTestEmail", "Send test email", "tab_2", "mailEnable"},
                    {"logPathButton", "", "tab_4", nullptr},
                    {"logErrors", "Write errors to log.", "tab_4", nullptr},
                    {"logNone", "None.", "tab_4", nullptr},
                    {"logSingleFile", "One common log file.", "tab_4", nullptr},
                    {"logPerProject", "Seperate log file for each project.", "tab_4", nullptr},
                    {"logPerRun", "Seperate log file for each run.", "tab_4", nullptr},
                    {"preAddButton", "Add", "tab_3", "preEvents"},
                    {"preRemoveButton", "Remove", "tab_3", "preEvents"},
                    {"postAddButton", "Add", "tab_3", "postEvents"},
                    {"postRemoveButton", "Remove", "tab_3", "postEvents"},
                    {"postEventsWait", "Wait for the child processes to exit. ( Only affects post commands )",
                     "tab_3", "postEvents"},
                    {"helpButton", "", nullptr, nullptr},
                    {"buttonOk", "&OK", nullptr, nullptr},
                    {"buttonCancel", "&Cancel", nullptr, nullptr},
                };
                for (const auto& c : controls) {
                    auto* control = bv::testing::child<QAbstractButton>(box, c.name);
                    QVERIFY(control);
                    QCOMPARE(control->text(), QString::fromUtf8(c.text));
                    if (c.tab)
                        QVERIFY2(bv::testing::child<QWidget>(box, c.tab)->isAncestorOf(control), c.name);
                    if (c.group)
                        QVERIFY2(bv::testing::child<QGroupBox>(box, c.group)->isAncestorOf(control), c.name);
                }
                // These have no fixed text to compare, only a place, and they are of several
                // classes, so they are looked up as plain QWidget.
                const struct {
                    const char* name;
                    const char* tab;
                    const char* group;
                } fields[] = {
                    {"backupPath", "tab", "safeSync"},
                    {"backupMax", "tab", "safeSync"},
                    {"mailServer", "tab_2", "mailEnable"},
                    {"mailServerPort", "tab_2", "mailEnable"},
                    {"mailSenderName", "tab_2", "mailEnable"},
                    {"mailSenderAddress", "tab_2", "mailEnable"},
                    {"mailRecipientName", "tab_2", "mailEnable"},
                    {"mailRecipientAddress", "tab_2", "mailEnable"},
                    {"mailAuthUser", "tab_2", "mailEnable"},
                    {"mailAuthPass", "tab_2", "mailEnable"},
                    {"logPath", "tab_4", nullptr},
                    {"preEvent", "tab_3", "preEvents"},
                    {"preEventList", "tab_3", "preEvents"},
                    {"postEvent", "tab_3", "postEvents"},
                    {"postEventList", "tab_3", "postEvents"},
                };
                for (const auto& f : fields) {
                    auto* field = bv::testing::child<QWidget>(box, f.name);
                    QVERIFY(field);
                    QVERIFY2(bv::testing::child<QWidget>(box, f.tab)->isAncestorOf(field), f.name);
                    if (f.group)
                        QVERIFY2(bv::testing::child<QGroupBox>(box, f.group)->isAncestorOf(field), f.name);
                }
                const struct {
                    const char* tab;
                    QStringList labels;
                } labels[] = {
                    {"tab_5", {"System Tray Icon:"}},
                    {"tab", {"Backup folder:", "Keep only:", "backups. ( 0 means unlimited )"}},
                    {"tab_2",
                     {"SMTP Server:", "Port:", "Sender Name:", "Sender Email:", "Reciepient Name:",
                      "Reciepient Address:", "Type:", "Username:", "Password:"}},
                    {"tab_4", {"Save logs in:", "Log File:"}},
                    {"tab_3", {"Command", "Command"}},
                };
                for (const auto& tab : labels) {
                    // The whole list is compared, so a label too many fails as surely as a missing
                    // one. findChildren walks the object tree, which makes the order of the labels
                    // in that tree count too.
                    QStringList shown;
                    for (const QLabel* label :
                         bv::testing::child<QWidget>(box, tab.tab)->findChildren<QLabel*>())
                        shown << label->text();
                    QCOMPARE(shown, tab.labels);
                }
                const struct {
                    const char* name;
                    const char* title;
                } groups[] = {{"safeSync", "Safe Sync"},
                              {"mailEnable", "Email Notifications"},
                              {"preEvents", "Pre Sync Commands"},
                              {"postEvents", "Post Sync Execute"}};
                for (const auto& g : groups) {
                    auto* group = bv::testing::child<QGroupBox>(box, g.name);
                    QCOMPARE(group->title(), QString::fromLatin1(g.title));
                    // An unchecked group box disables the controls inside it. The e-mail case
                    // further down depends on that, and the event buttons can only be clicked
                    // while their group is checked.
                    QVERIFY2(group->isFlat() && group->isCheckable(), g.name);
                }
                QVERIFY(bv::testing::child<QWidget>(box, "tab_3")->isAncestorOf(box.postEvents));
                // The label beside the box gives 0 the meaning of unlimited, so 0 has to be
                // allowed.
                QCOMPARE(box.backupMax->minimum(), 0);
                QCOMPARE(box.backupMax->maximum(), 99);
                QCOMPARE(box.mailAuthPass->echoMode(), QLineEdit::Password);
                QVERIFY(box.mailServerPort->maximumWidth() <= 40);
                QVERIFY(box.preEventList->maximumHeight() <= 100);
                QVERIFY(box.postEventList->maximumHeight() <= 100);
                QVERIFY(box.buttonOk->isDefault());
                // A push button in a QDialog is autoDefault unless told otherwise and becomes the
                // default while it has the focus. Help must not take Return away from OK.
                QVERIFY(!box.helpButton->isDefault() && !box.helpButton->autoDefault());
                QVERIFY(box.helpButton->isFlat());
                QVERIFY(box.helpButton->maximumWidth() <= 32 && box.helpButton->maximumHeight() <= 32);
                QCOMPARE(box.helpButton->shortcut(), QKeySequence(Qt::Key_F1));
                QVERIFY(!box.helpButton->icon().isNull());
                QVERIFY(!box.sendTestEmail->icon().isNull());
                QVERIFY(!box.backupFolderBrowseButton->icon().isNull());
                QVERIFY(!box.logPathButton->icon().isNull());
            }();
            return QDialog::Rejected;
        });
        QVERIFY(seam.script_done());
        // Call 0 is the preferences dialog itself. Whatever it opens in turn, a folder chooser, a
        // box or the help page, is therefore recorded from index 1 on, here and in the tests
        // below.
        QCOMPARE(seam.calls.at(0).title, QStringLiteral("Zarn - Preferences"));
        QCOMPARE(seam.calls.at(0).parent, nullptr);

        // The menu reaches the same command.
        modal_recorder again;
        // Nothing about the form is checked a second time; the answer being used up is enough to
        // show that the menu action opens a dialog.
        again.answer_dialog([](QDialog&) { return QDialog::Rejected; });
        window->filePreferencesAction->trigger();
        QVERIFY(again.script_done());
    }

    void a_stored_record_is_shown_and_ok_stores_it_with_the_credentials_sealed_anew() {
        const record stored = full_record();
        main_dialog& shown_on = window_on(stored);
        modal_recorder seam;
        bv::testing::open_preferences(shown_on, seam, [](dialog& box) {
            [&] {
                QVERIFY(box.logPerProject->isChecked());
                QCOMPARE(box.logPath->text(), QStringLiteral("/home/anna/logs"));
                QVERIFY(box.logErrors->isChecked());
                QVERIFY(box.preEvents->isChecked());
                QCOMPARE(items(box.preEventList), QStringList({"mount /media/backup", "echo start"}));
                QVERIFY(box.postEvents->isChecked());
                QCOMPARE(items(box.postEventList), QStringList({"umount /media/backup", "echo done"}));
                QVERIFY(box.postEventsWait->isChecked());
                QVERIFY(box.safeSync->isChecked());
                QCOMPARE(box.backupPath->text(), QString::fromUtf8("/media/sauvegarde/Été à garder"));
                QVERIFY(box.backupOverwrite->isChecked() && box.backupDelete->isChecked());
                QCOMPARE(box.backupMax->value(), 7);
                QVERIFY(box.mailEnable->isChecked());
                QCOMPARE(box.mailServer->text(), QStringLiteral("mail.example.org"));
                QCOMPARE(box.mailServerPort->text(), QStringLiteral("587"));
                QCOMPARE(box.mailSenderName->text(), QString::fromUtf8("Zoë Zarn"));
                QCOMPARE(box.mailSenderAddress->text(), QStringLiteral("zarn@example.org"));
                QCOMPARE(box.mailRecipientName->text(), QStringLiteral("Ann"));
                QCOMPARE(box.mailRecipientAddress->text(), QStringLiteral("ann@example.org"));
                QVERIFY(box.mailAttachReport->isChecked() && box.mailAuthEnabled->isChecked());
                // The two buttons exclude each other, so both are checked: type 2 must select
                // Plain and leave Login off.
                QVERIFY(box.mailAuthTypePlain->isChecked() && !box.mailAuthTypeLogin->isChecked());
                QCOMPARE(box.mailAuthUser->text(), QStringLiteral("ann"));
                QCOMPARE(box.mailAuthPass->text(), q(password));
                // text() gives the real password whatever the echo mode; displayText() gives what
                // a person sees, which must not contain it.
                QVERIFY(!box.mailAuthPass->displayText().contains(q(password)));
                QVERIFY(box.trayIcon->isChecked() && box.trayMinimize->isChecked() &&
                        box.trayMinimized->isChecked());
                QVERIFY(box.autostart->isChecked() && box.autostartAll->isChecked());
            }();
            return bv::testing::press_ok(box);
        });
        QVERIFY(seam.script_done());
        // Read back from the file, so the checks do not lean on the window's own copy, which is
        // compared separately below.
        const record saved = bv::testing::stored_preferences();
        QVERIFY(sealed(saved.smtp_user) && sealed(saved.smtp_password));
        // Sealing the same text twice gives two different results. Equal strings would mean that
        // OK had copied the old sealed form instead of sealing the fields anew.
        QVERIFY(saved.smtp_user != stored.smtp_user && saved.smtp_password != stored.smtp_password);
        QCOMPARE(bv::sync::unprotect_credential(saved.smtp_user), std::string("ann"));
        QCOMPARE(bv::sync::unprotect_credential(saved.smtp_password), password);
        // Only three fields may differ from the stored record: OK sets configured, and the two
        // sealed credentials cannot be foretold, so they are taken from the saved record. Every
        // other field must come back unchanged.
        record expected = stored;
        expected.configured = true;
        expected.smtp_user = saved.smtp_user;
        expected.smtp_password = saved.smtp_password;
        QVERIFY(saved == expected);
        QVERIFY(kept() == saved);
        const std::string file = bv::testing::read_file(bv::testing::globals_path());
        QVERIFY(file.find(password) == std::string::npos);
        // Base64 can be read back by anyone, so the password must not be in the file in that form
        // either.
        QVERIFY(file.find(bv::core::base64_encode(password)) == std::string::npos);
    }

    void cancel_after_editing_every_tab_leaves_the_file_and_the_window_as_they_were() {
        main_dialog& shown_on = window_on(full_record());
        const std::string before = bv::testing::read_file(bv::testing::globals_path());
        // A copy, since kept() returns a reference into the window and would follow any change
        // made there.
        const record loaded = kept();
        modal_recorder seam;
        bv::testing::open_preferences(shown_on, seam, [](dialog& box) {
            edit_every_tab(box);
            box.buttonCancel->click();
            // The result that the Cancel click has set, so the recorder hands on the dialog's own
            // outcome.
            return box.result();
        });
        QVERIFY(seam.script_done());
        QCOMPARE(bv::testing::read_file(bv::testing::globals_path()), before);
        QVERIFY(kept() == loaded);
        QVERIFY(kept() == bv::testing::stored_preferences());
        // The record has autostart on, yet neither building the window nor Cancel has written the
        // entry. The argument false asks for this user's entry, true for the one of all users.
        QVERIFY(!fs::exists(fixture.autostart_entry(false)));
    }

    void credentials_of_the_earlier_plain_form_show_in_clear_and_are_stored_protected() {
        record stored;
        // The earlier form is mere base64 of the text, without a key.
        stored.smtp_user = bv::core::base64_encode("ann");
        stored.smtp_password = bv::core::base64_encode(password);
        {
            // A save keeps the earlier form when the key cannot seal it.
            bv::testing::unusable_key key;
            // Inside the block because the key is unusable only while that object lives; OK needs
            // a working key again to seal the credentials.
            bv::testing::store_preferences(stored);
        }
        // Checks the starting point: had the store sealed the password after all, the rest would
        // prove nothing about the earlier form.
        QCOMPARE(bv::testing::stored_preferences().smtp_password, stored.smtp_password);

        // Built by hand and not through window_on, which would store a record again, now with a
        // usable key, and so replace the earlier form.
        window = std::make_unique<main_dialog>();
        modal_recorder seam;
        bv::testing::open_preferences(*window, seam, [](dialog& box) {
            [&] {
                QCOMPARE(box.mailAuthUser->text(), QStringLiteral("ann"));
                QCOMPARE(box.mailAuthPass->text(), q(password));
                QCOMPARE(box.mailAuthPass->echoMode(), QLineEdit::Password);
            }();
            return bv::testing::press_ok(box);
        });
        const record saved = bv::testing::stored_preferences();
        QVERIFY(sealed(saved.smtp_user) && sealed(saved.smtp_password));
        QCOMPARE(bv::sync::unprotect_credential(saved.smtp_password), password);
        const std::string after = bv::testing::read_file(bv::testing::globals_path());
        QVERIFY(after.find(bv::core::base64_encode(password)) == std::string::npos);
    }

    void typing_and_clicking_write_back_as_designed() {
        using check = std::function<void(const record&)>;
        // Each case prepares a record, acts on the open dialog, presses OK and checks what was
        // kept. The port cases show how the field is read: leading blanks are skipped, a sign is
        // taken, and digits count up to the first other character. So "25x" gives 25, " \t-12 3"
        // gives -12 and "abc" gives 0, while numbers out of range stop at INT_MAX or INT_MIN.
        const struct {
            const char* what;
            // Left empty where the default record will do. Calling an empty std::function throws,
            // hence the test for it in the loop.
            std::function<void(record&)> stored;
            std::function<void(dialog&)> act;
            check saved;
        } cases[] = {
            {"port 587",
             {},
             [](dialog& b) { b.mailServerPort->setText("587"); },
             [](const record& r) { QCOMPARE(r.smtp_port, 587); }},
            {"port 25x",
             {},
             [](dialog& b) { b.mailServerPort->setText("25x"); },
             [](const record& r) { QCOMPARE(r.smtp_port, 25); }},
            {"port blanks and sign",
             {},
             [](dialog& b) { b.mailServerPort->setText(" \t-12 3"); },
             [](const record& r) { QCOMPARE(r.smtp_port, -12); }},
            {"port empty",
             {},
             [](dialog& b) { b.mailServerPort->clear(); },
             [](const record& r) { QCOMPARE(r.smtp_port, 0); }},
            {"port of letters",
             {},
             [](dialog& b) { b.mailServerPort->setText("abc"); },
             [](const record& r) { QCOMPARE(r.smtp_port, 0); }},
            {"port beyond the range",
             {},
             [](dialog& b) { b.mailServerPort->setText("98765432109876543210"); },
             [](const record& r) { QCOMPARE(r.smtp_port, INT_MAX); }},
            {"port below the range",
             {},
             [](dialog& b) { b.mailServerPort->setText("-98765432109876543210"); },
             [](const record& r) { QCOMPARE(r.smtp_port, INT_MIN); }},
            {"commands trimmed, blanks add nothing, the field cleared",
             [](record& r) { r.pre_sync = r.post_sync = true; },
             [](dialog& b) {
                 // Both lists go through the same steps, so a difference between the pre and post
                 // side shows up as a failure of one of them.
                 for (auto [field, add] :
                      {std::pair{b.preEvent, b.preAddButton}, std::pair{b.postEvent, b.postAddButton}}) {
                     // The outer blanks go and the inner one stays: "  ls -l  " is stored as "ls
                     // -l".
                     QTest::keyClicks(field, "  ls -l  ");
                     add->click();
                     QVERIFY(field->text().isEmpty());
                     // Blanks alone clear the field too but add no command, so each saved list has
                     // just the one entry.
                     QTest::keyClicks(field, "   ");
                     add->click();
                     QVERIFY(field->text().isEmpty());
                 }
             },
             [](const record& r) {
                 QCOMPARE(r.pre_sync_commands, std::vector<std::string>{"ls -l"});
                 QCOMPARE(r.post_sync_commands, std::vector<std::string>{"ls -l"});
             }},
            {"remove takes the current item only",
             [](record& r) {
                 // Both groups must be on, or the Remove buttons would be disabled and their
                 // clicks would do nothing.
                 r.pre_sync = r.post_sync = true;
                 r.pre_sync_commands = {"a", "b"};
                 r.post_sync_commands = {"c", "d"};
             },
             [](dialog& b) {
                 for (auto [list, remove] : {std::pair{b.preEventList, b.preRemoveButton},
                                             std::pair{b.postEventList, b.postRemoveButton}}) {
                     // Row -1 means no current item, and Remove must then leave both entries. With
                     // row 0 current it takes "a" and leaves "b", or "c" and leaves "d" on the
                     // post side.
                     list->setCurrentRow(-1);
                     remove->click();
                     QCOMPARE(list->count(), 2);
                     list->setCurrentRow(0);
                     remove->click();
                 }
             },
             [](const record& r) {
                 QCOMPARE(r.pre_sync_commands, std::vector<std::string>{"b"});
                 QCOMPARE(r.post_sync_commands, std::vector<std::string>{"d"});
             }},
            {"a count above 99", [](record& r) { r.backup_runs_kept = 150; },
             [](dialog& b) { QCOMPARE(b.backupMax->value(), 99); },
             [](const record& r) { QCOMPARE(r.backup_runs_kept, 99); }},
            {"a log mode no button carries", [](record& r) { r.log_mode = 7; },
             [](dialog& b) {
                 // Mode 7 belongs to none of the four buttons, so none is checked, and OK stores
                 // -1 instead of the 7 that was loaded.
                 for (QRadioButton* button : {b.logNone, b.logSingleFile, b.logPerProject, b.logPerRun})
                     QVERIFY(!button->isChecked());
             },
             [](const record& r) { QCOMPARE(r.log_mode, -1); }},
            {"log-in type 1", [](record& r) { r.smtp_auth_type = 1; },
             [](dialog& b) {
                 QVERIFY(b.mailAuthTypeLogin->isChecked() && !b.mailAuthTypePlain->isChecked());
             },
             [](const record& r) { QCOMPARE(r.smtp_auth_type, 1); }},
            {"log-in type 2", [](record& r) { r.smtp_auth_type = 2; },
             [](dialog& b) {
                 QVERIFY(b.mailAuthTypePlain->isChecked() && !b.mailAuthTypeLogin->isChecked());
             },
             [](const record& r) { QCOMPARE(r.smtp_auth_type, 2); }},
            {"a log-in type no button carries", [](record& r) { r.smtp_auth_type = 0; },
             [](dialog& b) {
                 // As with the log mode: type 0 checks neither button and comes back as -1.
                 QVERIFY(!b.mailAuthTypePlain->isChecked() && !b.mailAuthTypeLogin->isChecked());
             },
             [](const record& r) { QCOMPARE(r.smtp_auth_type, -1); }},
            {"e-mail switched off keeps its values", [](record& r) { r = full_record(); },
             [](dialog& b) {
                 b.mailEnable->setChecked(false);
                 // The list type is spelled out because the pointers are of different classes, and
                 // no common type could be deduced from them.
                 for (QWidget* w : std::initializer_list<QWidget*>{
                          b.sendTestEmail, b.mailServer, b.mailServerPort, b.mailSenderName,
                          b.mailSenderAddress, b.mailRecipientName, b.mailRecipientAddress, b.mailAuthUser,
                          b.mailAuthPass, b.mailAuthTypeLogin, b.mailAuthEnabled})
                     QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
                 // Switching the e-mail off must not reach the controls of the other tabs.
                 QVERIFY(b.autostart->isEnabled() && b.logPath->isEnabled());
                 b.mailEnable->setChecked(true);
                 QVERIFY(b.sendTestEmail->isEnabled() && b.mailServer->isEnabled());
                 // Off once more before OK, so that the values have to be saved from disabled
                 // fields.
                 b.mailEnable->setChecked(false);
             },
             [](const record& r) {
                 QVERIFY(!r.mail_report);
                 QCOMPARE(r.smtp_server, std::string("mail.example.org"));
                 QCOMPARE(r.sender_name, std::string("Zoë Zarn"));
                 QCOMPARE(bv::sync::unprotect_credential(r.smtp_password), password);
             }},
        };
        // One window serves all cases. Each puts its own record into it before opening the dialog,
        // so the order of the cases does not matter.
        main_dialog& shown_on = window_on({});
        for (const auto& c : cases) {
            // A fresh default record for each case, so nothing carries over from the one before.
            record stored;
            if (c.stored)
                c.stored(stored);
            bv::testing::feedback_access::set_preferences(shown_on, stored);
            modal_recorder seam;
            bv::testing::open_preferences(shown_on, seam, [&](dialog& box) {
                c.act(box);
                return bv::testing::press_ok(box);
            });
            QVERIFY2(seam.script_done(), c.what);
            c.saved(kept());
            // A failed check inside act or saved leaves only that function, so the loop goes on,
            // and this names the case. The failed state lasts until the test ends, so the cases
            // after the first failure are named as well; the first name is the one to look at.
            if (QTest::currentTestFailed())
                qWarning("case: %s", c.what);
            QVERIFY(kept() == bv::testing::stored_preferences());
        }
    }

    void the_folder_choosers_start_at_the_root_and_keep_the_field_when_cancelled() {
        const struct {
            // Pointers to members, because the dialog is a new object at each opening and only its
            // class is known here.
            QLineEdit* dialog::*field;
            QPushButton* dialog::*button;
            const char* caption;
        } choosers[] = {
            {&dialog::backupPath, &dialog::backupFolderBrowseButton, "Choose a SafeSync directory"},
            {&dialog::logPath, &dialog::logPathButton, "Choose a backup directory"},
        };
        main_dialog& shown_on = window_on(full_record());
        for (const auto& c : choosers) {
            modal_recorder seam;
            QString chosen, after_cancel;
            bv::testing::open_preferences(shown_on, seam, [&](dialog& box) {
                // Queued once the dialog is open, for the two clicks that follow: the first
                // chooser picks a folder, the second is cancelled.
                seam.answer_folder("/srv/back up").answer_folder("");
                (box.*c.button)->click();
                chosen = (box.*c.field)->text();
                (box.*c.button)->click();
                after_cancel = (box.*c.field)->text();
                [&] {
                    // Calls 1 and 2 are the two choosers, call 0 being the dialog.
                    for (int i : {1, 2}) {
                        QCOMPARE(seam.calls.at(i).kind, modal_call::folder);
                        QCOMPARE(seam.calls.at(i).title, QString::fromLatin1(c.caption));
                        // Both start at the root, although the field holds the record's folder at
                        // the first click and "/srv/back up" at the second.
                        QCOMPARE(seam.calls.at(i).text, QStringLiteral("/"));
                        QCOMPARE(seam.calls.at(i).parent, &box);
                    }
                }();
                return QDialog::Rejected;
            });
            QVERIFY(seam.script_done());
            QCOMPARE(chosen, QStringLiteral("/srv/back up"));
            QCOMPARE(after_cancel, chosen);
        }
    }

    void help_opens_the_preferences_page_without_waiting() {
        modal_recorder seam;
        bv::testing::open_preferences(window_on({}), seam, [&](dialog& box) {
            seam.answer_open(true);
            box.helpButton->click();
            return QDialog::Rejected;
        });
        QVERIFY(seam.script_done());
        // Only the end of the path is compared, since its beginning depends on where the program
        // lies.
        QVERIFY(
            seam.calls.at(1).address.toLocalFile().endsWith(QStringLiteral("/extras/help/page_pref.htm")));
    }

    void ok_writes_or_removes_the_start_at_log_in_entry() {
        main_dialog& shown_on = window_on({});
        // The path is quoted, as a desktop entry needs for a path with blanks. The line end is
        // part of the text searched for, so nothing may follow the path.
        const std::string exec = "Exec=\"" + bv::core::module_path() + "\"\n";
        // The cases run in this order on one window and build on each other: the first writes this
        // user's entry, the second has to remove it, the third writes the one for all users and
        // the fourth removes that. The choice of all users alone, without autostart, writes
        // nothing.
        const struct {
            bool autostart, all_users;
            bool user_entry, machine_entry;
        } cases[] = {
            {true, false, true, false},
            {false, false, false, false},
            {true, true, false, true},
            {false, true, false, false},
        };
        for (const auto& c : cases) {
            modal_recorder seam;
            bv::testing::open_preferences(shown_on, seam, [&](dialog& box) {
                box.autostart->setChecked(c.autostart);
                box.autostartAll->setChecked(c.all_users);
                return bv::testing::press_ok(box);
            });
            QCOMPARE(fs::exists(fixture.autostart_entry(false)), c.user_entry);
            QCOMPARE(fs::exists(fixture.autostart_entry(true)), c.machine_entry);
            for (const bool all : {false, true})
                if (fs::exists(fixture.autostart_entry(all)))
                    QVERIFY(bv::testing::read_file(fixture.autostart_entry(all)).find(exec) !=
                            std::string::npos);
        }
    }

    void turning_the_tray_off_shows_the_window_hidden_in_the_tray() {
        // Set before the window is built, so that it finds a tray even on a desktop, or a test
        // machine, that has none.
        bv::gui::trayicon::set_available_for_testing(true);
        record stored;
        stored.tray_icon = true;
        stored.start_minimized = true;
        main_dialog& shown_on = window_on(stored);
        QVERIFY(!shown_on.isVisible());
        QVERIFY(shown_on.findChild<bv::gui::trayicon*>());
        modal_recorder seam;
        // The answer is scripted by hand here because the dialog is opened through the tray menu
        // and not through open_preferences.
        seam.answer_dialog([](QDialog& shown) {
            auto& box = dynamic_cast<dialog&>(shown);
            box.trayIcon->setChecked(false);
            return bv::testing::press_ok(box);
        });
        tray_entry(shown_on, "Preferences")->trigger();
        QVERIFY(seam.script_done());
        // Without its icon a hidden window could no longer be reached, so OK has to show it as it
        // takes the icon away.
        QVERIFY(shown_on.isVisible());
        QVERIFY(!shown_on.findChild<bv::gui::trayicon*>());
        QVERIFY(!kept().tray_icon);
    }

    // Closing the dialog, the only window on screen, does not end the program's event loop.
    void preferences_opened_from_the_tray_and_cancelled_leave_the_program_running() {
        bv::gui::trayicon::set_available_for_testing(true);
        record stored;
        stored.tray_icon = true;
        stored.start_minimized = true;
        main_dialog& shown_on = window_on(stored);
        // Makes sure the risk is real: if the program did not quit with its last window, the test
        // would pass whatever the dialog did.
        QVERIFY(QApplication::quitOnLastWindowClosed());
        bool last_closed = false;
        QObject::connect(qApp, &QGuiApplication::lastWindowClosed, &shown_on, [&] { last_closed = true; });
        modal_recorder seam;
        bool was_shown = false;
        seam.answer_dialog([&](QDialog& box) {
            // The dialog has to be on screen for its closing to count as that of a window, so it
            // is shown and waited for before Cancel is clicked.
            box.show();
            was_shown = QTest::qWaitForWindowExposed(&box);
            dynamic_cast<dialog&>(box).buttonCancel->click();
            return box.result();
        });
        // Any code but 0, which is what quit() ends the loop with. Getting 7 back means that the
        // loop ran on until the exit asked for below.
        const int going_on = 7;
        QCOMPARE(bv::testing::loop_result([&] {
                     tray_entry(shown_on, "Preferences")->trigger();
                     QTimer::singleShot(0, [] { QCoreApplication::exit(going_on); });
                 }),
                 going_on);
        QVERIFY(!last_closed);
        QVERIFY(was_shown);
        QVERIFY(seam.script_done());
        QVERIFY(!shown_on.isVisible());
    }

    void a_folder_in_place_of_the_file_reports_the_save_and_keeps_the_edits() {
        main_dialog& shown_on = window_on({});
        const fs::path file = bv::testing::globals_path();
        // window_on has just written this file. A folder with something in it cannot be
        // overwritten or replaced by a rename, so the save fails whatever rights the test runs
        // with.
        fs::remove(file);
        fs::create_directories(file / "inside");
        modal_recorder seam;
        bv::testing::open_preferences(shown_on, seam, [&](dialog& box) {
            seam.answer_box(0);
            box.mailServer->setText("kept.example.org");
            // Switched on to show that OK carries on after the failed save: the start entry is
            // expected below all the same.
            box.autostart->setChecked(true);
            return bv::testing::press_ok(box);
        });
        QVERIFY(seam.script_done());
        QCOMPARE(seam.calls.size(), std::size_t{2});
        QCOMPARE(seam.calls[1].title, QStringLiteral("Error"));
        QCOMPARE(seam.calls[1].icon, bv::gui::modal::icon::critical);
        QVERIFY(seam.calls[1].text.startsWith(QStringLiteral("Unable to save your preferences!")));
        // The main window is the parent here, whereas the box about a credential belongs to the
        // dialog, which stays open in that case.
        QCOMPARE(seam.calls[1].parent, &shown_on);
        // The file could not take the edit, but the window goes on with it.
        QCOMPARE(kept().smtp_server, std::string("kept.example.org"));
        QVERIFY(fs::exists(fixture.autostart_entry(false)));
        QVERIFY(fs::is_directory(file));
        fs::remove_all(file);
    }

    void a_credential_that_cannot_be_protected_keeps_the_dialog_open_and_the_record_unchanged() {
        main_dialog& shown_on = window_on({});
        const record before = kept();
        const std::string file = bv::testing::read_file(bv::testing::globals_path());
        // Made after window_on, so the first record is stored with a working key. From here to the
        // end of the test nothing can be sealed.
        bv::testing::unusable_key key;
        modal_recorder seam;
        int first = -1;
        bv::testing::open_preferences(shown_on, seam, [&](dialog& box) {
            seam.answer_box(0);
            // The password field is disabled while this group is off, and typed keys would not
            // reach it.
            box.mailEnable->setChecked(true);
            box.mailServer->setText("changed.example.org");
            QTest::keyClicks(box.mailAuthPass, q(password));
            // The first OK fails, and its result is kept to show that the dialog was not accepted.
            // The checks after it run while the dialog is still open.
            first = bv::testing::press_ok(box);
            [&] {
                QCOMPARE(seam.calls.size(), std::size_t{2});
                QCOMPARE(seam.calls[1].title, QStringLiteral("Error"));
                QCOMPARE(seam.calls[1].icon, bv::gui::modal::icon::critical);
                QCOMPARE(seam.calls[1].text,
                         QStringLiteral("The email user name and password could not be stored protected.\n"
                                        "Your preferences were not changed."));
                QCOMPARE(seam.calls[1].parent, &box);
                QVERIFY(kept() == before);
            }();
            // With both credentials empty there is nothing to seal, so the second OK succeeds with
            // the same unusable key.
            box.mailAuthPass->clear();
            box.mailAuthUser->clear();
            return bv::testing::press_ok(box);
        });
        QVERIFY(seam.script_done());
        QVERIFY(first != QDialog::Accepted);
        // Entered before the failed OK and stored by the second one, so the failure did not cost
        // the other edits.
        QCOMPARE(kept().smtp_server, std::string("changed.example.org"));
        QVERIFY(bv::testing::read_file(bv::testing::globals_path()) != file);
        QVERIFY(bv::testing::read_file(bv::testing::globals_path()).find(password) == std::string::npos);
    }
};

QTEST_MAIN(preferences_dialog_test)
#include "preferences_dialog_test.moc"
