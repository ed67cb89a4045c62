#include "gui/dialogs/update.hpp"

#include <QCoreApplication>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

#include "gui/modal.hpp"
#include "gui/text.hpp"
#include "sync/data_store.hpp"
#include "sync/version_list.hpp"

namespace bv::gui::update {

namespace {

std::string version_file() {
    return core::application::web_server() + "/zarn/zarn.nfo";
}

std::string download_page() {
    return core::application::web_server() + "/zarn/page.downloads.php";
}

// Whether the buffer held a whole list of at least one record; anything less is no answer at all,
// since a list cut short could hide the newer versions.
bool read_list(std::istream& stream, std::vector<core::application::info>& list) {
    try {
        return core::application::load_infos(stream, list) && !list.empty();
    } catch (...) {
        return false;
    }
}

}  // namespace

thread::thread(dialog& owner) : QThread(nullptr), owner_(owner) {}

thread::~thread() = default;

void thread::run() {
    core::http_get(version_file(), owner_.buffer, owner_.limits, &owner_.closing);
    QCoreApplication::postEvent(&owner_, new done_event);
}

dialog::dialog(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    connect(checkButton, &QPushButton::clicked, this, &dialog::checkForUpdatesSlot);
    std::ostringstream line;
    line << core::application::current_version();
    currentVersion->setText(tr("Current Version: ") + to_qstring(line.str()));
    changeLog->append(tr("ChangeLog is not available."));
    // Each construction saves the program's own release history; the downloaded list does not go
    // into this store.
    core::application::info_store().save("zarn", core::application::release_history());
}

dialog::~dialog() {
    closing = true;
    if (worker)
        worker->wait();
    // A done event not yet handled must not reach a dialog that is gone.
    QCoreApplication::removePostedEvents(this, done_event::type);
}

bool dialog::ask(const QString& title, const QString& text) {
    // Yes stands first in the button list, so the answer 0 means Yes; reordering the buttons would
    // turn the answer round.
    return modal::show({this,
                        modal::icon::question,
                        title,
                        text,
                        {{tr("&Yes"), QMessageBox::YesRole}, {tr("&No"), QMessageBox::NoRole}},
                        0,
                        1}) == 0;
}

void dialog::checkForUpdatesSlot() {
    if (!ask(tr("Go online?"), tr("Zarn will now connect to ") +
                                   QUrl(to_qstring(core::application::web_server())).host() +
                                   tr(" to get update information.\nAre you sure you want to continue?")))
        return;
    buffer.str("");
    // Emptying the text leaves the end-of-file and fail bits of the previous parse set, and with
    // them the next download could not write.
    buffer.clear();
    // The done event is posted from inside run(), so the previous thread may still be finishing
    // here, and destroying a running QThread aborts the program.
    if (worker)
        worker->wait();
    worker = std::make_unique<update::thread>(*this);
    worker->start();
    checkButton->setEnabled(false);
}

void dialog::customEvent(QEvent* event) {
    // The number 1000 equals QEvent::User, which other event classes may carry too, so the class
    // decides.
    if (!dynamic_cast<done_event*>(event))
        return;
    std::vector<core::application::info> list;
    if (read_list(buffer, list))
        show_result(list);
    else
        modal::message(this, modal::icon::critical, tr("Updates"), tr("Unable to get updates."));
    checkButton->setEnabled(true);
}

void dialog::show_result(const std::vector<core::application::info>& list) {
    const core::application::info& running = core::application::current_version();
    QString text;
    // One greater record anywhere is enough, so the order of the list does not matter here.
    const auto newer = std::find_if(list.begin(), list.end(),
                                    [&](const core::application::info& each) { return each > running; });
    if (newer != list.end()) {
        const QString page = to_qstring(download_page());
        if (ask(tr("Updates available"),
                tr("A new version is available for download.\nWould you like Zarn to launch the web browser "
                   "for you?")))
            modal::open_url(QUrl(page));
        status->setText(tr("Status: New version available!"));
        text = tr("Download Page: %1\nChangeLog:\n\n").arg(page);
    } else {
        modal::message(this, modal::icon::information, tr("Updates"),
                       tr("You're running the latest version."));
        status->setText(tr("Status: Latest Version"));
    }
    std::ostringstream log;
    write_change_log(log, list);
    text += to_qstring(log.str());
    // This constructor takes plain text, so markup in the downloaded list shows literally. As a
    // child of the editor, the document is deleted when the next one replaces it.
    changeLog->setDocument(new QTextDocument(text, changeLog));
}

void write_change_log(std::ostream& stream, const std::vector<core::application::info>& list) {
    // A list of 1.0, 1.1, 1.2 is written as 1.2, 1.1, 1.0, with a blank line after each record.
    for (auto record = list.rbegin(); record != list.rend(); ++record) {
        stream << "[ " << *record << " ]\n";
        for (const auto& change : record->changes)
            stream << change << "\n";
        stream << "\n";
    }
}

}  // namespace bv::gui::update
