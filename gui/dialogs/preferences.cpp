/*
 * Moves one preferences record into the widgets and back. The constructor wires the buttons and
 * fills the widgets from the opener's record; accept reads them into a copy and replaces the
 * record only when both credentials could be protected. The test e-mail reads the same widgets
 * into a separate record and hands it to a sender thread, whose progress comes back as mail events
 * to customEvent. That handler disables the dialog while a mail is under way and enables it again
 * on the result.
 */
#include "gui/dialogs/preferences.hpp"

#include <QButtonGroup>
#include <QListWidget>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gui/dialogs/test_email.hpp"
#include "gui/guard.hpp"
#include "gui/help.hpp"
#include "gui/modal.hpp"
#include "gui/text.hpp"
#include "sync/credential.hpp"
#include "sync/mail.hpp"

namespace bv::gui::preferences {

namespace {

// The ids are the very codes the record stores, so check_button and checkedId translate between
// record and buttons without a table. The group is a child of the owner and goes with it.
QButtonGroup* exclusive_group(QDialog* owner,
                              std::initializer_list<std::pair<QAbstractButton*, int>> buttons) {
    auto* group = new QButtonGroup(owner);
    group->setExclusive(true);
    for (const auto& [button, id] : buttons)
        group->addButton(button, id);
    return group;
}

// A code that no button carries leaves every button of the group unchecked.
void check_button(QButtonGroup* group, int id) {
    if (QAbstractButton* button = group->button(id))
        button->setChecked(true);
}

// The port field is read as the C library's atoi reads it: leading blanks, an optional sign and the
// digits up to the first other character, 0 without digits. Only a number beyond int's range differs:
// it stops at the nearest bound, where atoi's answer is undefined.
int leading_integer(std::string_view text) {
    // Text such as " 25x" gives 25, while "x25", a lone sign and an empty field all give 0.
    std::size_t at = text.find_first_not_of(" \t\n\v\f\r");
    if (at == std::string_view::npos)
        return 0;
    const bool negative = text[at] == '-';
    if (text[at] == '-' || text[at] == '+')
        ++at;
    // The negative bound is 2147483648, one more than INT_MAX, and does not fit an int; hence the
    // 64-bit arithmetic until the final cast.
    const std::int64_t bound = negative ? -static_cast<std::int64_t>(INT_MIN) : INT_MAX;
    std::int64_t value = 0;
    // Cutting back to the bound after every digit keeps the next multiplication far inside 64
    // bits, however long the text. For "99999999999" the tenth digit makes 9999999999, which is
    // cut to 2147483647; the eleventh makes 21474836479, which is cut to the same again.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min(bound, value * 10 + (text[at] - '0'));
    return static_cast<int>(negative ? -value : value);
}

void fill_list(QListWidget* list, const std::vector<std::string>& commands) {
    for (const std::string& command : commands)
        list->addItem(to_qstring(command));
}

std::vector<std::string> list_items(const QListWidget* list) {
    // The rows are read from top to bottom, so the commands are stored in the order the list
    // shows.
    std::vector<std::string> items;
    for (int row = 0; row < list->count(); ++row)
        items.push_back(from_qstring(list->item(row)->text()));
    return items;
}

// Whether the user typed a credential that could not be protected, and would be stored as nothing.
bool lost(const QLineEdit* field, const std::string& stored) {
    // An empty field that is stored as empty is no loss: the user may well have no credential.
    return !field->text().isEmpty() && stored.empty();
}

}  // namespace

dialog::dialog(record* edited, QWidget* parent) : QDialog(parent), edited_(edited) {
    setupUi(this);
    connect(buttonOk, &QPushButton::clicked, this, &dialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &dialog::reject);
    connect(sendTestEmail, &QPushButton::clicked, this, &dialog::sendTestEmailSlot);
    connect(logPathButton, &QPushButton::clicked, this, &dialog::logBrowseSlot);
    connect(backupFolderBrowseButton, &QPushButton::clicked, this, &dialog::backupBrowseSlot);
    connect(preAddButton, &QPushButton::clicked, this, &dialog::preEventAddSlot);
    connect(preRemoveButton, &QPushButton::clicked, this, &dialog::preEventRemoveSlot);
    connect(postAddButton, &QPushButton::clicked, this, &dialog::postEventAddSlot);
    connect(postRemoveButton, &QPushButton::clicked, this, &dialog::postEventRemoveSlot);
    connect(helpButton, &QPushButton::clicked, this, &dialog::helpSlot);
    log_mode_group =
        exclusive_group(this, {{logNone, 0}, {logSingleFile, 1}, {logPerProject, 2}, {logPerRun, 3}});
    login_group = exclusive_group(this, {{mailAuthTypeLogin, 1}, {mailAuthTypePlain, 2}});
    // The button groups must exist by now, as check_button looks up the stored codes in them.
    preferences_to_widgets(*edited_);
    setAttribute(Qt::WA_QuitOnClose, false);
}

dialog::~dialog() {
    // The flag has to be set before the wait, or the wait would last as long as the mail's own
    // dialogue. The wait belongs in this body: members are destroyed in reverse order, so closing
    // would be gone before sender, and a QThread destroyed while still running ends the program.
    closing = true;
    if (sender)
        sender->wait();
}

void dialog::preferences_to_widgets(const record& shown) {
    check_button(log_mode_group, shown.log_mode);
    logPath->setText(to_qstring(shown.log_folder));
    logErrors->setChecked(shown.log_errors);
    preEvents->setChecked(shown.pre_sync);
    fill_list(preEventList, shown.pre_sync_commands);
    postEvents->setChecked(shown.post_sync);
    fill_list(postEventList, shown.post_sync_commands);
    postEventsWait->setChecked(shown.post_sync_wait);
    safeSync->setChecked(shown.safe_sync);
    backupPath->setText(to_qstring(shown.backup_folder));
    backupOverwrite->setChecked(shown.backup_replaced);
    backupDelete->setChecked(shown.backup_deleted);
    backupMax->setValue(shown.backup_runs_kept);
    mailEnable->setChecked(shown.mail_report);
    mailServer->setText(to_qstring(shown.smtp_server));
    mailServerPort->setText(QString::number(shown.smtp_port));
    mailSenderName->setText(to_qstring(shown.sender_name));
    mailSenderAddress->setText(to_qstring(shown.sender_address));
    mailRecipientName->setText(to_qstring(shown.recipient_name));
    mailRecipientAddress->setText(to_qstring(shown.recipient_address));
    mailAttachReport->setChecked(shown.attach_log);
    mailAuthEnabled->setChecked(shown.smtp_auth);
    check_button(login_group, shown.smtp_auth_type);
    // The record holds the credentials protected; the fields need them in plain form, and
    // widgets_to_preferences protects them again.
    mailAuthUser->setText(to_qstring(sync::unprotect_credential(shown.smtp_user)));
    mailAuthPass->setText(to_qstring(sync::unprotect_credential(shown.smtp_password)));
    trayIcon->setChecked(shown.tray_icon);
    trayMinimize->setChecked(shown.close_to_tray);
    trayMinimized->setChecked(shown.start_minimized);
    autostart->setChecked(shown.autostart);
    autostartAll->setChecked(shown.autostart_all_users);
}

// Fields of the record that have no widget are not touched. The caller's starting record therefore
// matters: accept passes a copy of the edited one, so such fields survive a save, while the test
// e-mail starts from a default record.
void dialog::widgets_to_preferences(record& written) const {
    written.configured = true;
    // The answer is -1 while no button of the group is checked.
    written.log_mode = log_mode_group->checkedId();
    written.log_folder = from_qstring(logPath->text());
    written.log_errors = logErrors->isChecked();
    written.pre_sync = preEvents->isChecked();
    written.pre_sync_commands = list_items(preEventList);
    written.post_sync = postEvents->isChecked();
    written.post_sync_commands = list_items(postEventList);
    written.post_sync_wait = postEventsWait->isChecked();
    written.safe_sync = safeSync->isChecked();
    written.backup_folder = from_qstring(backupPath->text());
    written.backup_replaced = backupOverwrite->isChecked();
    written.backup_deleted = backupDelete->isChecked();
    written.backup_runs_kept = backupMax->value();
    written.mail_report = mailEnable->isChecked();
    written.smtp_server = from_qstring(mailServer->text());
    written.smtp_port = leading_integer(from_qstring(mailServerPort->text()));
    written.sender_name = from_qstring(mailSenderName->text());
    written.sender_address = from_qstring(mailSenderAddress->text());
    written.recipient_name = from_qstring(mailRecipientName->text());
    written.recipient_address = from_qstring(mailRecipientAddress->text());
    written.attach_log = mailAttachReport->isChecked();
    written.smtp_auth = mailAuthEnabled->isChecked();
    written.smtp_auth_type = login_group->checkedId();
    // An empty result for a field with text in it means the protection failed; accept checks for
    // that with lost before it keeps the record.
    written.smtp_user = sync::protect_credential(from_qstring(mailAuthUser->text()));
    written.smtp_password = sync::protect_credential(from_qstring(mailAuthPass->text()));
    written.tray_icon = trayIcon->isChecked();
    written.close_to_tray = trayMinimize->isChecked();
    written.start_minimized = trayMinimized->isChecked();
    written.autostart = autostart->isChecked();
    written.autostart_all_users = autostartAll->isChecked();
}

// The record is written only once everything in it can be: a credential that the user's key cannot
// protect would otherwise be stored as nothing while the dialog closes as if it had been saved.
void dialog::accept() {
    guarded(this, [this] {
        // Working on a copy lets the early return below leave the opener's record whole, without
        // undoing anything.
        record written = *edited_;
        widgets_to_preferences(written);
        if (lost(mailAuthUser, written.smtp_user) || lost(mailAuthPass, written.smtp_password)) {
            modal::message(this, modal::icon::critical, tr("Error"),
                           tr("The email user name and password could not be stored protected.\n"
                              "Your preferences were not changed."));
            return;
        }
        *edited_ = written;
        // The base class is named because a plain accept() would call this override again. It
        // comes after the assignment, so the opener finds the new values once the dialog reports
        // acceptance.
        QDialog::accept();
    });
}

void dialog::add_command(QLineEdit* field, QListWidget* list) {
    // Text of blanks alone adds no row, yet the field is emptied either way. A command already in
    // the list is added a second time.
    const QString command = field->text().trimmed();
    if (!command.isEmpty())
        list->addItem(command);
    field->clear();
}

void dialog::preEventAddSlot() {
    add_command(preEvent, preEventList);
}

void dialog::preEventRemoveSlot() {
    // Deleting a list item also takes it out of its list. With no current row the pointer is null
    // and the delete does nothing.
    delete preEventList->currentItem();
}

void dialog::postEventAddSlot() {
    add_command(postEvent, postEventList);
}

void dialog::postEventRemoveSlot() {
    delete postEventList->currentItem();
}

void dialog::sendTestEmailSlot() {
    guarded(this, [this] {
        record settings;
        // The test uses what the widgets show now, edits not yet confirmed included, and leaves
        // the opener's record alone.
        widgets_to_preferences(settings);
        // Nothing to send with: the box says why at once, with no sender thread.
        if (const std::string fault = sync::mail_settings_fault(settings); !fault.empty()) {
            modal::message(this, modal::icon::critical, tr("Mail failed"),
                           tr("The test email has failed!") + "\n" + to_qstring(fault));
            return;
        }
        // A sender from an earlier test may still be finishing after its last event, and its
        // thread must have ended before the object is deleted.
        if (sender) {
            sender->wait();
            sender.reset();
        }
        sender = std::make_unique<send_message_thread>(*this, settings);
        sender->start(QThread::InheritPriority);
    });
}

// The chooser answers a POSIX path, which the field takes as it stands.
void dialog::choose_folder(QLineEdit* field, const QString& caption) {
    guarded(this, [&] {
        const QString chosen =
            modal::choose_folder({this, caption, QStringLiteral("/"),
                                  QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks});
        // An empty answer means that no folder was chosen, and the field keeps its text.
        if (!chosen.isEmpty())
            field->setText(chosen);
    });
}

void dialog::backupBrowseSlot() {
    choose_folder(backupPath, QStringLiteral("Choose a SafeSync directory"));
}

void dialog::logBrowseSlot() {
    choose_folder(logPath, QStringLiteral("Choose a backup directory"));
}

void dialog::helpSlot() {
    guarded(this, [] { help::show_preferences(); });
}

void dialog::customEvent(QEvent* event) {
    // Other events of the program use the same type numbers.
    if (!dynamic_cast<mail_event*>(event))
        return;
    if (event->type() == mail_event::started) {
        // Disabling the whole dialog holds off a second test and a close by its buttons, and keeps
        // the recipient field, which the success message reads, from being edited meanwhile.
        setEnabled(false);
        return;
    }
    if (event->type() == mail_event::sent)
        modal::message(this, modal::icon::information, tr("Mail sent"),
                       tr("The test email has been successfully sent to <") + mailRecipientAddress->text() +
                           tr(">\n\rPlease check your email."));
    else if (event->type() == mail_event::failed)
        modal::message(this, modal::icon::critical, tr("Mail failed"), tr("The test email has failed!"));
    else
        return;
    // Only a sent or failed mail gets here; a mail event of another type has returned above and
    // leaves the dialog's state as it was.
    setEnabled(true);
}

}  // namespace bv::gui::preferences
