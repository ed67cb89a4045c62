#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/file_lock.hpp"
#include "sync/history.hpp"
#include "sync/history_files.hpp"
#include "sync/module.hpp"
#include "sync/templates.hpp"
#include "tests/e2e/zarn_fixture.hpp"
#include "tests/support/eventually.hpp"

namespace bv::e2e {
namespace {

constexpr std::int64_t t0 = 1700000000;

class pair_lock : public zarn_test {};

// A single-entry run that has loaded the pair's history when a whole run of the same pair starts in
// another process: the whole run waits for it, so the name that it carries over as deleted is not
// written back by the single-entry run's older sets, and a new file made later under that name stays.
TEST_F(pair_lock, a_single_entry_run_and_a_whole_run_of_one_pair_take_turns) {
    const tree start = {{"x.txt", {false, "x", t0}}, {"y.txt", {false, "y", t0}}};
    write_tree(left, start);
    write_tree(right, start);
    const std::string file = save_project("Both", sync::project::mirror);
    ASSERT_EQ(zarn({"--nogui", "--project=" + file}).status, 0);
    fs::remove(right / "x.txt");
    write_file(left / "y.txt", "y, edited", t0 + 100);

    sync::project::object record;
    ASSERT_TRUE(sync::project::load_file(file, record).whole());
    sync::module single;
    single.set_project(record);
    single.set_template(sync::template_::mirror());
    const fs::path whole_out = root / "scratch" / "whole.out";
    testing::program_result whole;
    std::thread other;
    single.sync_progress.connect([&](const sync::module::progress_info& info) {
        if (info.phase != sync::module::sync_started || other.joinable())
            return;
        // The single-entry run has its history loaded: the whole run starts now, and either waits
        // for this one or, were nothing to keep them apart, runs to its end first.
        other = std::thread([&] {
            whole = testing::run_program({"/bin/sh", "-c",
                                          "exec \"$0\" --nogui --verbose --project=\"$1\" >\"$2\" 2>&1",
                                          std::getenv("ZARN_BINARY"), file, whole_out.string()});
        });
        EXPECT_TRUE(testing::eventually([&] {
            return fs::exists(whole_out) &&
                   read_file(whole_out).find("waiting for another synchronisation of the folder pair '" +
                                             left.string() + "' - '" + right.string() + "'\n") !=
                       std::string::npos;
        }));
    });
    single.sync_element("y.txt");
    ASSERT_TRUE(other.joinable());
    other.join();
    EXPECT_EQ(whole.status, 0) << read_file(whole_out);
    // The whole run carried the deletion on the right over to the left.
    EXPECT_EQ(read_tree(left), (tree{{"y.txt", {false, "y, edited", t0 + 100}}}));
    EXPECT_EQ(read_tree(right), read_tree(left));

    const core::application::history_store store(core::application::profile());
    for (const bool left_set : {true, false}) {
        const auto own = sync::history_checksum((left_set ? left : right).string());
        const auto other_side = sync::history_checksum((left_set ? right : left).string());
        sync::history_set names;
        store.load(sync::history_record_name("Both", own, other_side), names);
        EXPECT_EQ(names, (sync::history_set{"y.txt"})) << (left_set ? "left" : "right");
    }
    write_file(left / "x.txt", "x, new", t0 + 200);
    ASSERT_EQ(zarn({"--nogui", "--project=" + file}).status, 0);
    EXPECT_EQ(read_tree(left).at("x.txt").bytes, "x, new");
    EXPECT_EQ(read_tree(right).at("x.txt").bytes, "x, new");
}

// Different pairs, even of one project, never wait for each other: a run of one pair goes through
// while another process holds the lock of another pair.
TEST_F(pair_lock, a_run_of_another_pair_does_not_wait) {
    write_tree(left, {{"a.txt", {false, "a", t0}}});
    const fs::path other_right = root / "other";
    fs::create_directories(other_right);
    fs::create_directories(right);
    sync::project::object record;
    record.name = "Two";
    record.sync_type = sync::project::mirror;
    record.left_folders = {left.string()};
    record.right_folders = {other_right.string(), right.string()};
    record.folder_mode = sync::project::first_with_each;
    record.rotation = true;
    record.rotation_index = 1;
    const core::application::project_store projects(core::application::profile());
    projects.save(record.name, record);
    const auto held =
        sync::lock_folder_pair(sync::history_record_name("Two", sync::history_checksum(left.string()),
                                                         sync::history_checksum(other_right.string())),
                               "the other pair", [] {});
    // Were it to wait, the run would wait for good: the time limit ends it.
    const auto run = testing::run_program({"timeout", "60", std::getenv("ZARN_BINARY"), "--nogui",
                                           "--verbose", "--project=" + projects.path("Two")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("waiting for another"), std::string::npos);
    EXPECT_EQ(read_tree(right).count("a.txt"), 1u);
}

}  // namespace
}  // namespace bv::e2e
