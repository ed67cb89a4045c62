/*
 * Loads pictures by number on first request and keeps them, as pixmaps and as icons built from
 * those pixmaps, until clear() or the end of the application. An icon request goes through the
 * pixmap lookup, so the pixmap map is filled first and the cleanup registration happens in one
 * place.
 */
#include "gui/image_cache.hpp"

#include <QCoreApplication>
#include <QFile>

#include <iterator>

namespace bv::gui {

namespace {

// The position in this table is the id: 7 is main_compare_folders.png. Inserting a line in the
// middle shifts the ids after it.
const char* const resources[] = {
    "",
    ":/compare/images/main_compare_folder_l.png",
    ":/compare/images/main_compare_folder_l_ltr.png",
    ":/compare/images/main_compare_folder_l_rtl.png",
    ":/compare/images/main_compare_folder_r.png",
    ":/compare/images/main_compare_folder_r_ltr.png",
    ":/compare/images/main_compare_folder_r_rtl.png",
    ":/compare/images/main_compare_folders.png",
    ":/compare/images/main_compare_equal_files.png",
    ":/compare/images/main_compare_newer_left.png",
    ":/compare/images/main_compare_newer_left_ltr.png",
    ":/compare/images/main_compare_newer_left_rtl.png",
    ":/compare/images/main_compare_newer_right.png",
    ":/compare/images/main_compare_newer_right_ltr.png",
    ":/compare/images/main_compare_newer_right_rtl.png",
    ":/compare/images/main_compare_single_left.png",
    ":/compare/images/main_compare_single_left_ltr.png",
    ":/compare/images/main_compare_single_left_rtl.png",
    ":/compare/images/main_compare_single_right.png",
    ":/compare/images/main_compare_single_right_ltr.png",
    ":/compare/images/main_compare_single_right_rtl.png",
    ":/compare/images/main_compare_orphan_left.png",
    ":/compare/images/main_compare_orphan_left_ltr.png",
    ":/compare/images/main_compare_orphan_left_rtl.png",
    ":/compare/images/main_compare_orphan_right.png",
    ":/compare/images/main_compare_orphan_right_ltr.png",
    ":/compare/images/main_compare_orphan_right_rtl.png",
    ":/compare/images/main_compare_conflict.png",
    ":/compare/images/main_compare_conflict_ltr.png",
    ":/compare/images/main_compare_conflict_rtl.png",
    ":/images/main_progress_arrow.png",
    ":/images/main_progress_arrow_gray.png",
    ":/images/main_progress_green_tick.png",
    ":/images/main_zidaded_enabled.png",
    ":/images/main_zidaded_disabled.png",
};

void empty_process_cache() {
    image_cache.clear();
}

}  // namespace

const char* images::resource(int id) {
    // Valid ids run from 1 to 34. The size is cast to int so that a negative id is not compared as
    // a huge unsigned number.
    return id > 0 && id < static_cast<int>(std::size(resources)) ? resources[id] : "";
}

const QPixmap& images::pixmap(int id) {
    if (const auto found = pixmaps_.find(id); found != pixmaps_.end())
        return found->second;
    // Must run before the emplace below, since it acts only while the cache is still empty.
    on_first_entry();
    QPixmap loaded;
    QFile file(QString::fromUtf8(resource(id)));
    // A file that cannot be opened leaves a null pixmap, which is cached as well, so the load is
    // not tried again until clear().
    if (file.open(QIODevice::ReadOnly))
        loaded.loadFromData(file.readAll());
    // The reference points into the map and ends with clear().
    return pixmaps_.emplace(id, std::move(loaded)).first->second;
}

const QIcon& images::icon(int id) {
    if (const auto found = icons_.find(id); found != icons_.end())
        return found->second;
    QIcon built(pixmap(id));
    return icons_.emplace(id, std::move(built)).first->second;
}

void images::clear() {
    pixmaps_.clear();
    icons_.clear();
}

// Whoever made the application, its destruction empties the process's cache while the toolkit can
// still free pixmaps. The routines run once per application, so each filling registers anew.
void images::on_first_entry() {
    if (this != &image_cache || !empty() || !QCoreApplication::instance())
        return;
    // After a clear() the same application can fill the cache again; removing the routine first
    // keeps it registered once instead of twice.
    qRemovePostRoutine(empty_process_cache);
    qAddPostRoutine(empty_process_cache);
}

}  // namespace bv::gui
