// Not a test: shows each window on sample data under a real display, waits until it is exposed and
// saves it as OUT/<name>.png, for a person to look at (scripts/screenshots.sh). Each window adds its
// entry to `screens`.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "gui/compare_list_item.hpp"
#include "gui/dialogs/about.hpp"
#include "gui/dialogs/log.hpp"
#include "gui/dialogs/preferences.hpp"
#include "gui/dialogs/properties.hpp"
#include "gui/dialogs/quicksync.hpp"
#include "gui/dialogs/templates.hpp"
#include "gui/dialogs/update.hpp"
#include "gui/help.hpp"
#include "gui/image_cache.hpp"
#include "gui/main_dialog.hpp"
#include "gui/modal.hpp"
#include "gui/trayicon.hpp"
#include "gui/wizard/dialog.hpp"
#include "sync/archive.hpp"
#include "sync/credential.hpp"
#include "tests/core/http_script_server.hpp"
#include "tests/gui/event_queue.hpp"
#include "tests/gui/window_support.hpp"
#include "ui_basic_main_dialog.h"

namespace {

using bv::sync::element;

// No window here may wait for a person: boxes are closed, the desktop takes no address.
class closed_seam : public bv::gui::modal::hooks {
  public:
    int show_box(const bv::gui::modal::box&) override { return -1; }
    QString choose_folder(const bv::gui::modal::folder_choice&) override { return {}; }
    int exec_dialog(QDialog&) override { return 0; }
    bool open_url(const QUrl&) override { return false; }
};

// Every box answered with its first button: "&Yes" to a confirmation, OK to a report.
class yes_seam : public closed_seam {
  public:
    int show_box(const bv::gui::modal::box&) override { return 0; }
};

const QStringList compare_headers{"File name", "Modification date", "Size", "Sign",
                                  "File name", "Modification date", "Size"};

element sample(const char* path, bool is_folder, int state, int action) {
    element entry;
    entry.relative_path = path;
    entry.is_folder = is_folder;
    entry.state = state;
    entry.action = action;
    if (entry.has_left())
        entry.left = {std::string("/left/") + path, 1'766'700'000, is_folder ? 0 : 48'213};
    if (entry.has_right())
        entry.right = {std::string("/right/") + path, 1'766'600'000, is_folder ? 0 : 1'536'000};
    return entry;
}

// One row for each of the 29 compare images, in the order of their ids.
std::vector<element> compare_samples() {
    const int created = element::created, removed = element::removed, ltr = element::copy_left_to_right,
              rtl = element::copy_right_to_left, replaced = element::replaced;
    return {
        sample("1 folder left", true, 2, 0),
        sample("2 folder left, created right", true, 2, created | ltr),
        sample("3 folder left, removed", true, 2, removed | element::remove_left),
        sample("4 folder right", true, 3, 0),
        sample("5 folder right, removed", true, 3, removed | element::remove_right),
        sample("6 folder right, created left", true, 3, created | rtl),
        sample("7 folders", true, 1, 0),
        sample("8 equal.txt", false, 1, 0),
        sample("9 newer left.txt", false, 6, 0),
        sample("10 newer left, copied right.txt", false, 6, replaced | ltr),
        sample("11 newer left, copied left.txt", false, 6, replaced | rtl),
        sample("12 newer right.txt", false, 7, 0),
        sample("13 newer right, copied right.txt", false, 7, replaced | ltr),
        sample("14 newer right, copied left.txt", false, 7, replaced | rtl),
        sample("15 new left.txt", false, 2, 0),
        sample("16 new left, copied right.txt", false, 2, created | ltr),
        sample("17 new left, deleted.txt", false, 2, removed | element::remove_left),
        sample("18 new right.txt", false, 3, 0),
        sample("19 new right, deleted.txt", false, 3, removed | element::remove_right),
        sample("20 new right, copied left.txt", false, 3, created | rtl),
        sample("21 orphan left.txt", false, 4, 0),
        sample("22 orphan left, copied right.txt", false, 4, created | ltr),
        sample("23 orphan left, deleted.txt", false, 4, removed | element::remove_left),
        sample("24 orphan right.txt", false, 5, 0),
        sample("25 orphan right, deleted.txt", false, 5, removed | element::remove_right),
        sample("26 orphan right, copied left.txt", false, 5, created | rtl),
        sample("27 conflict.txt", false, 8, 0),
        sample("28 conflict, copied right.txt", false, 8, replaced | ltr),
        sample("29 conflict, copied left.txt", false, 8, replaced | rtl),
    };
}

void fill_compare_list(QTreeWidget& tree, const std::vector<element>& entries) {
    tree.setHeaderLabels(compare_headers);
    tree.setRootIsDecorated(false);
    tree.setIconSize(QSize(80, 16));
    for (const element& entry : entries)
        new bv::gui::compare_list_item(&tree, entry);
    for (int column = 0; column < tree.columnCount(); ++column)
        tree.resizeColumnToContents(column);
}

// The form on a plain main window, showing one page with a little sample data.
QWidget* form_page(int page) {
    auto* window = new QMainWindow;
    auto* ui = new Ui::basic_main_dialog;
    ui->setupUi(window);
    QObject::connect(window, &QObject::destroyed, [ui] { delete ui; });
    ui->projectListview->setHeaderLabels({"Project name", "Last sync"});
    ui->projectListview->header()->setSectionResizeMode(QHeaderView::Stretch);
    ui->projectListview->setRootIsDecorated(false);
    for (const char* name : {"Photos", "Documents", "Music to laptop"})
        new QTreeWidgetItem(ui->projectListview, {name, "12/24/26 6:30 PM"});
    ui->projectListview->setCurrentItem(ui->projectListview->topLevelItem(0));
    ui->projectInfo->setPlainText(
        "Project: Photos\nLeft: /home/anna/Pictures\nRight: /media/backup/Pictures");
    ui->groupBox11->hide();
    const std::vector<element> all = compare_samples();
    fill_compare_list(*ui->compareListview, {all.begin() + 6, all.begin() + 16});
    ui->compareLeftFolderList->addItem("/home/anna/Pictures");
    ui->compareRightFolderList->addItem("/media/backup/Pictures");
    ui->analyzerLeftFolder->setText("/home/anna/Pictures");
    ui->analyzerRightFolder->setText("/media/backup/Pictures");
    ui->analyzeStep_Reading->setPixmap(bv::gui::image_cache.pixmap(32));
    ui->analyzeStep_Generating->setPixmap(bv::gui::image_cache.pixmap(30));
    ui->analyzeStep_Comparing->setPixmap(bv::gui::image_cache.pixmap(31));
    ui->analyzeStep_Displaying->setPixmap(bv::gui::image_cache.pixmap(31));
    ui->LabelLeftFoldersNo->setText("12");
    ui->LabelLeftFilesNo->setText("318");
    ui->analyzerProgressBar->setValue(40);
    ui->syncActivityViewList->setHeaderLabels({"Location", "Action", "File name"});
    ui->syncErrorViewList->setHeaderLabels({"Object", "Errors"});
    ui->widgetStackMain->setCurrentIndex(page);
    return window;
}

// The real main window on the stored projects, with one of them selected.
bv::gui::main_dialog* window_on(const QString& project) {
    auto* window = new bv::gui::main_dialog;
    for (int i = 0; i < window->projectListview->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = window->projectListview->topLevelItem(i);
        if (row->text(0) == project) {
            window->projectListview->setCurrentItem(row);
            row->setSelected(true);
        }
    }
    return window;
}

// The real main window on the sample projects, "Photos" selected. Mail's folders are made in the
// running home, since its real-time replication watches them.
QWidget* main_window() {
    const std::filesystem::path home = QDir::homePath().toStdString();
    std::filesystem::create_directories(home / "Mail");
    std::filesystem::create_directories(home / "Backup/Mail");
    bv::testing::store_sample_projects((home / "Mail").string(), (home / "Backup/Mail").string());
    return window_on("Photos");
}

QWidget* compare_list() {
    auto* tree = new QTreeWidget;
    fill_compare_list(*tree, compare_samples());
    tree->resize(1000, 560);
    return tree;
}

QWidget* help_overview() {
    bv::gui::help::show_overview();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QTextBrowser*>(widget))
            return widget;
    return nullptr;
}

// A new wizard on one of its pages, its first page showing one of the folder pages, with sample
// folders a person might have typed.
QWidget* wizard_page(QPushButton* bv::gui::wizard::dialog::*page_button, int folder_page) {
    auto* wizard = new bv::gui::wizard::dialog;
    wizard->projectName->setText("Photos");
    wizard->projectComment->setText("Pictures to the backup disk");
    wizard->leftDirectory->setText("/home/anna/Pictures");
    wizard->leftDirectoryMulti->setText("/home/anna/Pictures");
    wizard->rightDirectory->setText("/media/backup/Pictures");
    wizard->rightDirectoryMulti->setText("/media/backup/Pictures");
    wizard->leftDirectoryList->addItems({"/home/anna/Pictures", "/home/anna/Camera"});
    wizard->rightDirectoryList->addItems({"/media/backup/Pictures", "/media/laptop/Pictures"});
    wizard->folderSelect->setCurrentIndex(folder_page);
    (wizard->*page_button)->click();
    return wizard;
}

// The wizard's automatic schedule as an edited project's load shows it: weekly on two days, under
// another account whose password shows as password characters.
QWidget* wizard_loaded_schedule() {
    bv::sync::project::object project;
    project.name = "Photos";
    project.left_folders = {"/home/anna/Pictures"};
    project.right_folders = {"/media/backup/Pictures"};
    project.schedule = true;
    project.frequency = 1;
    project.start_hour = 8;
    project.start_minute = 15;
    project.weekly_interval = 2;
    project.weekdays = 0x22;
    project.run_as = true;
    project.run_as_user = bv::sync::protect_credential("backup");
    project.run_as_password = bv::sync::protect_credential("a password");
    auto* wizard = new bv::gui::wizard::dialog;
    wizard->load_project(project);
    wizard->scheduleButton->click();
    wizard->findChild<QTabWidget*>("scheduleTabs")->setCurrentIndex(1);
    return wizard;
}

// The wizard on its "How to Sync" page for a project whose own template was renamed away: no
// template is chosen, and the line under the list says which one is missing.
QWidget* wizard_missing_template() {
    const bv::core::application::template_store store(bv::core::application::profile());
    bv::sync::template_::object renamed = bv::sync::template_::mirror();
    renamed.name = "Photos, both ways";
    store.save(renamed.name, renamed);
    bv::sync::project::object project;
    project.name = "Photos";
    project.left_folders = {"/home/anna/Pictures"};
    project.right_folders = {"/media/backup/Pictures"};
    project.sync_type = bv::sync::project::custom;
    project.template_name = "Photos two ways";
    auto* wizard = new bv::gui::wizard::dialog;
    wizard->load_project(project);
    wizard->settingsButton->click();
    // Only this window lists it.
    store.remove(renamed.name);
    return wizard;
}

// The update dialog after a check against a loopback server that offers a newer version, every box
// answered with its first button.
QWidget* update_checked() {
    yes_seam yes;
    std::vector<bv::core::application::info> list = bv::core::application::release_history();
    list.push_back({"Zarnwell", 2, 6, 2600, {"- Added: A sample change of a newer version."}});
    std::ostringstream body;
    bv::sync::write_archive(body, list);
    static bv::test::http_script_server server(
        {{"/zarn/zarn.nfo", {bv::test::http_response("200 OK", body.str())}}});
    ::setenv("ZARN_WEB_SERVER", server.url("").c_str(), 1);
    auto* box = new bv::gui::update::dialog;
    bv::gui::modal::scoped_hooks installed(yes);
    box->checkButton->click();
    if (!QTest::qWaitFor([box] { return box->checkButton->isEnabled(); }, 30'000))
        std::fprintf(stderr, "update_checked: the check did not end\n");
    return box;
}

// Runs the window's events until done holds, for at most a minute.
template <class Done>
bool run_events_until(Done done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

// Sample trees in the running home for a compare or a synchronisation of the real main window.
bv::sync::project::object sample_run() {
    const std::filesystem::path home = QDir::homePath().toStdString();
    const auto left = home / "Run/Pictures", right = home / "Run/Backup";
    for (int i = 0; i < 300; ++i)
        bv::testing::folder_pair::write(left, "holiday/photo " + std::to_string(i) + ".jpg");
    bv::testing::folder_pair::write(left, "clash", "a file");
    bv::testing::folder_pair::write(right, "clash/inside.txt");
    bv::testing::folder_pair::write(right, "old notes.txt");
    return bv::testing::mirror_project(left, {right});
}

// The analyze page of the real main window while a compare waits before its comparing step: the
// window's posting goes into a queue that is run only that far.
QWidget* analyze_during_compare() {
    static bv::testing::event_queue queue;
    auto* window = new bv::gui::main_dialog;
    bv::testing::feedback_access::replace_post(*window, queue.poster());
    window->widgetStackMain->setCurrentWidget(window->analyzePage);
    bv::testing::feedback_access::start_compare(*window, sample_run());
    const QPixmap& current = bv::gui::image_cache.pixmap(30);
    while (window->analyzeStep_Comparing->pixmap().cacheKey() != current.cacheKey()) {
        std::unique_ptr<QEvent> event = queue.take();
        if (!event)
            break;
        static_cast<bv::gui::events::custom_event*>(event.get())->execute();
        queue.done();
    }
    return window;
}

// The sync page of the real main window after a run, on one of its tabs.
QWidget* sync_page_after_run(int tab) {
    auto* window = new bv::gui::main_dialog;
    window->widgetStackMain->setCurrentWidget(window->syncPage);
    bv::testing::feedback_access::start_sync(*window, sample_run());
    run_events_until([&] {
        return window->syncFilenameProgress->text() == "..." &&
               bv::testing::feedback_access::sync_worker(*window).isFinished();
    });
    window->syncStat->setCurrentIndex(tab);
    return window;
}

// A real-time log as the engine appends it, in a log folder of the running home.
bv::sync::preferences::object sample_logs() {
    const std::filesystem::path logs = QDir::homePath().toStdString() + "/Logs";
    std::filesystem::create_directories(logs);
    const std::string block =
        "\n---- Photos - [Sat Dec 26 18:30:00 2026] ----\n"
        "Copying file: /home/anna/Pictures/holiday/beach.jpg -> /media/backup/Pictures/holiday/beach.jpg\n";
    bv::testing::write_file(logs / "zarn.Photos.default.zidaded.log", block);
    bv::testing::write_file(
        logs / "zarn.default.zidaded.log",
        block +
            "\n---- Mail - [Sat Dec 26 18:31:12 2026] ----\n"
            "Copying file: /home/anna/Mail/inbox/new.eml -> /media/backup/Mail/inbox/new.eml\n");
    bv::sync::preferences::object preferences;
    preferences.log_mode = bv::sync::preferences::single_file;
    preferences.log_folder = logs.string();
    return preferences;
}

// The properties of a rotated real-time project, on one of its tabs.
QWidget* properties_page(int tab) {
    bv::sync::project::object project =
        bv::testing::sample_projects("/home/anna/Mail", "/media/backup/Mail")[1];
    project.left_folders.push_back("/home/anna/Camera");
    project.realtime = true;
    project.shortcut = true;
    auto* box = new bv::gui::properties::dialog(nullptr, project, sample_logs());
    box->tabWidget->setCurrentIndex(tab);
    return box;
}

// A stored project "Holiday" of two small trees in the running home, each side with entries of its own
// (some under a folder too long for a name column), a newer and an equal file and a folder on both.
void store_holiday() {
    const std::filesystem::path home = QDir::homePath().toStdString();
    const auto left = home / "Holiday/Pictures", right = home / "Holiday/Backup";
    const auto then = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
    const std::string notes = "notes from the long walk along the coast in the first week of June/";
    for (const char* name : {"beach.jpg", "harbour.jpg"})
        bv::testing::folder_pair::write(left, name);
    for (const char* day : {"day 1.txt", "day 2.txt", "day 3.txt", "day 4.txt"})
        bv::testing::folder_pair::write(left, notes + day);
    bv::testing::folder_pair::write(right, "old map.png");
    for (const auto& side : {left, right}) {
        bv::testing::folder_pair::write(side, "hotel.pdf", "the same");
        std::filesystem::last_write_time(side / "hotel.pdf", then);
        bv::testing::folder_pair::write(side, "route.gpx", side == left ? "the newer route" : "route");
        std::filesystem::create_directories(side / "videos");
    }
    std::filesystem::last_write_time(right / "route.gpx", then);
    auto project = bv::testing::mirror_project(left, {right});
    project.name = "Holiday";
    bv::testing::store_project(project);
}

// The compare page after the real window's Compare on "Holiday".
QWidget* compare_page_rows() {
    store_holiday();
    auto* window = window_on("Holiday");
    window->projectCompareButton->click();
    run_events_until([&] { return window->widgetStackMain->currentWidget() == window->comparePage; });
    return window;
}

// The compare page after a refresh, whose rows arrive while the page is hidden.
QWidget* compare_page_refreshed() {
    bv::gui::main_dialog* window = static_cast<bv::gui::main_dialog*>(compare_page_rows());
    window->show();
    window->compareRefreshButton->click();
    run_events_until([&] { return window->widgetStackMain->currentWidget() == window->comparePage; });
    return window;
}

// The real main window on the sample projects, "Photos" selected, after its file was cut short
// behind the program's back.
QWidget* main_window_damaged() {
    delete main_window();
    const std::string file =
        bv::core::application::project_store(bv::core::application::profile()).path("Photos");
    const std::string whole = bv::testing::read_file(file);
    bv::testing::write_file(file, whole.substr(0, whole.size() / 2));
    return window_on("Photos");
}

// The sync page after the real window's Synchronize on "Holiday", confirmed.
QWidget* sync_page_after_sync() {
    store_holiday();
    yes_seam yes;
    bv::gui::modal::scoped_hooks installed(yes);
    auto* window = window_on("Holiday");
    window->projectSynchronizeButton->click();
    run_events_until([&] {
        return window->syncFilenameProgress->text() == "..." &&
               bv::testing::feedback_access::sync_worker(*window).isFinished();
    });
    return window;
}

// Answers the confirmation Yes and keeps the last box asked, unshown.
class keeping_seam : public yes_seam {
  public:
    int show_box(const bv::gui::modal::box& request) override {
        kept = request;
        return 0;
    }
    bv::gui::modal::box kept;
};

// The real window after its Synchronize on "Holiday" with a failing pre-sync command and a log folder
// that is a file; the seam keeps the completion box.
bv::gui::main_dialog* unfinished_sync(keeping_seam& keeping) {
    store_holiday();
    bv::sync::preferences::object preferences;
    preferences.pre_sync = true;
    preferences.pre_sync_commands = {"mount /media/backup"};
    preferences.log_mode = bv::sync::preferences::single_file;
    preferences.log_folder = QDir::homePath().toStdString() + "/Holiday/Pictures/beach.jpg";
    bv::testing::store_preferences(preferences);
    bv::gui::modal::scoped_hooks installed(keeping);
    auto* window = window_on("Holiday");
    bv::testing::store_preferences({});
    window->projectSynchronizeButton->click();
    run_events_until([&] {
        return window->syncFilenameProgress->text() == "..." &&
               bv::testing::feedback_access::sync_worker(*window).isFinished();
    });
    return window;
}

// That run's completion box, built as the toolkit shows it.
QWidget* unfinished_sync_box() {
    keeping_seam keeping;
    delete unfinished_sync(keeping);
    auto* box = new QMessageBox(QMessageBox::Warning, keeping.kept.title, keeping.kept.text, QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    return box;
}

// The real main window asked to exit while a synchronisation of "Holiday" runs, held by its pre-sync
// command for a few seconds: it stays on the run and says that it will close.
QWidget* closing_after_run() {
    store_holiday();
    bv::sync::preferences::object preferences;
    preferences.pre_sync = true;
    preferences.pre_sync_commands = {"sleep 3"};
    bv::testing::store_preferences(preferences);
    yes_seam yes;
    bv::gui::modal::scoped_hooks installed(yes);
    auto* window = window_on("Holiday");
    window->projectSynchronizeButton->click();
    run_events_until(
        [&] { return window->syncActivityList->toPlainText().contains("Performing pre-sync tasks"); });
    window->fileExitAction->trigger();
    bv::testing::store_preferences({});
    return window;
}

// The quicksync window on a sample project, its countdown stopped at one status: the countdown's
// first tick, or an entry of the run.
QWidget* quicksync_window(bool running) {
    auto* window = new bv::gui::quicksync::dialog;
    window->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly)->stop();
    bv::sync::project::object project;
    project.name = "Photos";
    window->set_project(project);
    window->syncFilenameProgress->setText("Starting sync in 3");
    if (running) {
        bv::sync::module::progress_info entry;
        entry.path = "2026/December/holiday at the sea/IMG_20261224_181502.jpg";
        bv::gui::quicksync::on_sync_progress_event shown(window, entry);
        QCoreApplication::sendEvent(window, &shown);
    }
    return window;
}

// The real main window's tray menu, popped up as a plain menu since Xvfb has no tray. The menu goes
// with its window: what is saved is its picture.
QWidget* tray_menu() {
    bv::sync::preferences::object preferences;
    preferences.tray_icon = true;
    bv::testing::store_preferences(preferences);
    QLabel* picture = nullptr;
    {
        bv::gui::main_dialog window;
        QMenu* menu = window.findChild<bv::gui::trayicon*>()->menu();
        menu->popup(QPoint(40, 40));
        if (QTest::qWaitForWindowExposed(menu)) {
            QApplication::processEvents();
            picture = new QLabel;
            picture->setPixmap(menu->grab());
        }
    }
    bv::testing::store_preferences({});
    return picture;
}

// The templates manager with two templates of the profile's own, one of them selected.
QWidget* templates_manager() {
    const bv::core::application::template_store store(bv::core::application::profile());
    bv::sync::template_::object work = bv::sync::template_::mirror();
    work.name = "Work documents";
    work.conflict = bv::sync::template_::bigger_replaces_smaller;
    work.purgeRightFolders = true;
    store.save(work.name, work);
    bv::sync::template_::object photos = bv::sync::template_::backup();
    photos.name = "Photos";
    store.save(photos.name, photos);
    auto* manager = new bv::gui::templates::dialog;
    manager->templateList->setCurrentItem(
        manager->templateList->findItems("Work documents", Qt::MatchExactly).value(0));
    return manager;
}

// The preferences dialog on sample settings, on one of its tabs, with a password typed: it shows
// masked.
QWidget* preferences_tab(int tab) {
    static bv::sync::preferences::object settings = [] {
        bv::sync::preferences::object s;
        s.autostart = true;
        s.tray_icon = true;
        s.close_to_tray = true;
        s.safe_sync = true;
        s.backup_folder = "/media/backup/Safe Sync";
        s.backup_replaced = true;
        s.backup_deleted = true;
        s.backup_runs_kept = 10;
        s.mail_report = true;
        s.smtp_server = "smtp.example.org";
        s.smtp_port = 587;
        s.sender_name = "Zarn on laptop";
        s.sender_address = "anna@example.org";
        s.recipient_name = "Anna";
        s.recipient_address = "anna@example.org";
        s.attach_log = true;
        s.smtp_auth = true;
        s.smtp_user = bv::sync::protect_credential("anna");
        s.log_mode = 2;
        s.log_folder = "/home/anna/Zarn logs";
        s.log_errors = true;
        s.pre_sync = true;
        s.pre_sync_commands = {"mount /media/backup"};
        s.post_sync = true;
        s.post_sync_commands = {"sync", "umount /media/backup"};
        s.post_sync_wait = true;
        return s;
    }();
    auto* box = new bv::gui::preferences::dialog(&settings);
    QTest::keyClicks(box->mailAuthPass, "s3cret:pa55");
    box->tabWidget->setCurrentIndex(tab);
    return box;
}

struct screen {
    const char* name;
    std::function<QWidget*()> make;
};

const std::vector<screen> screens = {
    {"main_window", main_window},
    {"main_page", [] { return form_page(0); }},
    {"compare_page", [] { return form_page(1); }},
    {"analyze_page", [] { return form_page(2); }},
    {"analyze_during_compare", analyze_during_compare},
    {"sync_activities", [] { return sync_page_after_run(0); }},
    {"sync_actions", [] { return sync_page_after_run(1); }},
    {"sync_errors", [] { return sync_page_after_run(2); }},
    {"sync_page", [] { return form_page(3); }},
    {"compare_list", compare_list},
    {"help_overview", help_overview},
    {"wizard_what", [] { return wizard_page(&bv::gui::wizard::dialog::basicButton, 0); }},
    {"wizard_what_page_3", [] { return wizard_page(&bv::gui::wizard::dialog::basicButton, 1); }},
    {"wizard_what_page_4", [] { return wizard_page(&bv::gui::wizard::dialog::basicButton, 2); }},
    {"wizard_how", [] { return wizard_page(&bv::gui::wizard::dialog::settingsButton, 0); }},
    {"wizard_what_not", [] { return wizard_page(&bv::gui::wizard::dialog::filtersButton, 0); }},
    {"wizard_when", [] { return wizard_page(&bv::gui::wizard::dialog::scheduleButton, 0); }},
    {"wizard_when_automatic",
     [] {
         auto* wizard = wizard_page(&bv::gui::wizard::dialog::scheduleButton, 0);
         wizard->findChild<QTabWidget*>("scheduleTabs")->setCurrentIndex(1);
         return wizard;
     }},
    {"wizard_when_on_demand",
     [] {
         auto* wizard = wizard_page(&bv::gui::wizard::dialog::scheduleButton, 0);
         wizard->findChild<QTabWidget*>("scheduleTabs")->setCurrentIndex(2);
         return wizard;
     }},
    {"wizard_loaded_schedule", wizard_loaded_schedule},
    {"wizard_missing_template", wizard_missing_template},
    {"about", [] { return new bv::gui::about::dialog; }},
    {"update", [] { return new bv::gui::update::dialog; }},
    {"update_checked", update_checked},
    {"properties_information", [] { return properties_page(0); }},
    {"properties_log", [] { return properties_page(1); }},
    {"log_viewer", [] { return new bv::gui::log::dialog(nullptr, sample_logs()); }},
    {"quicksync", [] { return quicksync_window(false); }},
    {"quicksync_running", [] { return quicksync_window(true); }},
    {"tray_menu", tray_menu},
    {"templates_manager", templates_manager},
    {"compare_page_rows", compare_page_rows},
    {"sync_page_after_sync", sync_page_after_sync},
    {"compare_page_refreshed", compare_page_refreshed},
    {"sync_unfinished_box", unfinished_sync_box},
    {"sync_unfinished_errors",
     [] {
         keeping_seam keeping;
         auto* window = unfinished_sync(keeping);
         window->syncStat->setCurrentIndex(2);
         return window;
     }},
    {"closing_after_run", closing_after_run},
    {"preferences_general", [] { return preferences_tab(0); }},
    {"preferences_safe_sync", [] { return preferences_tab(1); }},
    {"preferences_email", [] { return preferences_tab(2); }},
    {"preferences_logs", [] { return preferences_tab(3); }},
    {"preferences_events", [] { return preferences_tab(4); }},
    // Last: the projects it leaves are damaged.
    {"main_window_damaged", main_window_damaged},
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zarn_screens OUT\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    closed_seam seam;
    bv::gui::modal::scoped_hooks installed(seam);
    int failures = 0;
    for (const screen& each : screens) {
        std::unique_ptr<QWidget> window(each.make());
        if (!window) {
            std::fprintf(stderr, "%s: no window\n", each.name);
            ++failures;
            continue;
        }
        window->show();
        const bool exposed = QTest::qWaitForWindowExposed(window.get());
        QApplication::processEvents();
        const QString file = out.filePath(QString::fromLatin1(each.name) + ".png");
        if (!exposed || !window->grab().save(file)) {
            std::fprintf(stderr, "%s: not saved\n", each.name);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
