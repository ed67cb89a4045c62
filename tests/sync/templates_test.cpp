/*
 * Pins down what the five built-in templates contain and what the engine decides with them. The
 * first tests compare names and action codes and show that a caller gets its own copy. The fixture
 * then builds one pair of trees, feeds a module a project, a template and usually a stored
 * history, and compares the resulting paths, states and actions. History has to be stored before
 * analyze runs, because it is what separates a deleted entry from a new one.
 */
#include "sync/templates.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/sync/module_fixture.hpp"

namespace bv::sync {
namespace {

using row = testing::list_row;

// Flattens the ten action codes so a template compares in one step; the expected tables depend on
// this order. For the single, orphan and conflict codes, 1 makes the right follow the left, 2
// makes the left follow the right and 0 leaves both alone. In Mirror, singleLeft 1 creates on the
// right, while orphanLeft 2 deletes on the left.
std::array<int, 10> codes(const template_::version_1_1::object& t) {
    return {t.newerActionType, t.newerLeftDate, t.newerRightDate, t.newerLeftSize, t.newerRightSize,
            t.singleLeft,      t.singleRight,   t.orphanLeft,     t.orphanRight,   t.conflict};
}

TEST(built_in_templates, names_and_codes_by_sync_type) {
    struct expected {
        template_::version_1_1::object (*get)();
        const char* name;
        std::array<int, 10> codes;
    };
    // Rows stand in the order of the sync type numbers, since the loop index also goes to
    // built_in: 0 must be Backup and 4 Mirror.
    const expected table[] = {
        {template_::backup, "Zarn - Backup", {0, 1, 1, 0, 0, 1, 1, 1, 1, 1}},
        {template_::collect, "Zarn - Collect", {0, 0, 2, 0, 0, 0, 2, 0, 2, 2}},
        {template_::distribute, "Zarn - Distribute", {0, 1, 0, 0, 0, 1, 0, 1, 0, 1}},
        {template_::merge, "Zarn - Merge", {0, 1, 2, 0, 0, 1, 2, 0, 0, 0}},
        {template_::mirror, "Zarn - Mirror", {0, 1, 2, 0, 0, 1, 2, 2, 1, 0}},
    };
    for (int type = 0; type < 5; ++type) {
        const auto t = table[type].get();
        EXPECT_EQ(t.name, table[type].name);
        EXPECT_EQ(codes(t), table[type].codes) << t.name;
        EXPECT_TRUE(t.extra_text.empty());
        EXPECT_FALSE(t.purgeLeftFolders || t.purgeRightFolders);
        EXPECT_EQ(template_::built_in(type), t);
    }
}

TEST(built_in_templates, a_changed_copy_changes_nothing_for_the_next_caller) {
    // If merge() handed out shared state, singleLeft would read 2 below instead of 1.
    auto changed = template_::merge();
    changed.singleLeft = 2;
    changed.purgeLeftFolders = true;
    changed.name = "mine";
    EXPECT_EQ(codes(template_::merge()), (std::array<int, 10>{0, 1, 2, 0, 0, 1, 2, 0, 0, 0}));
    EXPECT_FALSE(template_::merge().purgeLeftFolders);
    EXPECT_EQ(template_::merge().name, "Zarn - Merge");
}

// One pair of trees that holds every state, analysed under each built-in template.
class every_state : public testing::temp_pair {
  protected:
    // The arguments after the path are the write time and, where given, the size. The time decides
    // left_newer, 2000 against 1000, while conflict has equal times but sizes 4 and 9, so neither
    // side is newer. On disk the two deleted_ files look just like new ones.
    every_state() {
        file(left_base() + "/new_left", 1000);
        file(right_base() + "/new_right", 1000);
        file(right_base() + "/deleted_left", 1000);  // the left history knows it
        file(left_base() + "/deleted_right", 1000);  // the right history knows it
        file(left_base() + "/left_newer", 2000);
        file(right_base() + "/left_newer", 1000);
        file(left_base() + "/right_newer", 1000);
        file(right_base() + "/right_newer", 3000);
        file(left_base() + "/same", 1000, 4);
        file(right_base() + "/same", 1001, 4);  // within the tolerance of 2
        file(left_base() + "/conflict", 1000, 4);
        file(right_base() + "/conflict", 1000, 9);
        file(left_base() + "/folder/inside", 1000);
        file(right_base() + "/folder/inside", 1000);
        file(left_base() + "/file_or_folder", 1000);
        folder(right_base() + "/file_or_folder");
        folder(left_base() + "/folder_or_file");
        file(right_base() + "/folder_or_file", 1000);
    }

    std::vector<row> analysed_with(const template_::version_1_1::object& rules) {
        // A fresh module for each call keeps the results of one template from reaching the next.
        // The first history list is the left one: deleted_left is known there but exists only on
        // the right, which makes it orphan_right.
        module engine;
        engine.set_project(project);
        engine.set_template(rules);
        store_history(engine, {"deleted_left", "same"}, {"deleted_right", "same"});
        engine.analyze();
        return rows(engine);
    }
};

TEST_F(every_state, each_built_in_template_decides_each_state) {
    // Actions in the order of the rows below, one column per template.
    struct expected {
        const char* path;
        int state;
        int backup, collect, distribute, merge, mirror;
    };
    // The low bits of an action give the operation: 1 creates on the right, 2 on the left, 4
    // deletes on the left, 8 on the right. A replacement combines both, so 0x20009 is 8 + 1 and
    // replaces the right, and 0x20006 is 4 + 2 and replaces the left. The rows are sorted by path
    // because the comparison covers their order too.
    const expected table[] = {
        {"conflict", element::conflict, 0x20009, 0x20006, 0x20009, 0, 0},
        {"deleted_left", element::orphan_right, 0x40008, 0x10002, 0, 0, 0x40008},
        {"deleted_right", element::orphan_left, 0x10001, 0, 0x10001, 0, 0x40004},
        // A file on the left against a folder on the right is one element of the left kind; the
        // folder reads as the oldest time there is.
        {"file_or_folder", element::newer_left, 0x20009, 0, 0x20009, 0x20009, 0x20009},
        {"folder", element::equal, 0, 0, 0, 0, 0},
        {"folder/inside", element::equal, 0, 0, 0, 0, 0},
        {"folder_or_file", element::equal, 0, 0, 0, 0, 0},
        {"left_newer", element::newer_left, 0x20009, 0, 0x20009, 0x20009, 0x20009},
        {"new_left", element::single_left, 0x10001, 0, 0x10001, 0x10001, 0x10001},
        {"new_right", element::single_right, 0x40008, 0x10002, 0, 0x10002, 0x10002},
        {"right_newer", element::newer_right, 0x20009, 0x20006, 0, 0x20006, 0x20006},
        {"same", element::equal, 0, 0, 0, 0, 0},
    };
    // Must keep the order of the columns and of the actions array, since type indexes both.
    const template_::version_1_1::object templates[] = {template_::backup(), template_::collect(),
                                                        template_::distribute(), template_::merge(),
                                                        template_::mirror()};
    for (int type = 0; type < 5; ++type) {
        std::vector<row> wanted;
        for (const expected& e : table) {
            const int actions[] = {e.backup, e.collect, e.distribute, e.merge, e.mirror};
            wanted.push_back({e.path, e.state, actions[type]});
        }
        EXPECT_EQ(analysed_with(templates[type]), wanted) << templates[type].name;
    }
}

TEST_F(every_state, the_default_template_of_a_missing_user_template_changes_nothing) {
    for (const row& r : analysed_with(template_::version_1_1::object()))
        EXPECT_EQ(r.action, 0) << r.path;
}

TEST_F(every_state, a_first_run_without_history_sees_only_new_entries) {
    module engine;
    engine.set_project(project);
    engine.set_template(template_::mirror());
    engine.analyze();
    // Without history deleted_left is merely single_right, and Mirror's singleRight 2 gives
    // 0x10002, which recreates it on the left. With history the same file got 0x40008, a deletion
    // on the right.
    std::vector<row> orphans;
    for (const element& e : engine.element_list())
        if (e.relative_path.rfind("deleted_", 0) == 0)
            orphans.push_back({e.relative_path, e.state, e.action});
    EXPECT_EQ(orphans, (std::vector<row>{{"deleted_left", element::single_right, 0x10002},
                                         {"deleted_right", element::single_left, 0x10001}}));
}

TEST_F(every_state, safe_sync_marks_the_entries_a_backup_would_keep) {
    module::preferences_record preferences;
    preferences.safe_sync = true;
    // Runs a whole Mirror analysis and keeps only the bits 0x30 of entries that have an action.
    // The state is set to 0 so rows compare by path and mark alone. Preferences are captured by
    // reference, so a change to safe_sync between calls reaches the next run.
    const auto marks = [&](bool deleted, bool replaced) {
        preferences.backup_deleted = deleted;
        preferences.backup_replaced = replaced;
        module engine;
        engine.set_project(project);
        engine.set_template(template_::mirror());
        engine.set_preferences(preferences);
        store_history(engine, {"deleted_left"}, {"deleted_right"});
        engine.analyze();
        std::vector<row> out;
        for (const element& e : engine.element_list())
            if (e.action)
                out.push_back({e.relative_path, 0, e.action & 0x30});
        return out;
    };
    // Mirror: create right (new_left), create left (new_right), delete left (deleted_right), delete
    // right (deleted_left), replace right (left_newer, file_or_folder), replace left (right_newer).
    EXPECT_EQ(marks(true, false), (std::vector<row>{{"deleted_left", 0, 0x20},
                                                    {"deleted_right", 0, 0x10},
                                                    {"file_or_folder", 0, 0x20},
                                                    {"left_newer", 0, 0x20},
                                                    {"new_left", 0, 0},
                                                    {"new_right", 0, 0},
                                                    {"right_newer", 0, 0x10}}));
    // 0x20 marks an entry changed on the right, 0x10 one changed on the left. With backup_deleted
    // alone creations stay at 0; with backup_replaced alone they are marked too, so new_left goes
    // from 0 to 0x20 and new_right from 0 to 0x10.
    EXPECT_EQ(marks(false, true), (std::vector<row>{{"deleted_left", 0, 0x20},
                                                    {"deleted_right", 0, 0x10},
                                                    {"file_or_folder", 0, 0x20},
                                                    {"left_newer", 0, 0x20},
                                                    {"new_left", 0, 0x20},
                                                    {"new_right", 0, 0x10},
                                                    {"right_newer", 0, 0x10}}));
    preferences.safe_sync = false;
    for (const row& r : marks(true, true))
        EXPECT_EQ(r.action, 0) << r.path;
}

}  // namespace
}  // namespace bv::sync
