// The pictures compiled into the program and the cache that serves the main window's images.
#include <QPixmap>
#include <QTest>

#include <iterator>

#include "gui/image_cache.hpp"

namespace {

using bv::gui::image_cache;

// Every picture path that the program's windows name; the first 34 are the cache's ids 1 to 34.
const char* const pictures[] = {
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
    ":/images/dialog_about.png",
    ":/images/dialog_main_leftimage.png",
    ":/images/dialog_main_leftimage_fill.png",
    ":/images/dialog_quicksync_banner_center.png",
    ":/images/dialog_quicksync_banner_left.png",
    ":/images/dialog_quicksync_banner_right.png",
    ":/images/dialog_templates_banner_center.png",
    ":/images/dialog_templates_banner_left.png",
    ":/images/dialog_templates_banner_right.png",
    ":/images/dialog_updates.png",
    ":/images/dialog_wizard_banner_center.png",
    ":/images/dialog_wizard_banner_left.png",
    ":/images/dialog_wizard_banner_right.png",
    ":/images/dialog_wizard_exchange.png",
    ":/images/general_add.png",
    ":/images/general_arrow_down.png",
    ":/images/general_arrow_left.png",
    ":/images/general_arrow_up.png",
    ":/images/general_computer_left.png",
    ":/images/general_computer_left_multi.png",
    ":/images/general_computer_right.png",
    ":/images/general_computer_right_multi.png",
    ":/images/general_copy.png",
    ":/images/general_folder.png",
    ":/images/general_ok.png",
    ":/images/general_pause.png",
    ":/images/general_play.png",
    ":/images/general_power_standby.png",
    ":/images/general_question.png",
    ":/images/general_remove.png",
    ":/images/general_stop.png",
    ":/images/general_subtract.png",
    ":/images/general_sync.png",
    ":/images/main_button_compare.png",
    ":/images/main_button_preferences.png",
    ":/images/main_button_project_copy.png",
    ":/images/main_button_project_create.png",
    ":/images/main_button_project_modify.png",
    ":/images/main_button_project_remove.png",
    ":/images/main_button_sync.png",
    ":/images/zarn.png",
    ":/images/zarn_document.png",
    ":/images/zarn_tray.png",
    ":/images/zarn_tray_disabled.png",
};

}  // namespace

// Qt Test runs the private slots in the order of their declaration. The first two check the
// resources and the table of ids, and the others check what the cache stores, by the addresses it
// returns and by its two counts.
class image_cache_test : public QObject {
    Q_OBJECT

  private slots:
    // The cache is one object shared by all the tests. Emptying it before each of them is what
    // allows a count of exactly 1 to be expected after a first request.
    void init() { image_cache.clear(); }

    void every_picture_loads() {
        // Pins the length of the table, so a picture added or dropped here has to be counted on
        // purpose.
        QCOMPARE(std::size(pictures), std::size_t{78});
        // A QPixmap whose resource is missing or unreadable is null and raises no error. The path
        // serves as the failure message, to tell which picture it was.
        for (const char* path : pictures)
            QVERIFY2(!QPixmap(QString::fromLatin1(path)).isNull(), path);
    }

    void the_ids_name_their_resources() {
        // Ids start at 1 and the array at 0: id 1 is pictures[0], and id 34 is pictures[33], the
        // disabled zidaded picture. Reordering the first 34 entries breaks this match.
        for (int id = 1; id <= 34; ++id)
            QCOMPARE(bv::gui::images::resource(id), pictures[id - 1]);
    }

    void a_pixmap_is_loaded_once() {
        const QPixmap& first = image_cache.pixmap(9);
        const QPixmap& second = image_cache.pixmap(9);
        // Equal addresses show that both calls return the one stored object and not copies. The
        // equal cache keys below show that its content was not loaded anew in between.
        QCOMPARE(&first, &second);
        QCOMPARE(first.cacheKey(), second.cacheKey());
        QVERIFY(!first.isNull());
        // Id 9 stands for pictures[8], the "newer left" arrow. The picture read directly is
        // converted first, because images in different pixel formats do not compare equal even
        // when they look the same.
        QCOMPARE(first.toImage(), QImage(pictures[8]).convertToFormat(first.toImage().format()));
        QCOMPARE(image_cache.pixmap_count(), std::size_t{1});
    }

    void an_icon_first_fills_both_maps() {
        const QIcon& icon = image_cache.icon(33);
        // Counted before pixmap(33) is asked for further down, so the one pixmap entry can only
        // have come from icon() itself.
        QCOMPARE(image_cache.pixmap_count(), std::size_t{1});
        QCOMPARE(image_cache.icon_count(), std::size_t{1});
        QCOMPARE(&image_cache.icon(33), &icon);
        // Holds only while the picture comes out of the icon unscaled at 16 by 16; a picture of a
        // larger size would be shrunk and differ.
        QCOMPARE(icon.pixmap(16, 16).toImage(), image_cache.pixmap(33).toImage());
    }

    void an_id_without_a_resource_stores_a_null_pixmap() {
        // 35 is one past the last id. pictures[34] exists, but it belongs to the about dialog and
        // is no cache id, so the result must be null.
        const QPixmap& missing = image_cache.pixmap(35);
        QVERIFY(missing.isNull());
        QCOMPARE(image_cache.pixmap_count(), std::size_t{1});
        // The null pixmap is an entry like the others: a second request returns the same object,
        // and the reference handed out stays usable.
        QCOMPARE(&image_cache.pixmap(35), &missing);
    }
};

// Supplies a main() that creates the application object before the tests run; a QPixmap cannot be
// made without one.
QTEST_MAIN(image_cache_test)
#include "image_cache_test.moc"
