#include "sync/history_update.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sync/module.hpp"
#include "sync/templates.hpp"
#include "tests/sync/module_fixture.hpp"

namespace bv::sync {
namespace {

namespace fs = std::filesystem;
using names = std::set<std::string>;

struct merge_case {
    const char* what;
    names left_history, right_history, seen_left, seen_right;
    names left_after, right_after;
    bool complete = true;  // both listings reached every entry
};

TEST(history_merge, follows_the_symmetric_difference_rule) {
    const merge_case cases[] = {
        {"a name one history lacks and both sides agree on is dropped: X = {b}",
         {"a", "b"},
         {"a"},
         {"a", "b", "c"},
         {"a", "b", "c"},
         {"a", "c"},
         {"a", "c"}},
        {"the next run that sees the same adds b to both",
         {"a", "c"},
         {"a", "c"},
         {"a", "b", "c"},
         {"a", "b", "c"},
         {"a", "b", "c"},
         {"a", "b", "c"}},
        {"a name in both histories leaves both when the entry vanished from both sides",
         {"a", "gone"},
         {"a", "gone"},
         {"a"},
         {"a"},
         {"a"},
         {"a"}},
        {"a listing cut short drops no name it did not reach",
         {"a", "gone"},
         {"a", "gone"},
         {"a"},
         {"a"},
         {"a", "gone"},
         {"a", "gone"},
         false},
        {"first run with empty histories takes what each side holds",
         {},
         {},
         {"l", "both"},
         {"r", "both"},
         {"l", "both"},
         {"r", "both"}},
        {"a name still apart on the sides keeps its history", {"x"}, {}, {"x"}, {}, {"x"}, {}},
    };
    for (const auto& c : cases) {
        names left = c.left_history, right = c.right_history;
        merge_history(left, right, c.seen_left, c.seen_right, c.complete);
        EXPECT_EQ(left, c.left_after) << c.what;
        EXPECT_EQ(right, c.right_after) << c.what;
    }
}

class history_after_sync : public testing::temp_pair {
  protected:
    std::pair<history_set, history_set> stored(const module& engine) const {
        history_set left, right;
        const core::application::history_store store("default");
        store.load(engine.history_name(true), left);
        store.load(engine.history_name(false), right);
        return {left, right};
    }
};

TEST_F(history_after_sync, a_sync_merges_what_both_sides_hold_into_the_stored_sets) {
    for (const std::string& base : {left_base(), right_base()}) {
        file(base + "/a", 1000);
        file(base + "/b", 1000);
        file(base + "/c", 1000);
    }
    module engine;
    engine.set_project(project);
    engine.set_template(template_::merge());
    store_history(engine, {"a", "b"}, {"a"});
    engine.sync();
    EXPECT_EQ(stored(engine), std::make_pair(history_set{"a", "c"}, history_set{"a", "c"}));
    engine.sync();
    EXPECT_EQ(stored(engine), std::make_pair(history_set{"a", "b", "c"}, history_set{"a", "b", "c"}));

    // Gone from both sides, the name leaves both; found again on one side, it is new there.
    fs::remove(left_base() + "/b");
    fs::remove(right_base() + "/b");
    engine.sync();
    EXPECT_EQ(stored(engine), std::make_pair(history_set{"a", "c"}, history_set{"a", "c"}));
    file(left_base() + "/b", 1000);
    engine.analyze();
    const auto& items = engine.element_list();
    const auto b =
        std::find_if(items.begin(), items.end(), [](const element& e) { return e.relative_path == "b"; });
    ASSERT_NE(b, items.end());
    EXPECT_EQ(b->state, element::single_left);
}

TEST_F(history_after_sync, mirror_copies_a_new_file_that_takes_the_name_of_one_deleted_before) {
    for (const std::string& base : {left_base(), right_base()})
        file(base + "/notes.txt", 1000);
    module engine;
    engine.set_project(project);
    engine.set_template(template_::mirror());
    engine.sync();
    fs::remove(left_base() + "/notes.txt");
    engine.sync();  // the deletion is carried over to the right
    ASSERT_FALSE(fs::exists(right_base() + "/notes.txt"));
    file(left_base() + "/notes.txt", 2000, 7);
    engine.sync();
    EXPECT_EQ(fs::file_size(left_base() + "/notes.txt"), 7u);
    EXPECT_EQ(fs::file_size(right_base() + "/notes.txt"), 7u);
}

TEST_F(history_after_sync, an_unreadable_folder_keeps_the_names_below_it) {
    for (const std::string& base : {left_base(), right_base()})
        file(base + "/d/in.txt", 1000);
    testing::unreadable_folders files;
    module engine(files);
    engine.set_project(project);
    store_history(engine, {"d", "d/in.txt"}, {"d", "d/in.txt"});
    files.fail(left_base() + "/d");
    files.fail(right_base() + "/d");
    engine.sync();
    EXPECT_EQ(stored(engine), std::make_pair(history_set{"d", "d/in.txt"}, history_set{"d", "d/in.txt"}));
}

TEST_F(history_after_sync, a_first_sync_records_each_sides_own_names) {
    file(left_base() + "/l/x", 1000);
    file(right_base() + "/r", 1000);
    module engine;
    engine.set_project(project);  // the default template changes nothing
    engine.sync();
    EXPECT_EQ(stored(engine), std::make_pair(history_set{"l", "l/x"}, history_set{"r"}));
}

TEST_F(history_after_sync, a_history_that_cannot_be_rewritten_leaves_the_stored_sets_and_the_run_goes_on) {
    file(left_base() + "/a", 1000);
    module engine;
    engine.set_project(project);
    store_history(engine, {"kept"}, {"kept"});
    // The right base folder vanishes before the history's re-listing, and nobody agrees to create it.
    engine.sync_progress.connect([this](const module::progress_info& info) {
        if (info.phase == module::writing_history)
            fs::remove_all(right_base());
    });
    bool ended = false;
    engine.end_sync.connect([&ended] { ended = true; });
    engine.sync();
    EXPECT_TRUE(ended);
    EXPECT_EQ(stored(engine), std::make_pair(history_set{"kept"}, history_set{"kept"}));
}

}  // namespace
}  // namespace bv::sync
