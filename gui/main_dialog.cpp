#include "gui/main_dialog.hpp"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "core/application.hpp"
#include "gui/dialogs/about.hpp"
#include "gui/dialogs/update.hpp"
#include "gui/guard.hpp"
#include "gui/help.hpp"
#include "gui/modal.hpp"
#include "gui/path_cell.hpp"
#include "gui/sync_view_items.hpp"
#include "gui/text.hpp"
#include "sync/data_store.hpp"
#include "sync/stats.hpp"

namespace bv::gui {

namespace {

// Used both in the width formula and for column 3 itself, so that the space the formula sets aside
// is the space the column takes.
constexpr int state_column_width = 86;

}  // namespace

int compare_name_width(int list_width, const std::array<int, 4>& measured, int scroll_bar_width) {
    // With a list 1000 wide, measured columns of 120, 60, 120 and 60 and a scroll bar of 16, this
    // is 360 + 86 + 16 = 462; the result is then 538 / 2 - 4 = 265 for each name column.
    const int used =
        std::accumulate(measured.begin(), measured.end(), 0) + state_column_width + scroll_bar_width;
    return std::abs(list_width - used) / 2 - 4;
}

// The order is fixed by what each step needs: the widgets exist only after setupUi, the list and
// the registrations need the loaded projects, and the choice between tray and window needs the
// loaded preferences.
main_dialog::main_dialog() : QMainWindow(nullptr) {
    setupUi(this);
    setContentsMargins(0, 0, 0, 0);
    widgetStackMain->setCurrentWidget(mainPage);
    set_up_lists();
    connect_commands();
    load_records();
    fill_project_list();
    try {
        register_projects();
    } catch (...) {
        // The destructor does not run for a window that was never built.
        unregister_projects();
        // Passing the failure on leaves out the tray and the window, so the caller never sees a
        // half-registered window.
        throw;
    }
    setup_tray();
    if (!hides_into_tray(preferences.start_minimized))
        show_raised();
}

main_dialog::~main_dialog() {
    stop_flag = true;
    // A worker that waits for an answer would never end: the questions are answered No first.
    questions.close();
    // The run goes on to its end, which may take long: no frozen window stays on screen meanwhile.
    if (sync_worker.isRunning())
        hide();
    compare_worker.wait();
    sync_worker.wait();
    unregister_projects();
    compareListview->viewport()->removeEventFilter(this);
}

void main_dialog::set_up_lists() {
    projectListview->setHeaderLabels({tr("Project name"), tr("Last sync")});
    projectListview->header()->setSectionResizeMode(QHeaderView::Stretch);
    projectListview->setSortingEnabled(true);
    // The header's own first order would be descending; a person looks for a name from A down.
    projectListview->sortByColumn(0, Qt::AscendingOrder);
    projectListview->setRootIsDecorated(false);
    // The summary's labels are padded so that their colons align, which only a fixed pitch shows.
    projectInfo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    compareListview->setHeaderLabels({tr("File name"), tr("Modification date"), tr("Size"), tr("Sign"),
                                      tr("File name"), tr("Modification date"), tr("Size")});
    compareListview->setRootIsDecorated(false);
    elide_paths_in_middle(*compareListview);
    compareListview->header()->setStretchLastSection(false);
    compareListview->setIconSize(QSize(80, 16));
    // The viewport is resized with the list and when the vertical scroll bar comes or goes.
    compareListview->viewport()->installEventFilter(this);
    // Each compare fills the list anew while its page is hidden.
    connect(widgetStackMain, &QStackedWidget::currentChanged, this, [this] {
        if (widgetStackMain->currentWidget() == comparePage)
            layout_compare_columns();
    });
    compare_input = new fresh_input_only(comparePage);

    groupBox11->hide();

    syncActivityViewList->setHeaderLabels({tr("Location"), tr("Action"), tr("File name")});
    syncActivityViewList->setRootIsDecorated(false);
    lay_out_actions_view();
    align_statistics();
    syncErrorViewList->setHeaderLabels({tr("Object"), tr("Errors")});
    syncErrorViewList->setRootIsDecorated(false);
    syncFilenameProgress->setTextFormat(Qt::PlainText);

    view_filter = new QButtonGroup(this);
    view_filter->setExclusive(true);
    view_filter->addButton(viewFilterAllButton, 0);
    view_filter->addButton(viewFilterSingleButton, 1);
    view_filter->addButton(viewFilterOrphanButton, 2);
    view_filter->addButton(viewFilterEqualButton, 3);
    view_filter->addButton(viewFilterNewerButton, 4);
}

// Location and file name share what the actions leave: a long folder shows its start and its end.
void main_dialog::lay_out_actions_view() {
    elide_paths_in_middle(*syncActivityViewList);
    QHeaderView* header = syncActivityViewList->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    int action_width = header->sectionSizeHint(1);
    const QFontMetrics metrics = syncActivityViewList->fontMetrics();
    const int padding = 2 * syncActivityViewList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 16;
    for (const QString& text : sync_activity_view_item::action_texts())
        action_width = std::max(action_width, metrics.horizontalAdvance(text) + padding);
    header->resizeSection(1, action_width);
}

// One tab stop beyond the longest statistics label: every count then stands in one column.
void main_dialog::align_statistics() {
    const QFontMetricsF metrics(syncActivityList->document()->defaultFont());
    qreal widest = 0;
    for (const QString& line : to_qstring(sync::stats::write_text({})).split('\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line.section('\t', 0, 0)));
    syncActivityList->setTabStopDistance(widest + 2 * metrics.horizontalAdvance(' '));
}

void main_dialog::connect_commands() {
    // Both signals are needed: a click on the row already selected changes no selection, and
    // moving the selection with the keyboard is no click.
    connect(projectListview, &QTreeWidget::itemClicked, this,
            &main_dialog::slot_project_list_selection_changed);
    connect(projectListview, &QTreeWidget::itemSelectionChanged, this,
            &main_dialog::slot_project_list_selection_changed);
    connect(fileExitAction, &QAction::triggered, this, &main_dialog::slot_exit);
    connect(analyzeStopButton, &QPushButton::clicked, this, &main_dialog::slot_stop);
    connect(compareBackButton, &QPushButton::clicked, this, &main_dialog::slot_main_window);
    connect(mainPageButton, &QPushButton::clicked, this, &main_dialog::slot_main_window);
    connect(helpContentsAction, &QAction::triggered, this, &main_dialog::slot_help_contents);
    connect(compareHelpButton, &QPushButton::clicked, this, &main_dialog::slot_help_compare);
    connect(helpIndexAction, &QAction::triggered, this, &main_dialog::slot_help_index);
    connect(aboutButton, &QPushButton::clicked, this, &main_dialog::slot_help_about);
    connect(helpAboutAction, &QAction::triggered, this, &main_dialog::slot_help_about);
    connect(helpCheckForUpdatesAction, &QAction::triggered, this, &main_dialog::slot_help_update);
    connect(viewFilterAllButton, &QPushButton::clicked, this, &main_dialog::view_filter_all_slot);
    connect(viewFilterEqualButton, &QPushButton::clicked, this, &main_dialog::view_filter_equal_slot);
    connect(viewFilterNewerButton, &QPushButton::clicked, this, &main_dialog::view_filter_newer_slot);
    connect(viewFilterSingleButton, &QPushButton::clicked, this, &main_dialog::view_filter_single_slot);
    connect(viewFilterOrphanButton, &QPushButton::clicked, this, &main_dialog::view_filter_orphan_slot);
    connect(actionPause, &QAction::triggered, this, &main_dialog::slot_pause_zidaded);
    connect(actionResume, &QAction::triggered, this, &main_dialog::slot_resume_zidaded);
    connect(actionSync_Templates, &QAction::triggered, this, &main_dialog::slot_sync_templates);
    connect_runs();
    connect(mainPreferencesButton, &QPushButton::clicked, this, &main_dialog::slot_preferences);
    connect(filePreferencesAction, &QAction::triggered, this, &main_dialog::slot_preferences);

    connect(projectListview, &QTreeWidget::itemDoubleClicked, this, &main_dialog::slot_project_info);
    connect(actionNew_Project, &QAction::triggered, this, &main_dialog::slot_new_project);
    connect(projectCreateButton, &QPushButton::clicked, this, &main_dialog::slot_new_project);
    connect(actionEdit_Project, &QAction::triggered, this, &main_dialog::slot_edit_project);
    connect(projectModifyButton, &QPushButton::clicked, this, &main_dialog::slot_edit_project);
    connect(actionCopy_Project, &QAction::triggered, this, &main_dialog::slot_copy_project);
    connect(projectCopyButton, &QPushButton::clicked, this, &main_dialog::slot_copy_project);
    connect(actionDelete_Project, &QAction::triggered, this, &main_dialog::slot_delete_project);
    connect(projectRemoveButton, &QPushButton::clicked, this, &main_dialog::slot_delete_project);
    connect(actionZidaded_Logs, &QAction::triggered, this, &main_dialog::slot_zidaded_log);
}

// A preferences file that is missing or does not read whole leaves the defaults: a record cut short
// would hold defaults past the break in any case, mixed with the settings before it.
void main_dialog::load_records() {
    const std::string profile = core::application::profile();
    // The load fills a separate record, so the defaults in `preferences` are replaced in one
    // assignment or not at all.
    preferences_record loaded;
    if (core::application::preferences_store(profile).load("globals", loaded).whole())
        preferences = loaded;
    core::application::project_store(profile).load_all(projects);
}

bool main_dialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == compareListview->viewport() && event->type() == QEvent::Resize) {
        layout_compare_columns();
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}

void main_dialog::resizeEvent(QResizeEvent* event) {
    layout_compare_columns();
    QMainWindow::resizeEvent(event);
}

void main_dialog::layout_compare_columns() {
    std::array<int, 4> measured{};
    const int measured_columns[] = {1, 2, 5, 6};
    for (std::size_t i = 0; i < measured.size(); ++i) {
        // The column is first fitted to its contents and then read back, so the name columns share
        // only what the dates and sizes leave over.
        compareListview->resizeColumnToContents(measured_columns[i]);
        measured[i] = compareListview->columnWidth(measured_columns[i]);
    }
    compareListview->setColumnWidth(3, state_column_width);
    const QScrollBar* bar = compareListview->verticalScrollBar();
    // A hidden scroll bar counts as 0. When one of 16 pixels appears, each name column becomes 8
    // narrower.
    const int name_width =
        compare_name_width(compareListview->width(), measured, bar->isVisible() ? bar->width() : 0);
    compareListview->setColumnWidth(0, name_width);
    compareListview->setColumnWidth(4, name_width);
}

void main_dialog::closeEvent(QCloseEvent* event) {
    if (hides_into_tray(preferences.close_to_tray)) {
        event->ignore();
        hide();
        return;
    }
    slot_exit();
    if (closing_after_run)
        event->ignore();
    else
        event->accept();
}

// A synchronisation cannot be stopped: the window stays on its page while it runs and ends the
// program once the run is over and written back (end_run).
void main_dialog::slot_exit() {
    if (run_in_progress == run_kind::synchronisation) {
        close_after_run();
        return;
    }
    stop_flag = true;
    clear_compare_list();
    QCoreApplication::exit(0);
}

void main_dialog::close_after_run() {
    widgetStackMain->setCurrentWidget(syncPage);
    show_raised();
    if (closing_after_run)
        return;
    closing_after_run = true;
    // Set, the flag would bring the main page back at the next pair's end, hiding the run.
    stop_flag = false;
    syncActivityList->append("[" + QDateTime::currentDateTime().toString(Qt::TextDate) +
                             tr("] - Zarnwell will close when the synchronization has ended."));
}

void main_dialog::slot_stop() {
    // Only a request: run_in_progress stays set until the end of the run has been handled, so no
    // other run can start before then.
    stop_flag = true;
}

void main_dialog::slot_main_window() {
    widgetStackMain->setCurrentWidget(mainPage);
    clear_compare_list();
    stop_flag = true;
    // A run in progress keeps the engine: a synchronisation goes on to its end behind the main page.
    if (run_in_progress == run_kind::none)
        engine.clear_elements();
}

void main_dialog::slot_help_index() {}

void main_dialog::slot_help_contents() {
    guarded(this, [] { help::show_overview(); });
}

void main_dialog::slot_help_compare() {
    guarded(this, [] { help::show_compare(); });
}

void main_dialog::slot_help_about() {
    guarded(this, [this] {
        // The dialog is on the stack although it has a parent. It is destroyed when the lambda
        // ends, which takes it off the window's children before the window could delete it.
        about::dialog box(this);
        modal::exec(box);
    });
}

void main_dialog::slot_help_update() {
    guarded(this, [this] {
        update::dialog box(this);
        modal::exec(box);
    });
}

// The view filter shows every compared element, whichever button is down.
void main_dialog::view_filter_all_slot() {}
void main_dialog::view_filter_equal_slot() {}
void main_dialog::view_filter_newer_slot() {}
void main_dialog::view_filter_single_slot() {}
void main_dialog::view_filter_orphan_slot() {}

}  // namespace bv::gui
