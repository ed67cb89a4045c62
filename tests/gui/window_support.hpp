// Support of the window tests: a recorder that stands in for the modal seam and answers from a
// script, a temporary pair of folder trees, storing records in the running profile, finding widgets
// by object name, reading a tip as it is shown, running the event loop until an action ends it, and
// watching the events posted to a window. GUI thread only.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QWidget>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/application.hpp"
#include "gui/events.hpp"
#include "gui/main_dialog.hpp"
#include "gui/modal.hpp"
#include "sync/data_store.hpp"
#include "sync/preferences.hpp"
#include "sync/project.hpp"
#include "sync/templates.hpp"
#include "tests/support/temp_folder.hpp"

namespace bv::testing {

// One call that reached the seam, with what a person would have seen of it.
struct modal_call {
    enum kind_t { box, folder, dialog, open };
    kind_t kind = box;
    QWidget* parent = nullptr;
    QString title;  // the box's title, the chooser's caption or the dialog's window title
    QString text;   // the box's text or the chooser's start folder
    QStringList buttons;
    int default_button = -1;
    int escape_button = -1;
    gui::modal::icon icon = gui::modal::icon::information;
    Qt::TextFormat format = Qt::PlainText;
    QUrl address;
};

// Installed for its lifetime. Each call is kept in `calls` and answered by the next scripted answer,
// which must be of its kind; a call without one fails the running test at once and is answered as if
// the person had closed it.
class modal_recorder : public gui::modal::hooks {
  public:
    modal_recorder& answer_box(int button) { return add({modal_call::box, button, {}, {}}); }
    modal_recorder& answer_folder(const QString& folder) { return add({modal_call::folder, 0, folder, {}}); }
    // drive gets the built dialog and answers its result.
    modal_recorder& answer_dialog(std::function<int(QDialog&)> drive) {
        return add({modal_call::dialog, 0, {}, std::move(drive)});
    }
    modal_recorder& answer_open(bool taken) { return add({modal_call::open, taken ? 1 : 0, {}, {}}); }

    bool script_done() const { return script_.empty(); }

    std::vector<modal_call> calls;

    int show_box(const gui::modal::box& request) override {
        modal_call call = made(modal_call::box, request.parent, request.title, request.text);
        for (const auto& each : request.buttons)
            call.buttons << each.text;
        call.default_button = request.default_button;
        call.escape_button = request.escape_button;
        call.icon = request.icon;
        call.format = request.format;
        const int count = request.buttons.empty() ? 1 : static_cast<int>(request.buttons.size());
        const answer* scripted = next(call);
        if (!scripted)
            return -1;
        if (scripted->number >= count) {
            QTest::qFail(qPrintable("scripted button " + QString::number(scripted->number) +
                                    " is not one of the box \"" + request.title + "\""),
                         __FILE__, __LINE__);
            return -1;
        }
        return take().number;
    }
    QString choose_folder(const gui::modal::folder_choice& request) override {
        const answer* scripted =
            next(made(modal_call::folder, request.parent, request.caption, request.start));
        return scripted ? take().folder : QString();
    }
    int exec_dialog(QDialog& dialog) override {
        const answer* scripted =
            next(made(modal_call::dialog, dialog.parentWidget(), dialog.windowTitle(), dialog.objectName()));
        return scripted ? take().drive(dialog) : QDialog::Rejected;
    }
    bool open_url(const QUrl& address) override {
        modal_call call = made(modal_call::open, nullptr, {}, {});
        call.address = address;
        const answer* scripted = next(call);
        return scripted && take().number != 0;
    }

  private:
    struct answer {
        modal_call::kind_t kind;
        int number;
        QString folder;
        std::function<int(QDialog&)> drive;
    };

    static modal_call made(modal_call::kind_t kind, QWidget* parent, const QString& title,
                           const QString& text) {
        modal_call call;
        call.kind = kind;
        call.parent = parent;
        call.title = title;
        call.text = text;
        return call;
    }

    modal_recorder& add(answer scripted) {
        script_.push_back(std::move(scripted));
        return *this;
    }

    // Records the call and answers the scripted answer that serves it, or fails the test.
    const answer* next(modal_call call) {
        static const char* const kinds[] = {"box", "folder chooser", "dialog", "open"};
        calls.push_back(call);
        if (!script_.empty() && script_.front().kind == call.kind)
            return &script_.front();
        QTest::qFail(qPrintable(QString("no scripted answer for the ") + kinds[call.kind] + " \"" +
                                call.title + "\" " + call.address.toString()),
                     __FILE__, __LINE__);
        return nullptr;
    }
    answer take() {
        answer front = std::move(script_.front());
        script_.pop_front();
        return front;
    }

    std::deque<answer> script_;
    gui::modal::scoped_hooks installed_{*this};
};

// A left and a right folder in a fresh temporary folder.
class folder_pair {
  public:
    folder_pair() {
        std::filesystem::create_directories(left());
        std::filesystem::create_directories(right());
    }
    std::filesystem::path left() const { return root_.path() / "left"; }
    std::filesystem::path right() const { return root_.path() / "right"; }

    // Writes a file below a side, with the folders on its way.
    static void write(const std::filesystem::path& side, const std::string& relative,
                      const std::string& text = "x") {
        const auto path = side / relative;
        std::filesystem::create_directories(path.parent_path());
        write_file(path, text);
    }

  private:
    temp_folder root_;
};

// Runs the event loop until `action`, started from it, ends it; answers the loop's result. A loop
// that nothing ends would stop the test program, so a late timer ends it with -99.
inline int loop_result(const std::function<void()>& action) {
    QTimer::singleShot(0, action);
    QTimer::singleShot(30'000, [] { QCoreApplication::exit(-99); });
    return QApplication::exec();
}

// Sees each event posted to the window before the window handles it, once installed as its filter.
class event_watch : public QObject {
  public:
    explicit event_watch(std::function<void(QEvent*)> seen) : seen_(std::move(seen)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == gui::events::custom_event::type)
            seen_(event);
        return false;
    }

  private:
    std::function<void(QEvent*)> seen_;
};

// The rows of a one-level list as a person reaches them: by the text of the first column, with the
// mouse.
inline QTreeWidgetItem* row_of(QTreeWidget& list, const QString& name) {
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        if (list.topLevelItem(i)->text(0) == name)
            return list.topLevelItem(i);
    return nullptr;
}

inline QStringList row_names(QTreeWidget& list) {
    QStringList names;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        names << list.topLevelItem(i)->text(0);
    return names;
}

inline void click_row(QTreeWidget& list, QTreeWidgetItem* row) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(row).center());
}

inline void double_click_row(QTreeWidget& list, QTreeWidgetItem* row) {
    const QPoint at = list.visualItemRect(row).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
}

// A tip's text as a person reads it: the toolkit shows a tip that looks like markup as markup.
inline QString tip_as_shown(const QString& tip) {
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument shown;
    shown.setHtml(tip);
    return shown.toPlainText();
}

// Below the last row, so that no row stays selected.
inline void click_empty_space(QTreeWidget& list) {
    const QRect last = list.visualItemRect(list.topLevelItem(list.topLevelItemCount() - 1));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 20));
}

// Records as the windows find them: in the running profile's data store.
inline void store_project(const sync::project::object& project) {
    core::application::project_store(core::application::profile()).save(project.name, project);
}

inline void store_preferences(const sync::preferences::object& preferences) {
    core::application::preferences_store(core::application::profile()).save("globals", preferences);
}

// The descendant of that class and object name; fails the running test when there is none.
template <class T>
T* child(const QObject& root, const char* name) {
    T* found = root.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        QTest::qFail(qPrintable(QString("no ") + T::staticMetaObject.className() + " named " + name),
                     __FILE__, __LINE__);
    return found;
}

// The main window's test-only accessor: what a start of a run would change, and the engine.
struct main_dialog_access {
    static void clear_stop_flag(gui::main_dialog& window) { window.stop_flag = false; }
    static sync::module& engine(gui::main_dialog& window) { return window.engine; }
    static const std::vector<sync::project::object>& projects(const gui::main_dialog& window) {
        return window.projects;
    }
    static void setup_tray(gui::main_dialog& window) { window.setup_tray(); }
    static const sync::preferences::object& preferences(gui::main_dialog& window) {
        return window.preferences;
    }
};

// The main window's sample projects: "Data" (never synchronised, the custom template T), "Photos"
// (synchronised, rotating over two right folders, the second one next) and "Mail" (real
// time between the two given folders). None of them has a schedule or a launcher.
inline std::vector<sync::project::object> sample_projects(const std::string& mail_left,
                                                          const std::string& mail_right) {
    sync::project::object data;
    data.name = "Data";
    data.left_folders = {"/home/anna/Documents"};
    data.right_folders = {"/media/backup/Documents"};
    data.sync_type = sync::project::custom;
    data.template_name = "T";

    sync::project::object photos;
    photos.name = "Photos";
    photos.last_sync = 1'766'700'000;
    photos.left_folders = {"/home/anna/Pictures"};
    photos.right_folders = {"/media/backup/Pictures", "/media/usb/Pictures"};
    photos.folder_mode = sync::project::first_with_each;
    photos.rotation = true;
    photos.rotation_index = 1;
    photos.sync_type = sync::project::mirror;
    photos.recursive = true;

    sync::project::object mail;
    mail.name = "Mail";
    mail.left_folders = {mail_left};
    mail.right_folders = {mail_right};
    mail.sync_type = sync::project::mirror;
    mail.recursive = true;
    mail.realtime = true;
    return {data, photos, mail};
}

// The sample projects and default "globals", stored in the running profile.
inline void store_sample_projects(const std::string& mail_left, const std::string& mail_right) {
    for (const auto& project : sample_projects(mail_left, mail_right))
        store_project(project);
    store_preferences({});
}

// Starts the main window's workers as a start of a run will: the engine gets its records and pair,
// the stop flag is cleared and the counts are 0; then the worker's fields are set and it starts.
struct feedback_access {
    static void prepare(gui::main_dialog& window, const sync::project::object& project, int left, int right) {
        window.engine.set_project(project);
        window.engine.set_template(sync::template_::built_in(project.sync_type));
        window.engine.set_preferences(window.preferences);
        window.engine.select_pair(left, right);
        window.stop_flag = false;
        window.left_files = window.right_files = window.left_folders = window.right_folders = 0;
        window.compare_progress = window.compare_maximum = 0;
    }
    static void start_compare(gui::main_dialog& window, const sync::project::object& project) {
        prepare(window, project, 0, 0);
        window.compare_worker.engine = &window.engine;
        window.compare_worker.owner = &window;
        window.compare_worker.start(QThread::InheritPriority);
    }
    // callbacks: the window itself when null.
    static void start_sync(gui::main_dialog& window, const sync::project::object& project,
                           gui::sync_dialog* callbacks = nullptr) {
        prepare(window, project, 0, 0);
        window.sync_worker.engine = &window.engine;
        window.sync_worker.callbacks = callbacks ? callbacks : &window;
        window.sync_worker.start(QThread::InheritPriority);
    }
    static void replace_post(gui::main_dialog& window, gui::post_function post) {
        window.post_event = std::move(post);
    }
    static void set_preferences(gui::main_dialog& window, const sync::preferences::object& preferences) {
        window.preferences = preferences;
    }
    static gui::analyze_thread& compare_worker(gui::main_dialog& window) { return window.compare_worker; }
    static gui::sync_thread& sync_worker(gui::main_dialog& window) { return window.sync_worker; }
    static gui::question_registry& questions(gui::main_dialog& window) { return window.questions; }
};

// A Mirror project, recursive, of the left folder with each right folder in turn.
inline sync::project::object mirror_project(const std::filesystem::path& left,
                                            const std::vector<std::filesystem::path>& rights) {
    sync::project::object project;
    project.name = "Run";
    project.left_folders = {left.string()};
    for (const auto& right : rights)
        project.right_folders.push_back(right.string());
    project.folder_mode = sync::project::first_with_each;
    project.sync_type = sync::project::mirror;
    project.recursive = true;
    return project;
}

}  // namespace bv::testing
