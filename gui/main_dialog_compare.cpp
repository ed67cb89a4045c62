// The main window's compare and synchronisation: the commands, the choice of the folder pair, the
// confirmation, setting up the engine and the pages, keeping two runs apart, and the write-back of a
// synchronisation's end into its project.
#include <QButtonGroup>
#include <QMessageBox>

#include <algorithm>

#include "core/application.hpp"
#include "core/time.hpp"
#include "gui/guard.hpp"
#include "gui/image_cache.hpp"
#include "gui/main_dialog.hpp"
#include "gui/modal.hpp"
#include "gui/project_item.hpp"
#include "gui/project_summary.hpp"
#include "gui/save_record.hpp"
#include "gui/store_project.hpp"
#include "gui/text.hpp"
#include "zidaded/tasks.hpp"

namespace bv::gui {

namespace {

constexpr int waiting_step = 31;

// A project may have no folder on a side; the label then ends after its caption, where front() on
// an empty vector would be undefined.
QString first_folder(const std::vector<std::string>& folders) {
    return folders.empty() ? QString() : to_qstring(folders.front());
}

}  // namespace

void main_dialog::connect_runs() {
    connect(projectCompareButton, &QPushButton::clicked, this, &main_dialog::slot_compare);
    connect(compareRefreshButton, &QPushButton::clicked, this, &main_dialog::slot_referesh);
    connect(projectSynchronizeButton, &QPushButton::clicked, this, &main_dialog::slot_sync);
    connect(compareSyncButton, &QPushButton::clicked, this, &main_dialog::slot_compare_to_sync);
    // Emitted on the worker's thread, so queued: a run that failed posts no end event of its own.
    connect(&compare_worker, &QThread::finished, this,
            [this] { worker_finished(run_kind::compare, compare_finishes, compare_starts); });
    connect(&sync_worker, &QThread::finished, this,
            [this] { worker_finished(run_kind::synchronisation, sync_finishes, sync_starts); });
}

// A run can be ended twice, by its last report and by its worker's finished signal. The second
// call finds run_in_progress already none, or set to a run of another kind, and leaves it alone.
void main_dialog::end_run(run_kind kind) {
    if (run_in_progress == kind)
        run_in_progress = run_kind::none;
    if (closing_after_run && run_in_progress == run_kind::none) {
        // Cleared before slot_exit, so that a further end of the same run does not exit a second
        // time.
        closing_after_run = false;
        slot_exit();
    }
}

// finished is the member counter itself, while started is read when the queued signal is handled.
// If run 2 starts before run 1's signal arrives, that signal makes finished 1 against started 2
// and is ignored; the next makes it 2 and ends run 2.
void main_dialog::worker_finished(run_kind kind, int& finished, int started) {
    if (++finished == started)
        end_run(kind);
}

// Blocks the GUI thread until both threads have returned. Both starts need it before they touch
// the engine, and because QThread::start does nothing on a thread still running: the start would
// be counted with no finished signal to match it.
void main_dialog::wait_for_workers() {
    compare_worker.wait();
    sync_worker.wait();
}

void main_dialog::slot_compare() {
    guarded(this, [this] {
        if (run_in_progress != run_kind::none || !take_selected_project() || !current_runnable())
            return;
        // Refilling selects the first folder on each side, so this command begins with the first
        // pair; a side without folders leaves index -1.
        compareLeftFolderList->clear();
        compareRightFolderList->clear();
        for (const std::string& folder : current().left_folders)
            compareLeftFolderList->addItem(to_qstring(folder));
        for (const std::string& folder : current().right_folders)
            compareRightFolderList->addItem(to_qstring(folder));
        start_compare();
    });
}

// Compares current_project again with the pair now chosen in the two boxes. Neither the list's
// selection nor the boxes' contents are taken anew.
void main_dialog::slot_referesh() {
    guarded(this, [this] {
        if (run_in_progress == run_kind::none)
            start_compare();
    });
}

// The index is not needed, since start_compare reads both boxes itself. A change made during a run
// starts nothing.
void main_dialog::slot_compare_index_changed(int) {
    slot_referesh();
}

void main_dialog::slot_sync() {
    guarded(this, [this] {
        if (run_in_progress == run_kind::none && take_selected_project())
            start_sync();
    });
}

// Keeps current_project as it stands instead of taking the list's selection, which slot_sync does.
void main_dialog::slot_compare_to_sync() {
    guarded(this, [this] {
        if (run_in_progress == run_kind::none)
            start_sync();
    });
}

// current_project must be set, because the check dereferences it; both callers test that first.
bool main_dialog::current_runnable() {
    return current_read_whole(QT_TR_NOOP(
        "The project '%1' did not read whole from its file and is neither compared nor synchronized: %2"));
}

void main_dialog::start_compare() {
    if (!current_project || !current_runnable())
        return;
    wait_for_workers();
    clear_compare_list();
    view_filter->button(0)->setChecked(true);
    // The flag starts out true and may remain set from a stopped run, so it has to drop before the
    // worker can read it.
    stop_flag = false;
    reset_analyze_page();
    widgetStackMain->setCurrentWidget(analyzePage);

    sync::template_::version_1_1::object rules;
    sync::project::tasks(current()).sync_template(rules);
    engine.set_project(current());
    engine.set_template(rules);
    engine.set_preferences(preferences);
    // The boxes were filled in the project's own folder order, so their indexes serve as indexes
    // into its left and right folders.
    engine.select_pair(compareLeftFolderList->currentIndex(), compareRightFolderList->currentIndex());

    run_in_progress = run_kind::compare;
    compare_worker.engine = &engine;
    compare_worker.owner = this;
    ++compare_starts;
    compare_worker.start(QThread::InheritPriority);
}

// Call only after wait_for_workers, since a running worker writes these counts. A synchronisation
// resets the page too, and its folder labels then show whatever the compare boxes hold.
void main_dialog::reset_analyze_page() {
    left_files = right_files = left_folders = right_folders = 0;
    compare_progress = 0;
    analyzerProgressBar->setValue(0);
    analyzerLeftFolder->setText(compareLeftFolderList->currentText());
    analyzerRightFolder->setText(compareRightFolderList->currentText());
    for (QLabel* step :
         {analyzeStep_Reading, analyzeStep_Generating, analyzeStep_Comparing, analyzeStep_Displaying})
        step->setPixmap(image_cache.pixmap(waiting_step));
}

bool main_dialog::confirm_sync() {
    modal::box question;
    question.parent = this;
    question.icon = modal::icon::question;
    question.title = tr("Synchronization");
    question.text = tr("Your files are about to be changed, are you sure you want to continue?");
    question.buttons = {{tr("&Yes"), QMessageBox::YesRole}, {tr("&No"), QMessageBox::NoRole}};
    question.default_button = 0;
    question.escape_button = 1;
    // The answer is the button's index: Yes is 0, while No and Escape both give 1 and refuse.
    return modal::show(question) == 0;
}

void main_dialog::start_sync() {
    if (!current_project || !current_runnable())
        return;
    // Kept by value to compare after the box. If it was 2 and the selection is now 3, or there is
    // none, the start is dropped: an empty optional is unequal to every position.
    const std::size_t position = *current_project;
    // While the box shows, projects may grow, which moves the entries, or the selection may change.
    if (!confirm_sync() || current_project != position || position >= projects.size())
        return;
    wait_for_workers();
    stop_flag = false;
    reset_analyze_page();

    // Bound only after the box has closed, as growth of the vector during it would leave the
    // reference dangling.
    const project_record& project = projects[position];
    sync::template_::version_1_1::object rules;
    sync::project::tasks(projects[position]).sync_template(rules);
    engine.set_project(project);
    engine.set_template(rules);
    engine.set_preferences(preferences);
    // The name finds the entry again at the end of the run, when additions or deletions may have
    // shifted its position.
    run_project = project.name;

    widgetStackMain->setCurrentWidget(syncPage);
    syncProjectNameLabel->setText(tr("Project Name:\t") + to_qstring(project.name));
    syncLeftDirLabel->setText(tr("Left Folder:\t") + first_folder(project.left_folders));
    syncRightDirLabel->setText(tr("Right Folder:\t") + first_folder(project.right_folders));
    syncFilenameProgress->setText(tr("..."));
    // The last run's bar would stay full until this run's first pair begins.
    syncProgressBar->setRange(0, 100);
    syncProgressBar->setValue(0);
    syncActivityList->clear();
    syncActivityViewList->clear();
    syncErrorViewList->clear();

    run_in_progress = run_kind::synchronisation;
    sync_worker.engine = &engine;
    sync_worker.callbacks = this;
    ++sync_starts;
    sync_worker.start(QThread::InheritPriority);

    // A custom project with template T reads "Custom : T."; the other types show their own
    // translated text.
    const QString type = project.sync_type == sync::project::custom
                             ? tr("Custom : %1.").arg(to_qstring(project.template_name))
                             : tr(sync_type_text(project.sync_type));
    TextLabelSyncType->setText(tr("Template:\t") + type);
}

// Does nothing when no entry bears the run's name any more, as after a deletion or renaming during
// the run.
void main_dialog::update_project_after_sync() {
    guarded(this, [this] {
        const auto found =
            std::find_if(projects.begin(), projects.end(),
                         [this](const project_record& entry) { return entry.name == run_project; });
        if (found == projects.end())
            return;
        const int position = static_cast<int>(found - projects.begin());
        // Both values must be in the entry before take_stored_run, which may replace them with a
        // later stored run, and the save must follow it.
        found->rotation_index = engine.get_project().rotation_index;
        found->last_sync = core::current_time();
        take_stored_run(*found, found->name, window_save::own_run);
        save_after_sync(*found);

        // Rows are matched by the position they carry, not by their place in the list. The time is
        // read from the entry again, so a later run taken from the file is what shows.
        for (int i = 0; i < projectListview->topLevelItemCount(); ++i) {
            auto* row = dynamic_cast<project_item*>(projectListview->topLevelItem(i));
            if (row && row->position() == position)
                row->show_last_sync(projects[position].last_sync,
                                    to_qstring(core::time_text(projects[position].last_sync)));
        }
        slot_project_list_selection_changed();
    });
}

// The entry keeps the new values either way: the window goes on with what the run did.
void main_dialog::save_after_sync(const project_record& entry) {
    save_or_report(this, core::application::project_store(core::application::profile()), entry.name, entry,
                   {tr("Error"), tr("Unable to save the project '%1'!").arg(to_qstring(run_project))});
}

}  // namespace bv::gui
