/*
 * Makes small folder trees below the two bases, runs the analysis of a module over them and checks
 * the element list: which paths it holds, in what order and in which state. Nearly every test
 * takes the same way: files first, then the project record, then set_project, then analyze, then
 * element_list. A test that changes the record after set_project calls set_project again before it
 * analyzes. The abort tests use the generate_list and begin_compare signals as marks between which
 * the matching runs. Where a listing has to fail or come in another order, a replacement file
 * layer is declared before the module that works on it, so it outlives the module.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

#include "core/log_channel.hpp"
#include "sync/filesystem/bad_connection.hpp"
#include "sync/tree_walk.hpp"
#include "tests/sync/module_fixture.hpp"

namespace bv::sync {
namespace {

using bv::testing::module_access;
using testing::temp_pair;
using row = testing::list_row;
namespace fs = std::filesystem;

TEST(element_order, bytes_as_unsigned_values_with_a_prefix_first) {
    std::vector<element> list(6);
    // A space (0x20) is below '/' (0x2f), so "a b" comes before "a/z". The byte 0xe9 is negative
    // as a signed char and would come first if the bytes were compared that way.
    const char* paths[] = {"b", "a/z", "a", "a b", "\xe9", "a"};
    for (int i = 0; i < 6; ++i) {
        list[i].relative_path = paths[i];
        // The state only carries the input position here. The two "a" entries get 2 and 5, which
        // tells them apart after the sort.
        list[i].state = i;
    }
    // The order calls two equal paths neither before nor after each other, so only a stable sort
    // is bound to keep 2 ahead of 5.
    std::stable_sort(list.begin(), list.end(), element::before);
    std::vector<std::string> sorted;
    for (const element& e : list)
        sorted.push_back(e.relative_path);
    EXPECT_EQ(sorted, (std::vector<std::string>{"a", "a", "a b", "a/z", "b", "\xe9"}));
    EXPECT_EQ(list[0].state, 2);  // equal paths keep their order
    EXPECT_EQ(list[1].state, 5);
}

TEST(depth_first_iterator, visits_each_folder_before_its_content_and_then_its_siblings) {
    folder_tree tree;
    const auto entry = [](const std::string& path, bool folder) {
        filesystem::entry e;
        e.relative_path = path;
        e.is_folder = folder;
        return e;
    };
    auto a = tree.append(entry("a", true));
    a->children.append(entry("a/x", false));
    // A folder without children between two siblings: the walk must go on to "a/d" instead of
    // ending or climbing at this point.
    auto empty = a->children.append(entry("a/e", true));
    auto deep = a->children.append(entry("a/d", true));
    deep->children.append(entry("a/d/1", false));
    (void)empty;
    // After "a/d/1" the walk has to climb two levels at once to get here.
    tree.append(entry("b", false));
    tree.append(entry("c", true));
    std::vector<std::string> walked;
    // A default-constructed iterator is the end of every walk, whichever tree the other one
    // started from.
    for (depth_first_iterator node(tree), end; node != end; ++node)
        walked.push_back(node->value.relative_path);
    EXPECT_EQ(walked, (std::vector<std::string>{"a", "a/x", "a/e", "a/d", "a/d/1", "b", "c"}));

    // An empty tree has no first node, so its begin must already equal the end.
    folder_tree nothing;
    EXPECT_TRUE(depth_first_iterator(nothing) == depth_first_iterator());
}

class analysis : public temp_pair {};

// Covers the three cases of matching: an entry on both sides, on the left alone and on the right
// alone. A path on both sides gives one element that carries both full paths.
TEST_F(analysis, matches_by_relative_path_and_sorts_the_list) {
    file(left_base() + "/b", 1000);
    file(left_base() + "/a/z", 1000);
    file(left_base() + "/a b", 1000);
    file(right_base() + "/a/z", 1000);
    // The time and the size differ from those of the other files, so the checks below can tell
    // that the right side was filled from this very file.
    file(right_base() + "/a/y.txt", 5000, 7);
    module engine;
    engine.set_project(project);
    engine.analyze();
    const auto& list = engine.element_list();
    std::vector<std::string> paths;
    for (const element& e : list)
        paths.push_back(e.relative_path);
    // The folder "a" is an element too, and "a b" stands between it and its content because a
    // space sorts before '/'. The fixed indexes used below rely on this order.
    EXPECT_EQ(paths, (std::vector<std::string>{"a", "a b", "a/y.txt", "a/z", "b"}));
    const element& both = list[3];
    EXPECT_EQ(both.left.full_path, left_base() + "/a/z");
    EXPECT_EQ(both.right.full_path, right_base() + "/a/z");
    EXPECT_EQ(both.name, "z");
    EXPECT_EQ(both.state, element::equal);
    const element& right_only = list[2];
    EXPECT_EQ(right_only.state, element::single_right);
    // An absent side shows as an empty full path together with a time of 0.
    EXPECT_TRUE(right_only.left.full_path.empty());
    EXPECT_EQ(right_only.left.time, 0);
    EXPECT_EQ(right_only.right.time, 5000);
    EXPECT_EQ(right_only.right.size, 7);
    EXPECT_TRUE(list[0].is_folder);
    // A folder counts with size 0, although this one holds a file of seven bytes.
    EXPECT_EQ(list[0].right.size, 0);
}

// A folder with more entries than a scan per name would take: every entry is found by name at its depth,
// and the abort query is asked once before each entry of either side, as a walk of each tree asks it.
TEST_F(analysis, entries_of_a_wide_folder_are_matched_by_name_at_every_depth) {
    char name[16];
    // The ranges overlap in the middle: 0 to 19 exist only on the left, 20 to 39 on both sides, 40
    // to 59 only on the right. Each side thus holds 40 of the 60 names.
    for (int i = 0; i < 60; ++i) {
        std::snprintf(name, sizeof name, "/big/f%02d", i);
        if (i < 40)
            file(left_base() + name, 1000);
        if (i >= 20)
            file(right_base() + name, 1000);
    }
    file(left_base() + "/big/sub/x", 1000);
    file(right_base() + "/big/sub/x", 1000);
    file(right_base() + "/big/sub/y", 1000);
    file(left_base() + "/big/kind", 1000);
    folder(right_base() + "/big/kind");
    module engine;
    engine.set_project(project);
    // Queries are counted only between generate_list and begin_compare, since the engine may ask
    // at other stages of the run as well.
    int asked = 0;
    bool matching = false;
    engine.generate_list.connect([&matching] { matching = true; });
    engine.begin_compare.connect([&matching](const unsigned&) { matching = false; });
    engine.abort_query.connect([&] {
        asked += matching ? 1 : 0;
        // The answer is always no, so the walks run to their end and the count covers every entry.
        return false;
    });
    engine.analyze();
    // The expected list is written in byte order: "big", then the names with f, then "kind", then
    // "sub" with its content.
    std::vector<std::pair<std::string, int>> expected = {{"big", element::equal}};
    for (int i = 0; i < 60; ++i) {
        std::snprintf(name, sizeof name, "big/f%02d", i);
        expected.emplace_back(name, i < 20   ? element::single_left
                                    : i < 40 ? element::equal
                                             : element::single_right);
    }
    expected.emplace_back("big/kind", element::newer_left);  // a file against a folder
    for (const auto& below : {std::pair<std::string, int>{"big/sub", element::equal},
                              {"big/sub/x", element::equal},
                              {"big/sub/y", element::single_right}})
        expected.push_back(below);
    std::vector<std::pair<std::string, int>> got;
    for (const element& e : engine.element_list())
        got.emplace_back(e.relative_path, e.state);
    EXPECT_EQ(got, expected);
    // The left walk meets big, 40 files, kind, sub and sub/x, which makes 44. The right one also
    // has sub/y and makes 45, so 89 queries in all. A matched entry is asked about twice, once in
    // each walk.
    EXPECT_EQ(asked, (1 + 40 + 1 + 1 + 1) + (1 + 40 + 1 + 1 + 1 + 1));
}

// The folder "sub" itself is an entry of both bases and stays in the list as equal. Its two files
// differ between the sides and would show up as single entries if the analysis went down into it.
TEST_F(analysis, without_recursion_only_the_base_folders_entries_count) {
    file(left_base() + "/top.txt", 1000);
    file(left_base() + "/sub/inner.txt", 1000);
    file(right_base() + "/sub/other.txt", 1000);
    project.recursive = false;
    module engine;
    engine.set_project(project);
    engine.analyze();
    EXPECT_EQ(rows(engine),
              (std::vector<row>{{"sub", element::equal, 0}, {"top.txt", element::single_left, 0}}));
}

TEST_F(analysis, size_filters_with_strict_bounds_and_both_operators) {
    file(left_base() + "/k1024", 1000, 1024);
    file(left_base() + "/k1025", 1000, 1025);
    file(left_base() + "/k2048", 1000, 2048);
    file(left_base() + "/empty", 1000, 0);
    folder(left_base() + "/dir");
    // This local type hides the alias of the same name for the length of the test.
    struct row {
        bool include;
        int op;
        std::int64_t low, high;
        std::set<std::string> kept;
    };
    // Include bounds are 1 and 2 units of 1024 bytes. Operator 0 wants both tests to hold, so 1024
    // and 2048 fail the strict bounds and only 1025 stays. Operator 1 wants one of them: 0 is
    // below 2048 and 2048 is above 1024, so all stay. Operator 5 is unknown and matches nothing,
    // which drops every file under include and none under exclude. The folder stays in each row.
    const row rows[] = {
        {true, 0, 1, 2, {"dir", "k1025"}},
        {true, 1, 1, 2, {"dir", "empty", "k1024", "k1025", "k2048"}},
        {true, 5, 1, 2, {"dir"}},
        {false, 1, 0, 0, {"dir", "empty"}},  // exclude: every size above 0 goes
        {false, 5, 0, 0, {"dir", "empty", "k1024", "k1025", "k2048"}},
    };
    for (const row& r : rows) {
        // The record belongs to the fixture and keeps its values from row to row, so each row sets
        // both switches. Exactly one filter is on at a time.
        project.include_size = r.include;
        project.exclude_size = !r.include;
        (r.include ? project.include_size_operator : project.exclude_size_operator) = r.op;
        // Both filters get the same numbers, but the units below differ: 1024 bytes for include,
        // single bytes for exclude.
        project.include_size_low = project.exclude_size_low = r.low;
        project.include_size_high = project.exclude_size_high = r.high;
        project.include_size_low_unit = project.include_size_high_unit = 1;
        project.exclude_size_low_unit = project.exclude_size_high_unit = 0;
        module engine;
        engine.set_project(project);
        engine.analyze();
        std::set<std::string> kept;
        for (const element& e : engine.element_list())
            kept.insert(e.relative_path);
        EXPECT_EQ(kept, r.kept) << r.include << " " << r.op;
    }
}

// Units 0 to 3 are powers of 1024, and a unit outside that range counts as plain bytes.
TEST(size_bounds, units_and_products) {
    EXPECT_EQ(module_access::unit_bytes(0), 1);
    EXPECT_EQ(module_access::unit_bytes(1), 1024);
    EXPECT_EQ(module_access::unit_bytes(2), 1048576);
    EXPECT_EQ(module_access::unit_bytes(3), 1073741824);
    EXPECT_EQ(module_access::unit_bytes(4), 1);
    EXPECT_EQ(module_access::unit_bytes(-1), 1);
    module::project_record record;
    record.include_size_low = 3;
    record.include_size_low_unit = 3;
    record.include_size_high = 5;
    record.include_size_high_unit = 2;
    record.exclude_size_low = 7;
    // Unit 9 does not exist, so its factor is 1 and the bound stays at 7.
    record.exclude_size_low_unit = 9;
    record.exclude_size_high = std::int64_t{1} << 40;  // overflows the product: held at the largest size
    record.exclude_size_high_unit = 3;
    module engine;
    engine.set_project(record);
    module_access::setup_filters(engine);
    // The array holds include low, include high, exclude low and exclude high. The last product
    // would be 2^40 times 2^30, which is 2^70 and does not fit 64 bits.
    EXPECT_EQ(
        module_access::size_bounds(engine),
        (std::array<std::int64_t, 4>{3LL << 30, 5LL << 20, 7, std::numeric_limits<std::int64_t>::max()}));
    // Operator 0 joins the two tests with "and", operator 1 with "or". Any other value gives false
    // even when both tests hold, as operator 2 shows.
    EXPECT_TRUE(module_access::combine(true, true, 0));
    EXPECT_FALSE(module_access::combine(true, false, 0));
    EXPECT_TRUE(module_access::combine(true, false, 1));
    EXPECT_FALSE(module_access::combine(false, false, 1));
    EXPECT_FALSE(module_access::combine(true, true, 2));
}

TEST_F(analysis, date_filters_keep_a_time_equal_to_the_limit_and_never_drop_folders) {
    file(left_base() + "/at", 5000);
    file(left_base() + "/before", 4999);
    file(left_base() + "/after", 5001);
    file(right_base() + "/after", 3000);  // both sides are tested
    folder(left_base() + "/old_folder");
    // Each case works on its own copy of the project, so a filter switched on in one case cannot
    // act in the next.
    const auto kept = [this](auto set_up) {
        module::project_record record = project;
        set_up(record);
        module engine;
        engine.set_project(record);
        engine.analyze();
        std::set<std::string> names;
        for (const element& e : engine.element_list())
            names.insert(e.relative_path);
        return names;
    };
    // "before" fails with 4999. "after" passes on the left with 5001 but fails on the right with
    // 3000, and one failing side removes the whole element.
    EXPECT_EQ(kept([](auto& r) { r.include_after = true, r.include_after_time = 5000; }),
              (std::set<std::string>{"at", "old_folder"}));
    // Here "after" fails through its left side, 5001, although its right side would pass.
    EXPECT_EQ(kept([](auto& r) { r.include_before = true, r.include_before_time = 5000; }),
              (std::set<std::string>{"at", "before", "old_folder"}));
    // Exclusion also works through one side: 5001 on the left is enough to drop "after".
    EXPECT_EQ(kept([](auto& r) { r.exclude_after = true, r.exclude_after_time = 5000; }),
              (std::set<std::string>{"at", "before", "old_folder"}));
    // Two files go: "before" for 4999 and "after" for the 3000 of its right side. The file exactly
    // at 5000 is not excluded.
    EXPECT_EQ(kept([](auto& r) { r.exclude_before = true, r.exclude_before_time = 5000; }),
              (std::set<std::string>{"at", "old_folder"}));
}

TEST_F(analysis, a_left_only_file_is_filtered_on_its_left_side_alone) {
    file(left_base() + "/gone", 1000, 10);
    module engine;
    engine.set_project(project);
    // The stored history is what makes the file an orphan. A file found only on the left without
    // any history comes out as single_left.
    store_history(engine, {}, {"gone"});
    project.include_size = true;
    project.include_size_low = 5;  // a missing right side (size 0) would fail "above 5"
    // The file's 10 bytes lie strictly between 5 and 1000, so it passes on the side that exists.
    project.include_size_high = 1000;
    project.include_size_operator = 0;
    engine.set_project(project);
    engine.analyze();
    EXPECT_EQ(rows(engine), (std::vector<row>{{"gone", element::orphan_left, 0}}));
}

// The left size of 5000 is over the limit while the right size of 10 would pass by itself. The
// filter must remove the pair as a whole: a right entry left behind would look like a file that
// exists only on the right.
TEST_F(analysis, a_right_entry_matched_by_a_filtered_left_entry_stays_out) {
    file(left_base() + "/big", 1000, 5000);
    file(right_base() + "/big", 1000, 10);
    project.include_size = true;
    project.include_size_low = 0;
    project.include_size_high = 1000;
    module engine;
    engine.set_project(project);
    engine.analyze();
    EXPECT_TRUE(engine.element_list().empty());
}

TEST_F(analysis, entries_below_an_unreadable_folder_are_left_out_on_both_sides) {
    file(left_base() + "/box/kept_left", 1000);
    file(right_base() + "/box/only_right", 1000);
    file(right_base() + "/box/deep/x", 1000);
    // The path starts with the letters of "box" but does not lie below that folder. It must stay,
    // so the test for "below" cannot be a bare comparison of leading characters.
    file(right_base() + "/boxer", 1000);
    file(left_base() + "/other", 1000);
    testing::unreadable_folders files;
    // Only the left "box" fails. The folder itself is still listed from its parent and matched.
    // Its content on the right is left out too, because with the left content unknown it would
    // pass for right-only.
    files.fail(left_base() + "/box");
    std::string verbose_text;
    auto listen = core::verbose.connect([&verbose_text](const std::string& text) { verbose_text += text; });
    module engine(files);
    engine.set_project(project);
    engine.analyze();
    // The channel is shared by the whole process and the listener writes to a local string, so it
    // is disconnected before that string goes away.
    listen.disconnect();
    EXPECT_EQ(rows(engine), (std::vector<row>{{"box", element::equal, 0},
                                              {"boxer", element::single_right, 0},
                                              {"other", element::single_left, 0}}));
    EXPECT_NE(verbose_text.find(left_base() + "/box"), std::string::npos) << verbose_text;
}

TEST_F(analysis, a_base_folder_whose_listing_fails_fails_the_analysis) {
    file(right_base() + "/x", 1000);
    testing::unreadable_folders files;
    files.fail(left_base(), 1);  // connecting opens it once; the listing's open fails
    module engine(files);
    engine.set_project(project);
    try {
        engine.analyze();
        // Without this line the test would pass when analyze returns normally, as the check in the
        // handler would not run.
        FAIL() << "no exception";
    } catch (const filesystem::bad_connection& failure) {
        EXPECT_STREQ(failure.message(), filesystem::path_cannot_be_read);
    }
    // The right base could be read and holds x. A list with x in it would report the file as
    // right-only on the strength of a left side nobody saw.
    EXPECT_TRUE(engine.element_list().empty());
}

TEST_F(analysis, a_missing_base_folder_without_a_listener_fails_with_path_does_not_exist) {
    project.right_folders = {root + "/missing"};
    module engine;
    engine.set_project(project);
    bool ended = false;
    engine.end_analyze.connect([&ended] { ended = true; });
    try {
        engine.analyze();
        FAIL() << "no exception";
    } catch (const filesystem::bad_connection& failure) {
        EXPECT_STREQ(failure.message(), "Path does not exist!");
    }
    // The exception leaves analyze before end_analyze is sent, so a listener cannot count on that
    // signal after a failure.
    EXPECT_FALSE(ended);
    // Analysis with nobody to ask must not create the missing folder.
    EXPECT_FALSE(fs::exists(root + "/missing"));
}

TEST_F(analysis, a_project_without_a_folder_at_the_index_fails_instead_of_reading_past_the_list) {
    module engine;
    engine.set_project(project);
    // The first index is valid and the second points past the end of its list, so one bad side is
    // enough to fail.
    engine.select_pair(0, 3);
    EXPECT_THROW(engine.analyze(), filesystem::bad_connection);
    // With no left folder at all no index is valid, so the second call throws whichever pair is
    // still selected.
    project.left_folders.clear();
    engine.set_project(project);
    EXPECT_THROW(engine.analyze(), filesystem::bad_connection);
}

TEST_F(analysis, an_abort_during_matching_keeps_the_elements_so_far_sorted) {
    // The listing order of the four files is up to the file system. The checks below therefore ask
    // for two sorted elements without naming them.
    for (const char* name : {"c", "b", "a", "d"})
        file(left_base() + "/" + name, 1000);
    module engine;
    engine.set_project(project);
    int asked = 0;
    bool matching = false;
    engine.generate_list.connect([&matching] { matching = true; });
    // The count moves only while matching is set, because && skips the increment before that. Two
    // queries are answered no and every later one yes, so two entries get through.
    engine.abort_query.connect([&] { return matching && ++asked > 2; });
    // A start value that cannot be a real result here: 2 at the end proves that begin_compare was
    // sent even after the abort.
    unsigned compared = 99;
    engine.begin_compare.connect([&compared](const unsigned& n) { compared = n; });
    int reported = 0;
    engine.element_compared.connect([&reported](const element&) { ++reported; });
    engine.analyze();
    ASSERT_EQ(engine.element_list().size(), 2u);
    EXPECT_TRUE(element::before(engine.element_list()[0], engine.element_list()[1]));
    EXPECT_EQ(compared, 2u);
    EXPECT_EQ(reported, 0);  // deciding stops at its first question too
}

// The real file layer, except that each folder lists its entries in the reverse order of their names,
// when asked, and gives the chosen entries twice in a row.
class reordering_files : public platform::files_wrapper {
  public:
    // Both settings are read when a folder is opened, so they have to be set before the analysis
    // starts.
    bool reversed = true;
    std::set<std::string> repeated;  // full paths

    // Reads the whole real listing up front, because names can be reordered only once all are
    // known. When the real folder cannot be opened, the error goes back and out stays untouched.
    int open_folder(const platform::base_folder& base, const std::string& relative,
                    std::unique_ptr<platform::folder_listing>& out) override {
        std::unique_ptr<platform::folder_listing> real;
        if (const int error = files_wrapper::open_folder(base, relative, real); error != 0)
            return error;
        auto listing = std::make_unique<reordered>(std::move(real));
        const std::string folder = path_of(base, relative);
        for (std::string name; listing->read(name);) {
            // The lookup uses the full path, so a name can be doubled on one side and stay single
            // on the other.
            const int times = repeated.count(folder + "/" + name) ? 2 : 1;
            for (int i = 0; i < times; ++i)
                listing->names.push_back(name);
        }
        // Copies of one name stay next to each other after the sort. Without it the names come in
        // the order of the real listing.
        if (reversed)
            std::stable_sort(listing->names.begin(), listing->names.end(), std::greater<>());
        out = std::move(listing);
        return 0;
    }

  private:
    // Gives out the collected names but keeps the real listing open, since every status question
    // still goes to it.
    struct reordered : platform::folder_listing {
        explicit reordered(std::unique_ptr<platform::folder_listing> listing) : real(std::move(listing)) {}
        // Used only while collecting. An empty name marks the end of the real listing; it and an
        // error both end the loop.
        bool read(std::string& name) {
            platform::entry_kind kind;
            return real->next(name, kind) == 0 && !name.empty();
        }
        int next(std::string& name, platform::entry_kind& kind) override {
            // A return of 0 with an empty name tells the caller that the listing is over, so a
            // name from the previous call must not remain in the variable.
            name.clear();
            if (given == names.size())
                return 0;
            name = names[given++];
            // Only names were stored, so the kind is asked again for each one. A name given twice
            // gets the same answer twice.
            platform::file_status status;
            if (const int error = real->status(name, status); error != 0)
                return error;
            kind = status.kind;
            return 0;
        }
        int status(const std::string& name, platform::file_status& out) override {
            return real->status(name, out);
        }

        std::unique_ptr<platform::folder_listing> real;
        std::vector<std::string> names;
        // Index of the next name to hand out; it equals names.size() once all are given.
        std::size_t given = 0;
    };
};

using path_state = std::pair<std::string, int>;

// Keeps order and repeated paths, which a set of names would lose.
std::vector<path_state> paths_and_states(const module& engine) {
    std::vector<path_state> out;
    for (const element& item : engine.element_list())
        out.emplace_back(item.relative_path, item.state);
    return out;
}

// Siblings whose names extend a folder's name by a byte below '/' come between the folder and its
// content, and bytes above 0x7f come last, whatever order the listing gives.
TEST_F(analysis, the_list_follows_the_paths_bytes_in_any_listing_order) {
    // Space, '-' and '.' are below '/', while '0' is just above it. So "a b", "a-b" and "a.txt"
    // come between "a" and "a/c", and "a0" follows the whole content of "a".
    for (const char* path : {"/a/c/d", "/a b/x", "/a.txt", "/a0", "/\x7f", "/\xe9/z"})
        file(left_base() + path, 1000);
    // In the last name the escape ends before x because x is no hex digit. A letter from a to f in
    // its place would become part of the escape.
    for (const char* path : {"/a/c/d", "/a/c/e", "/a-b/q", "/a.txt", "/\xe9x"})
        file(right_base() + path, 1000);
    // This folder exists on both sides but has content only on the left, so it is equal while
    // "\xe9/z" is left-only.
    folder(right_base() + "/\xe9");
    const std::vector<path_state> expected = {{"a", element::equal},
                                              {"a b", element::single_left},
                                              {"a b/x", element::single_left},
                                              {"a-b", element::single_right},
                                              {"a-b/q", element::single_right},
                                              {"a.txt", element::equal},
                                              {"a/c", element::equal},
                                              {"a/c/d", element::equal},
                                              {"a/c/e", element::single_right},
                                              {"a0", element::single_left},
                                              {"\x7f", element::single_left},
                                              {"\xe9", element::equal},
                                              {"\xe9/z", element::single_left},
                                              {"\xe9x", element::single_right}};
    // The same list must come out of both runs, which shows that the order comes from the paths
    // and not from the listing.
    for (const bool reversed : {false, true}) {
        reordering_files files;
        files.reversed = reversed;
        module engine(files);
        engine.set_project(project);
        engine.analyze();
        EXPECT_EQ(paths_and_states(engine), expected) << "reversed " << reversed;
    }
}

// A listing that gives a name twice: each copy is an entry of its own, paired as a search by name from
// the top pairs it (with the first of its name), and equal paths keep the order of the two walks.
TEST_F(analysis, a_name_listed_twice_is_matched_like_any_other_and_keeps_its_place) {
    for (const char* path : {"/d/1", "/e/1", "/x"})
        file(left_base() + path, 1000);
    for (const char* path : {"/d/1", "/e/1", "/e/2", "/x", "/y"})
        file(right_base() + path, 1000);
    reordering_files files;
    // The left lists e and x twice, the right d and y.
    files.repeated = {left_base() + "/e", left_base() + "/x", right_base() + "/d", right_base() + "/y"};
    module engine(files);
    engine.set_project(project);
    engine.analyze();
    // The left d pairs with the first right d; the second right d finds no free partner and is
    // right-only together with its own copy of d/1. Both left copies of e find the same right e,
    // so e and e/1 are equal twice, while e/2 is reported once. In the sorted list both copies of
    // a folder come before the content of either.
    EXPECT_EQ(paths_and_states(engine), (std::vector<path_state>{{"d", element::equal},
                                                                 {"d", element::single_right},
                                                                 {"d/1", element::equal},
                                                                 {"d/1", element::single_right},
                                                                 {"e", element::equal},
                                                                 {"e", element::equal},
                                                                 {"e/1", element::equal},
                                                                 {"e/1", element::equal},
                                                                 {"e/2", element::single_right},
                                                                 {"x", element::equal},
                                                                 {"x", element::equal},
                                                                 {"y", element::single_right},
                                                                 {"y", element::single_right}}));
}

// The abort query is asked before each entry of a walk of the left tree, then of the right one: what a
// walk did not reach takes no part, and a right entry whose left partner was not reached is right-only.
TEST_F(analysis, an_abort_at_any_query_of_the_matching_keeps_what_the_walks_reached) {
    for (const char* path : {"/a/1", "/a-b", "/b"})
        file(left_base() + path, 1000);
    for (const char* path : {"/a/2", "/a-b", "/c"})
        file(right_base() + path, 1000);
    // In the listing's order (names reversed), depth first, and the state each entry gives when reached.
    const std::vector<path_state> left_walk = {{"b", element::single_left},
                                               {"a-b", element::pending},
                                               {"a", element::pending},
                                               {"a/1", element::single_left}};
    const std::vector<std::string> right_walk = {"c", "a-b", "a", "a/2"};
    // One run for each of the eight queries, four per tree, so the abort falls once on every
    // possible place.
    for (std::size_t stop = 1; stop <= left_walk.size() + right_walk.size(); ++stop) {
        reordering_files files;
        module engine(files);
        engine.set_project(project);
        std::size_t asked = 0;
        bool matching = false, deciding = false;
        engine.generate_list.connect([&matching] { matching = true; });
        engine.begin_compare.connect([&deciding](const unsigned&) { deciding = true; });
        // The query says yes exactly once during the matching, at number stop. An abort in the
        // left walk therefore ends only that walk, and the right one still runs in full. While
        // deciding, the answer is yes at once and the count stands still.
        engine.abort_query.connect([&] { return deciding || (matching && ++asked == stop); });
        engine.analyze();

        // The query comes before its entry, so an abort at query n lets n - 1 entries through.
        // With stop at 3 the left reaches b and a-b and the right all four; with stop at 6 the
        // left is complete and the right reaches only c.
        const std::size_t left_reached = std::min(stop - 1, left_walk.size());
        const std::size_t right_reached =
            stop <= left_walk.size() ? right_walk.size() : stop - 1 - left_walk.size();
        std::vector<path_state> expected(left_walk.begin(), left_walk.begin() + left_reached);
        for (std::size_t at = 0; at < right_reached; ++at) {
            // Searches just the part that came from the left walk, as the loop itself appends
            // right-only entries behind it. With stop at 3 the right "a" finds no partner there
            // and is added as right-only.
            const auto paired = std::find_if(expected.begin(), expected.begin() + left_reached,
                                             [&](const path_state& e) { return e.first == right_walk[at]; });
            if (paired == expected.begin() + left_reached)
                expected.emplace_back(right_walk[at], element::single_right);
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const path_state& a, const path_state& b) { return a.first < b.first; });
        EXPECT_EQ(paths_and_states(engine), expected) << "abort at query " << stop;
        // An abort at left query 3 costs 3 queries plus the 4 of the right walk, 7 in all. An
        // abort at query 6 is the last one asked, so the count is 6.
        EXPECT_EQ(asked, stop <= left_walk.size() ? stop + right_walk.size() : stop) << stop;
    }
}

}  // namespace
}  // namespace bv::sync
