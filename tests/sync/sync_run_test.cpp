#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "sync/module.hpp"
#include "sync/templates.hpp"
#include "tests/sync/module_fixture.hpp"

namespace bv::sync {
namespace {

using testing::signal_recorder;
using testing::temp_pair;
namespace fs = std::filesystem;

// What a tree holds: relative path -> file content, or "/" for a folder.
using tree_state = std::map<std::string, std::string>;

tree_state read_tree(const std::string& base) {
    tree_state state;
    for (const auto& entry : fs::recursive_directory_iterator(base)) {
        const std::string relative = entry.path().string().substr(base.size() + 1);
        if (entry.is_directory()) {
            state[relative] = "/";
        } else {
            std::ifstream file(entry.path(), std::ios::binary);
            state[relative] = {std::istreambuf_iterator<char>(file), {}};
        }
    }
    return state;
}

void put(const std::string& path, const std::string& content, std::int64_t time) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    const timespec times[2] = {{static_cast<time_t>(time), 0}, {static_cast<time_t>(time), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// One pair of trees that, after a first synchronisation made both sides alike, holds every kind of
// change: newer on each side, deleted on each side, a conflict, new files on each side, a new folder.
class template_run : public temp_pair {
  protected:
    void make_changes() {
        for (const std::string& base : {left_base(), right_base()}) {
            for (const char* name : {"keep.txt", "l_newer.txt", "r_newer.txt", "del_on_left.txt",
                                     "del_on_right.txt", "conflict.txt", "sub/in.txt"})
                put(base + "/" + name, "base", 1000);
        }
        run_sync();  // both sides alike: the histories now know every name on both sides
        put(left_base() + "/l_newer.txt", "Lnew", 3000);
        put(right_base() + "/r_newer.txt", "Rnew", 3000);
        fs::remove(left_base() + "/del_on_left.txt");
        fs::remove(right_base() + "/del_on_right.txt");
        put(left_base() + "/conflict.txt", "LLLL", 1000);
        put(right_base() + "/conflict.txt", "RR", 1000);
        put(left_base() + "/new_left.txt", "NL", 2000);
        put(right_base() + "/new_right.txt", "NR", 2000);
        put(left_base() + "/newdir/f.txt", "NF", 2000);
    }

    void run_sync() {
        module engine;
        engine.set_project(project);
        engine.set_template(rules);
        compared.clear();
        reports.clear();
        engine.element_compared.connect([this](const element& item) { compared.push_back(item); });
        engine.sync_progress.connect([this](const module::progress_info& info) {
            if (info.phase == 0)
                reports.push_back(info);
        });
        engine.sync_stats.connect([this](const stats::object& counts) { last_stats = counts; });
        engine.sync();
    }

    module::template_record rules;
    stats::object last_stats;
    std::vector<element> compared;
    std::vector<module::progress_info> reports;
};

struct template_case {
    const char* name;
    module::template_record (*rules)();
    // Contents after the run, left and right; "" where the side has no entry.
    std::map<std::string, std::pair<std::string, std::string>> after;
    stats::object counts;
};

TEST_F(template_run,
       each_built_in_template_leaves_the_trees_as_its_rules_say_and_a_second_run_changes_nothing) {
    using both = std::pair<std::string, std::string>;
    const template_case cases[] = {
        {"Backup: the right side becomes the left",
         template_::backup,
         {{"l_newer.txt", {"Lnew", "Lnew"}},
          {"r_newer.txt", {"base", "base"}},
          {"del_on_left.txt", {"", ""}},
          {"del_on_right.txt", {"base", "base"}},
          {"conflict.txt", {"LLLL", "LLLL"}},
          {"new_left.txt", {"NL", "NL"}},
          {"new_right.txt", {"", ""}},
          {"newdir/f.txt", {"NF", "NF"}}},
         {3, 3, 2, 1, 0, 0}},
        {"Collect: only the left side changes, nothing is deleted",
         template_::collect,
         {{"l_newer.txt", {"Lnew", "base"}},
          {"r_newer.txt", {"Rnew", "Rnew"}},
          {"del_on_left.txt", {"base", "base"}},
          {"del_on_right.txt", {"base", ""}},
          {"conflict.txt", {"RR", "RR"}},
          {"new_left.txt", {"NL", ""}},
          {"new_right.txt", {"NR", "NR"}},
          {"newdir/f.txt", {"NF", ""}}},
         {2, 2, 0, 0, 0, 0}},
        {"Distribute: only the right side changes, nothing is deleted",
         template_::distribute,
         {{"l_newer.txt", {"Lnew", "Lnew"}},
          {"r_newer.txt", {"base", "Rnew"}},
          {"del_on_left.txt", {"", "base"}},
          {"del_on_right.txt", {"base", "base"}},
          {"conflict.txt", {"LLLL", "LLLL"}},
          {"new_left.txt", {"NL", "NL"}},
          {"new_right.txt", {"", "NR"}},
          {"newdir/f.txt", {"NF", "NF"}}},
         {3, 2, 0, 1, 0, 0}},
        {"Merge: newer and new entries both ways, deletions and conflicts ignored",
         template_::merge,
         {{"l_newer.txt", {"Lnew", "Lnew"}},
          {"r_newer.txt", {"Rnew", "Rnew"}},
          {"del_on_left.txt", {"", "base"}},
          {"del_on_right.txt", {"base", ""}},
          {"conflict.txt", {"LLLL", "RR"}},
          {"new_left.txt", {"NL", "NL"}},
          {"new_right.txt", {"NR", "NR"}},
          {"newdir/f.txt", {"NF", "NF"}}},
         {3, 2, 0, 1, 0, 0}},
        {"Mirror: as Merge, and a deletion on one side is carried over",
         template_::mirror,
         {{"l_newer.txt", {"Lnew", "Lnew"}},
          {"r_newer.txt", {"Rnew", "Rnew"}},
          {"del_on_left.txt", {"", ""}},
          {"del_on_right.txt", {"", ""}},
          {"conflict.txt", {"LLLL", "RR"}},
          {"new_left.txt", {"NL", "NL"}},
          {"new_right.txt", {"NR", "NR"}},
          {"newdir/f.txt", {"NF", "NF"}}},
         {3, 2, 2, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(left_base());
        fs::remove_all(right_base());
        fs::create_directories(left_base());
        fs::create_directories(right_base());
        project.name = c.name;  // a history of its own
        rules = c.rules();
        make_changes();
        run_sync();
        EXPECT_EQ(last_stats, c.counts);

        const tree_state left = read_tree(left_base());
        const tree_state right = read_tree(right_base());
        auto expected = c.after;
        expected["keep.txt"] = both{"base", "base"};
        expected["sub/in.txt"] = both{"base", "base"};
        for (const auto& [path, contents] : expected) {
            const auto content_of = [&path](const tree_state& tree) {
                const auto found = tree.find(path);
                return found == tree.end() ? std::string() : found->second;
            };
            EXPECT_EQ(content_of(left), contents.first) << path << " on the left";
            EXPECT_EQ(content_of(right), contents.second) << path << " on the right";
        }

        run_sync();
        EXPECT_EQ(last_stats, stats::object{});
        EXPECT_EQ(read_tree(left_base()), left);
        EXPECT_EQ(read_tree(right_base()), right);
        for (const element& item : compared) {
            EXPECT_EQ(item.action, 0) << item.relative_path;
            const auto l = left.find(item.relative_path), r = right.find(item.relative_path);
            if (l != left.end() && r != right.end() && l->second == r->second) {
                EXPECT_EQ(item.state, element::equal) << item.relative_path;
            }
        }
        for (const auto& report : reports)
            EXPECT_EQ(report.action, 0) << report.path;
    }
}

TEST_F(template_run, a_run_reports_its_elements_phases_and_statistics_in_order) {
    rules = template_::backup();
    make_changes();
    module engine;
    engine.set_project(project);
    engine.set_template(rules);
    signal_recorder recorder(engine);
    engine.sync();

    std::vector<std::string> from_execution;
    const auto start = std::find(recorder.events.begin(), recorder.events.end(), "end_analyze");
    ASSERT_NE(start, recorder.events.end());
    for (auto event = start + 1; event != recorder.events.end(); ++event)
        if (event->find("_file") == std::string::npos && event->find("_folder") == std::string::npos)
            from_execution.push_back(*event);
    EXPECT_EQ(from_execution,
              (std::vector<std::string>{"begin_sync 12", "phase 7",
                                        // pass 1: the folders
                                        "element newdir", "element sub",
                                        // pass 2: the files with something to do, in list order
                                        "element conflict.txt", "element del_on_left.txt",
                                        "element del_on_right.txt", "element l_newer.txt",
                                        "element new_left.txt", "element new_right.txt",
                                        "element newdir/f.txt", "element r_newer.txt", "phase 8",
                                        // the history's re-listing, the statistics, the run's end
                                        "phase 15", "phase 3", "stats", "phase 14", "end_sync"}));
}

}  // namespace
}  // namespace bv::sync
