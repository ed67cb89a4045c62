#include "platform/files.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include "tests/platform/files_fixture.hpp"

namespace bv::platform {
namespace {

class files_test : public bv::testing::folder_fixture {
  protected:
    files& fs = system_files();

    std::map<std::string, entry_kind> listed(const std::string& folder, bool follow = false) {
        std::unique_ptr<folder_listing> listing;
        EXPECT_EQ(fs.open_folder(folder, listing, follow), 0);
        std::map<std::string, entry_kind> result;
        std::string name;
        entry_kind kind;
        while (listing && listing->next(name, kind) == 0 && !name.empty())
            result[name] = kind;
        return result;
    }
};

TEST_F(files_test, status_tells_files_folders_and_other_entries_without_following_links) {
    write("f.txt", "abc");
    folder("d");
    std::filesystem::create_directory_symlink(path("d"), path("link"));
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);

    file_status s;
    ASSERT_EQ(fs.status(path("f.txt"), s), 0);
    EXPECT_EQ(s.kind, entry_kind::file);
    EXPECT_EQ(s.size, 3);
    EXPECT_FALSE(s.read_only);
    ASSERT_EQ(fs.status(path("d"), s), 0);
    EXPECT_EQ(s.kind, entry_kind::folder);
    EXPECT_EQ(s.size, 0);
    ASSERT_EQ(fs.status(path("link"), s), 0);
    EXPECT_EQ(s.kind, entry_kind::other);
    ASSERT_EQ(fs.status(path("link"), s, true), 0);
    EXPECT_EQ(s.kind, entry_kind::folder);
    ASSERT_EQ(fs.status(path("fifo"), s), 0);
    EXPECT_EQ(s.kind, entry_kind::other);
    EXPECT_EQ(fs.status(path("missing"), s), ENOENT);
    EXPECT_EQ(fs.status(path("f.txt/below"), s), ENOTDIR);

    set_read_only("f.txt");
    ASSERT_EQ(fs.status(path("f.txt"), s), 0);
    EXPECT_TRUE(s.read_only);
    EXPECT_EQ(fs.clear_read_only(path("f.txt")), 0);
    EXPECT_FALSE(read_only("f.txt"));
}

TEST_F(files_test, clearing_read_only_through_a_link_leaves_the_target_alone) {
    write("f.txt", "abc");
    set_read_only("f.txt");
    std::filesystem::create_symlink(path("f.txt"), path("link"));
    EXPECT_EQ(fs.clear_read_only(path("link")), 0);
    EXPECT_TRUE(read_only("f.txt"));
}

TEST_F(files_test, a_read_only_file_is_not_deleted_even_by_root) {
    write("f.txt", "abc");
    set_read_only("f.txt");
    EXPECT_EQ(fs.remove_file(path("f.txt")), EACCES);
    EXPECT_EQ(read("f.txt"), "abc");
    folder("d");
    EXPECT_EQ(fs.remove_file(path("d")), EISDIR);
    fs.clear_read_only(path("f.txt"));
    EXPECT_EQ(fs.remove_file(path("f.txt")), 0);
    EXPECT_FALSE(present("f.txt"));
}

TEST_F(files_test, rename_never_replaces) {
    write("a", "old");
    write("b", "other");
    folder("d");
    folder("e");
    EXPECT_EQ(fs.rename(path("a"), path("b")), EEXIST);
    EXPECT_EQ(fs.rename(path("d"), path("e")), EEXIST);
    EXPECT_EQ(read("a"), "old");
    EXPECT_EQ(read("b"), "other");
    EXPECT_EQ(fs.rename(path("a"), path("c")), 0);
    EXPECT_EQ(read("c"), "old");
    EXPECT_FALSE(present("a"));
}

TEST_F(files_test, listing_gives_names_and_kinds_and_never_follows_a_link_in_the_last_place) {
    write("d/f.txt", "x");
    folder("d/sub");
    std::filesystem::create_symlink(path("d/sub"), path("d/link"));
    const std::map<std::string, entry_kind> expected = {
        {"f.txt", entry_kind::file}, {"sub", entry_kind::folder}, {"link", entry_kind::other}};
    EXPECT_EQ(listed(path("d")), expected);

    std::filesystem::create_directory_symlink(path("d"), path("base"));
    std::unique_ptr<folder_listing> listing;
    EXPECT_NE(fs.open_folder(path("base"), listing), 0);
    EXPECT_EQ(listed(path("base"), true), expected);
    EXPECT_EQ(fs.open_folder(path("missing"), listing), ENOENT);
    EXPECT_EQ(fs.open_folder(path("d/f.txt"), listing), ENOTDIR);
}

TEST_F(files_test, an_output_file_gets_its_name_only_when_published) {
    for (files* layer : {&system_files(), &system_files_with_named_temporaries()}) {
        std::filesystem::remove_all(path("t"));
        folder("t");
        {
            std::unique_ptr<output_file> out;
            ASSERT_EQ(layer->create_output(path("t"), out), 0);
            ASSERT_EQ(out->write("partial", 7), 0);
        }
        EXPECT_TRUE(names("t").empty());

        std::unique_ptr<output_file> out;
        ASSERT_EQ(layer->create_output(path("t"), out), 0);
        ASSERT_EQ(out->write("complete", 8), 0);
        ASSERT_EQ(out->set_time({1000000000, 123456789}), 0);
        ASSERT_EQ(out->publish(path("t/name")), 0);
        out.reset();
        EXPECT_EQ(names("t"), std::vector<std::string>{"name"});
        EXPECT_EQ(read("t/name"), "complete");
        struct stat info;
        ASSERT_EQ(::stat(path("t/name").c_str(), &info), 0);
        EXPECT_EQ(info.st_mtim.tv_sec, 1000000000);
        EXPECT_EQ(info.st_mtim.tv_nsec, 123456789);
        EXPECT_TRUE(info.st_mode & S_IWUSR);

        ASSERT_EQ(layer->create_output(path("t"), out), 0);
        ASSERT_EQ(out->write("new", 3), 0);
        EXPECT_EQ(out->publish(path("t/name")), EEXIST);
        out.reset();
        EXPECT_EQ(read("t/name"), "complete");
        EXPECT_EQ(names("t"), std::vector<std::string>{"name"});
        EXPECT_EQ(layer->create_output(path("missing"), out), ENOENT);
    }
}

// Where write errors are only reported when the file is closed (network file systems), a file
// that got its name while still open could carry a part of its data under that name.
TEST_F(files_test, a_hidden_temporary_is_closed_before_it_gets_its_name) {
    const auto open_on = [](const std::string& file) {
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ignored;
            if (std::filesystem::read_symlink(fd.path(), ignored) == file)
                return true;
        }
        return false;
    };
    folder("t");
    std::unique_ptr<output_file> out;
    ASSERT_EQ(system_files_with_named_temporaries().create_output(path("t"), out), 0);
    ASSERT_EQ(out->write("data", 4), 0);
    ASSERT_EQ(out->publish(path("t/name")), 0);
    EXPECT_FALSE(open_on(path("t/name")));
    out.reset();
    EXPECT_EQ(read("t/name"), "data");
}

TEST_F(files_test, messages_are_the_systems_own_and_empty_for_unknown_codes) {
    EXPECT_EQ(fs.message(ENOENT), "No such file or directory");
    EXPECT_EQ(fs.message(EACCES), "Permission denied");
    EXPECT_EQ(fs.message(99999), "");
}

}  // namespace
}  // namespace bv::platform
