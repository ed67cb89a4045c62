// A side that lists no file although its history names entries it no longer lists, through the built
// program: an unmounted or emptied folder, or a fresh disk with only its lost+found, is never mirrored
// onto the full side. The pair is refused with status 2 and its history kept; a first run, a side that
// still holds a file, a side of folders only that lists all its history names, and the project's other
// pairs run as before.
#include <gtest/gtest.h>

#include <functional>

#include "app/nogui.hpp"
#include "sync/history.hpp"
#include "tests/e2e/zarn_fixture.hpp"
#include "tests/support/ended_process.hpp"

namespace bv::e2e {
namespace {

constexpr std::int64_t t0 = 1700000000;

const tree content = {
    {"a.txt", {false, "left", t0}}, {"sub", {true, {}, 0}}, {"sub/s.txt", {false, "s", t0}}};

class empty_side : public zarn_test {
  protected:
    // The stored history files of the profile, by name, with their bytes.
    static std::map<std::string, std::string> histories() {
        std::map<std::string, std::string> found;
        const fs::path folder = core::application::history_store(core::application::profile()).folder();
        if (fs::exists(folder))
            for (const auto& item : fs::directory_iterator(folder))
                if (item.path().extension() == ".history")
                    found[item.path().filename().string()] = read_file(item.path());
        return found;
    }
    static std::string history_path(const std::string& project, const fs::path& own, const fs::path& other) {
        return core::application::history_store(core::application::profile())
            .path(sync::history_record_name(project, sync::history_checksum(own.string()),
                                            sync::history_checksum(other.string())));
    }
    static std::string refusal(const std::string& project, const fs::path& l, const fs::path& r,
                               const std::string& side = "left") {
        return "The folder pair '" + l.string() + "' - '" + r.string() + "' was not synchronised: its " +
               side +
               " folder holds no file, although 3 entries were seen there at the "
               "last synchronisation. Nothing was synchronised for this pair. If the folder was emptied on "
               "purpose, remove its history files '" +
               history_path(project, l, r) + "' and '" + history_path(project, r, l) +
               "' to let the next run go ahead as a first run.\n";
    }
    // A project of the pair whose first run has copied the left, as first, into an empty right: the
    // histories of both sides then name what first holds. Answers the project's file.
    std::string first_run(const std::string& project, int type, const tree& first) {
        fs::remove_all(left);
        fs::remove_all(right);
        write_tree(left, first);
        fs::create_directories(right);
        const std::string file = save_project(project, type);
        const auto result = zarn({"--nogui", "--project=" + file});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(read_tree(right), first);
        return file;
    }
    void TearDown() override {
        fs::remove_all(fs::path(core::application::history_store(core::application::profile()).folder()));
        zarn_test::TearDown();
    }
};

TEST_F(empty_side, an_emptied_left_is_never_mirrored_onto_the_right) {
    for (const auto& [what, type] : {std::pair{"Mirror", 4}, std::pair{"Backup", 0}}) {
        SCOPED_TRACE(what);
        const std::string file = first_run(what, type, content);
        const auto stored = histories();

        fs::remove_all(left);
        fs::create_directories(left);
        // The comparison still shows what the plan would do.
        auto result = zarn({"--nogui", "--verbose", "--proj_nosync", "--project=" + file});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_NE(result.out.find("a.txt"), std::string::npos) << result.out;

        result = zarn({"--nogui", "--project=" + file});
        EXPECT_EQ(result.status, nogui::elements_failed);
        EXPECT_EQ(result.err, refusal(what, left, right));
        EXPECT_EQ(read_tree(right), content);
        EXPECT_EQ(read_tree(left), tree{});
        EXPECT_EQ(histories(), stored);
        // Without the history the next run is a first run, which goes ahead as the template decides.
        fs::remove(history_path(what, left, right));
        fs::remove(history_path(what, right, left));
        result = zarn({"--nogui", "--project=" + file});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(read_tree(left), read_tree(right));
    }
}

TEST_F(empty_side, a_left_of_folders_only_is_never_mirrored_onto_the_right) {
    const std::string hidden = ".zarn-copy-" + std::to_string(testing::ended_process()) + "-0123456789abcdef";
    const auto only_lost_found = [](const fs::path& l) {
        fs::remove_all(l);
        fs::create_directories(l / "lost+found");
    };
    const auto files_removed = [](const fs::path& l) {
        fs::remove(l / "a.txt");
        fs::remove(l / "sub/s.txt");
    };
    const tree lost_found = {{"lost+found", {true, {}, 0}}};
    const tree sub_only = {{"sub", {true, {}, 0}}};
    const struct {
        const char* what;
        int type;
        std::function<void(const fs::path&)> empty;  // the left after the first run
        tree listed;                                 // what the left holds after the refused run
    } cases[] = {
        {"Found-Mirror", 4, only_lost_found, lost_found},
        {"Found-Backup", 0, only_lost_found, lost_found},
        {"Emptied-Mirror", 4, files_removed, sub_only},
        {"Swept-Mirror", 4,
         [&](const fs::path& l) {
             files_removed(l);
             write_file(l / "sub" / hidden, "part of a copy", t0);
         },
         sub_only},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = first_run(c.what, c.type, content);
        const auto stored = histories();
        c.empty(left);
        const auto result = zarn({"--nogui", "--project=" + file});
        EXPECT_EQ(result.status, nogui::elements_failed);
        EXPECT_EQ(result.err, refusal(c.what, left, right));
        EXPECT_EQ(read_tree(right), content);
        // The abandoned copy was swept by the listing; the folders stay as they were.
        EXPECT_EQ(read_tree(left), c.listed);
        EXPECT_EQ(histories(), stored);
    }
}

TEST_F(empty_side, a_left_with_a_file_or_with_every_name_of_its_history_goes_ahead) {
    const struct {
        const char* what;
        int type;
        tree first;   // the left of the first run, into an empty right
        tree second;  // the left of the second run
        tree right;   // what the right gains before the second run
    } cases[] = {
        // One file is left: the rest is gone on purpose, and goes on the right too.
        {"One-file", 4, content, {{"a.txt", {false, "left", t0}}}, {}},
        // Folders only by design, all of them still there: a file new on the right goes, as Backup wants.
        {"Folders",
         0,
         {{"f", {true, {}, 0}}, {"f/g", {true, {}, 0}}},
         {{"f", {true, {}, 0}}, {"f/g", {true, {}, 0}}},
         {{"f/new.txt", {false, "new", t0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = first_run(c.what, c.type, c.first);
        fs::remove_all(left);
        write_tree(left, c.second);
        write_tree(right, c.right);
        const auto result = zarn({"--nogui", "--project=" + file});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(read_tree(right), c.second);
    }
}

TEST_F(empty_side, only_the_pair_with_the_empty_side_is_refused) {
    const fs::path right2 = root / "right2";
    write_tree(left, content);
    fs::create_directories(right);
    fs::create_directories(right2);
    sync::project::version_1_1::object record;
    record.name = "Two";
    record.sync_type = 4;
    record.left_folders = {left.string()};
    record.right_folders = {right.string(), right2.string()};
    record.folder_mode = 1;  // the left folder with each right folder in turn
    record.recursive = true;
    record.time_tolerance = 2;
    const core::application::project_store projects(core::application::profile());
    projects.save(record.name, record);
    auto result = zarn({"--nogui", "--project=" + projects.path("Two")});
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(read_tree(right), content);
    ASSERT_EQ(read_tree(right2), content);

    // The first right folder is emptied (an unmounted disk); the left gains a file.
    fs::remove_all(right);
    fs::create_directories(right);
    write_file(left / "new.txt", "new", t0);
    result = zarn({"--nogui", "--project=" + projects.path("Two")});
    EXPECT_EQ(result.status, nogui::elements_failed);
    EXPECT_EQ(result.err, refusal("Two", left, right, "right"));
    tree expected = content;
    expected["new.txt"] = {false, "new", t0};
    EXPECT_EQ(read_tree(left), expected);
    EXPECT_EQ(read_tree(right), tree{});
    EXPECT_EQ(read_tree(right2), expected);
}

}  // namespace
}  // namespace bv::e2e
