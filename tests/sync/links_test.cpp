// A symbolic link below a base folder is never followed by the engine: neither one that was there from
// the start nor a folder swapped for a link between the analysis and the execution.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sync/filesystem/error_text.hpp"
#include "sync/module.hpp"
#include "sync/templates.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/sync/module_fixture.hpp"

namespace bv::sync {
namespace {

using bv::testing::module_access;
using testing::temp_pair;
namespace fs = std::filesystem;

using bv::testing::read_file;

class links : public temp_pair {
  protected:
    links() {
        preferences.backup_folder = root + "/backups";
        engine.sync_progress.connect([this](const module::progress_info& info) {
            if (info.phase == 0)
                reports.push_back(info);
        });
    }

    void set_up(const module::template_record& rules) {
        engine.set_project(project);
        engine.set_template(rules);
        engine.set_preferences(preferences);
    }

    std::string outside() const { return root + "/outside"; }

    // The folder of one side becomes a link to the outside folder, which holds a file of the same name.
    void swap_for_link(const std::string& folder) const {
        fs::remove_all(folder);
        fs::create_directory_symlink(outside(), folder);
    }

    std::vector<std::string> outside_names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(outside()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    int error_of(const std::string& path) const {
        for (const auto& report : reports)
            if (report.path == path)
                return report.error;
        return -1;
    }

    module::preferences_record preferences;
    module engine;
    std::vector<module::progress_info> reports;
};

TEST_F(links, a_folder_swapped_for_a_link_after_the_analysis_is_neither_emptied_nor_written) {
    file(left_base() + "/a/new.txt", 2000, 4);
    file(left_base() + "/a/changed.txt", 2000, 4);
    file(right_base() + "/a/changed.txt", 1000, 2);
    file(right_base() + "/a/old.txt", 1000, 2);
    file(outside() + "/changed.txt", 1000, 3);
    file(outside() + "/old.txt", 1000, 3);
    preferences.safe_sync = true;
    preferences.backup_deleted = true;
    set_up(template_::backup());  // new.txt copied, changed.txt replaced and old.txt deleted on the right
    module_access::begin_run(engine);
    engine.analyze();
    swap_for_link(right_base() + "/a");
    module_access::execute(engine);

    EXPECT_EQ(outside_names(), (std::vector<std::string>{"changed.txt", "old.txt"}));
    EXPECT_EQ(read_file(outside() + "/changed.txt"), "xxx");
    EXPECT_EQ(read_file(outside() + "/old.txt"), "xxx");
    for (const char* path : {"a/new.txt", "a/changed.txt", "a/old.txt"})
        EXPECT_EQ(error_of(path), ELOOP) << path;
    EXPECT_EQ(engine.pair_stats().errors, 3);
    EXPECT_EQ(engine.pair_stats().files_deleted, 0);
}

TEST_F(links, a_folder_that_is_a_link_from_the_start_is_left_out_of_the_pair) {
    file(left_base() + "/a/f.txt", 2000, 4);
    file(outside() + "/f.txt", 1000, 3);
    fs::create_directory_symlink(outside(), right_base() + "/a");
    set_up(template_::mirror());
    engine.sync();
    EXPECT_EQ(outside_names(), std::vector<std::string>{"f.txt"});
    EXPECT_EQ(read_file(outside() + "/f.txt"), "xxx");
    EXPECT_TRUE(fs::is_symlink(right_base() + "/a"));
}

// The single-entry analysis takes only what a listing would: a file or a folder, reached without a link.
TEST_F(links, single_entry_analysis_counts_a_link_or_fifo_as_absent) {
    file(outside() + "/f.txt", 1000, 3);
    fs::create_symlink(outside() + "/f.txt", left_base() + "/link.txt");
    file(right_base() + "/link.txt", 1000, 2);
    ASSERT_EQ(::mkfifo((left_base() + "/fifo").c_str(), 0644), 0);
    fs::create_directory_symlink(outside(), left_base() + "/d");
    set_up(template_::mirror());
    store_history(engine, {"d/f.txt", "fifo"}, {"d/f.txt", "fifo"});

    engine.analyze_element("link.txt");
    ASSERT_EQ(engine.element_list().size(), 1u);
    EXPECT_TRUE(engine.element_list()[0].left.full_path.empty());
    EXPECT_FALSE(engine.element_list()[0].right.full_path.empty());
    EXPECT_EQ(engine.element_list()[0].state, element::single_right);

    // Known on both sides and gone from the right: as a file, the left one would be deleted.
    for (const char* absent : {"fifo", "d/f.txt"}) {
        engine.analyze_element(absent);
        EXPECT_TRUE(engine.element_list().empty()) << absent;
    }
    engine.sync_element("d/f.txt");
    EXPECT_EQ(read_file(outside() + "/f.txt"), "xxx");
    EXPECT_TRUE(fs::exists(left_base() + "/fifo"));
}

}  // namespace
}  // namespace bv::sync
