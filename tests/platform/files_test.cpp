/*
 * Checks the file layer against a real temporary folder: fixture helpers prepare and inspect
 * entries with plain calls, and the layer under test does the work in between. Calls return 0 or
 * an errno value and hand their results back through reference arguments. Most paths are relative
 * to an opened base folder, which the fixture opens on the temporary root. Output files are made
 * in a folder first and get their name by a later publish or replace. Where the layer has two ways
 * to do a thing, the tests run the same checks over both.
 */
#include "platform/files.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>

#include "tests/platform/files_fixture.hpp"

namespace bv::platform {
namespace {

// Each path below the base is resolved by openat2 where the kernel has it, else by a walk: both are tried.
class files_test : public bv::testing::folder_fixture {
  protected:
    // The members below have their initial values before this body runs, so the layer can be used
    // here. EXPECT is used because ASSERT returns from the function, which a constructor does not
    // allow.
    files_test() { EXPECT_EQ(fs.open_base(root, base), 0); }

    // Collects a folder through next(), which tells the end by returning 0 with an empty name. An
    // error ends the loop too, and a listing that was not opened gives an empty map after the
    // failed check. The map makes the result independent of the order on disk.
    std::map<std::string, entry_kind> listed(files& layer, const std::string& folder) {
        std::unique_ptr<folder_listing> listing;
        EXPECT_EQ(layer.open_folder(*base, folder, listing), 0) << folder;
        std::map<std::string, entry_kind> result;
        std::string name;
        entry_kind kind;
        while (listing && listing->next(name, kind) == 0 && !name.empty())
            result[name] = kind;
        return result;
    }

    files& fs = system_files();
    // The second one resolves paths by the walk even where the kernel has openat2, so both ways
    // are tested on one machine.
    files* const layers[2] = {&system_files(), &system_files_walking_paths()};
    std::unique_ptr<base_folder> base;
};

TEST_F(files_test, status_tells_files_folders_and_other_entries_without_following_links) {
    write("f.txt", "abc");
    folder("d");
    // The link points to a folder on purpose: if it were followed, the kind would be folder and
    // not other.
    std::filesystem::create_directory_symlink(path("d"), path("link"));
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);

    for (files* layer : layers) {
        file_status s;
        ASSERT_EQ(layer->status(*base, "f.txt", s), 0);
        EXPECT_EQ(s.kind, entry_kind::file);
        EXPECT_EQ(s.size, 3);
        EXPECT_FALSE(s.read_only);
        struct stat info;
        // The change time is compared with what the system reports, down to the nanoseconds.
        ASSERT_EQ(::stat(path("f.txt").c_str(), &info), 0);
        EXPECT_EQ(s.changed.seconds, info.st_ctim.tv_sec);
        EXPECT_EQ(s.changed.nanoseconds, info.st_ctim.tv_nsec);
        ASSERT_EQ(layer->status(*base, "d", s), 0);
        EXPECT_EQ(s.kind, entry_kind::folder);
        // A folder's size is given as 0, whatever the file system stores for it.
        EXPECT_EQ(s.size, 0);
        // An empty path means the base itself.
        ASSERT_EQ(layer->status(*base, "", s), 0);
        EXPECT_EQ(s.kind, entry_kind::folder);
        ASSERT_EQ(layer->status(*base, "link", s), 0);
        EXPECT_EQ(s.kind, entry_kind::other);
        ASSERT_EQ(layer->status(*base, "fifo", s), 0);
        EXPECT_EQ(s.kind, entry_kind::other);
        EXPECT_EQ(layer->status(*base, "missing", s), ENOENT);
        // A path that goes on below a file is told apart from a missing name: ENOTDIR here, ENOENT
        // above.
        EXPECT_EQ(layer->status(*base, "f.txt/below", s), ENOTDIR);
    }
    file_status s;
    // This form takes a full path instead of a base, and its last argument asks for the link to be
    // followed, so the same link is now a folder.
    ASSERT_EQ(fs.status(path("link"), s, true), 0);
    EXPECT_EQ(s.kind, entry_kind::folder);

    set_read_only("f.txt");
    ASSERT_EQ(fs.status(*base, "f.txt", s), 0);
    EXPECT_TRUE(s.read_only);
    EXPECT_EQ(fs.clear_read_only(*base, "f.txt"), 0);
    EXPECT_FALSE(read_only("f.txt"));
}

// A folder below the base that became a link must not let any call reach what the link points to.
TEST_F(files_test, no_call_goes_through_a_link_below_the_base_or_out_of_it) {
    // The base holds nothing but a link to a folder beside it. Content, mode, time and names of
    // that folder are recorded by the checks at the end, so a call that got through and still
    // returned an error would show as well.
    write("outside/f.txt", "keep");
    set_read_only("outside/f.txt");
    folder("outside/d");
    folder("base");
    std::filesystem::create_directory_symlink(path("outside"), path("base/link"));
    std::unique_ptr<base_folder> inner;
    ASSERT_EQ(fs.open_base(path("base"), inner), 0);
    // Each entry wraps one call so that all can run in one loop over both layers. All are expected
    // to fail without effect, so their order does not matter.
    const std::map<std::string, std::function<int(files&)>> calls = {
        {"status",
         [&](files& f) {
             file_status s;
             return f.status(*inner, "link/f.txt", s);
         }},
        {"clear_read_only", [&](files& f) { return f.clear_read_only(*inner, "link/f.txt"); }},
        {"set_time",
         [&](files& f) {
             return f.set_time(*inner, "link/f.txt", {1000, 0});
         }},
        {"rename", [&](files& f) { return f.rename(*inner, "link/f.txt", "moved.txt"); }},
        {"remove_file", [&](files& f) { return f.remove_file(*inner, "link/f.txt"); }},
        {"remove_folder", [&](files& f) { return f.remove_folder(*inner, "link/d"); }},
        {"create_folder", [&](files& f) { return f.create_folder(*inner, "link/new"); }},
        {"open_folder",
         [&](files& f) {
             std::unique_ptr<folder_listing> out;
             return f.open_folder(*inner, "link", out);
         }},
        {"open_input",
         [&](files& f) {
             std::unique_ptr<input_file> out;
             return f.open_input(*inner, "link/f.txt", out);
         }},
        {"create_output",
         [&](files& f) {
             std::unique_ptr<output_file> out;
             return f.create_output(*inner, "link", out);
         }},
        {"climbing out",
         [&](files& f) {
             // The path names a real file beside the base, so the refusal comes from leaving the
             // base and not from a missing file. The absolute path below is refused in the same
             // way.
             std::unique_ptr<input_file> out;
             return f.open_input(*inner, "../outside/f.txt", out);
         }},
        {"an absolute path",
         [&](files& f) {
             std::unique_ptr<input_file> out;
             return f.open_input(*inner, path("outside/f.txt"), out);
         }},
    };
    for (files* layer : layers) {
        for (const auto& [name, call] : calls)
            EXPECT_NE(call(*layer), 0) << name;
    }
    EXPECT_EQ(read("outside/f.txt"), "keep");
    EXPECT_TRUE(read_only("outside/f.txt"));
    EXPECT_EQ(names("outside"), (std::vector<std::string>{"d", "f.txt"}));
    // A rename that got through would have left moved.txt here.
    EXPECT_EQ(names("base"), std::vector<std::string>{"link"});
    struct stat info;
    ASSERT_EQ(::stat(path("outside/f.txt").c_str(), &info), 0);
    // 1000 is the time that the set_time call above tried to give the file.
    EXPECT_NE(info.st_mtim.tv_sec, 1000);
}

// The link in the base's own path is followed, unlike links below it. After the rename the path
// leads to a new folder with "second", while the opened base still holds the first folder, so
// reading gives "first".
TEST_F(files_test, a_base_is_opened_through_a_link_and_its_folder_is_kept_whatever_takes_its_path) {
    write("real/f.txt", "first");
    std::filesystem::create_directory_symlink(path("real"), path("named"));
    std::unique_ptr<base_folder> linked;
    ASSERT_EQ(fs.open_base(path("named"), linked), 0);
    EXPECT_EQ(linked->path(), path("named"));
    std::filesystem::rename(path("real"), path("moved"));
    write("real/f.txt", "second");
    std::unique_ptr<input_file> input;
    ASSERT_EQ(fs.open_input(*linked, "f.txt", input), 0);
    char buffer[16];
    std::size_t got = 0;
    ASSERT_EQ(input->read(buffer, sizeof buffer, got), 0);
    EXPECT_EQ(std::string(buffer, got), "first");
}

// The call succeeds and changes nothing: a link has no read-only state of its own to clear, and
// the target must keep its mode.
TEST_F(files_test, clearing_read_only_through_a_link_leaves_the_target_alone) {
    write("f.txt", "abc");
    set_read_only("f.txt");
    std::filesystem::create_symlink(path("f.txt"), path("link"));
    EXPECT_EQ(fs.clear_read_only(*base, "link"), 0);
    EXPECT_TRUE(read_only("f.txt"));
}

// Unix decides on a deletion by the rights of the folder, not of the file, so the layer has to
// look at the file's mode itself. Clearing read-only first is the way to delete such a file. A
// folder is refused with EISDIR.
TEST_F(files_test, a_read_only_file_is_not_deleted_even_by_root) {
    write("f.txt", "abc");
    set_read_only("f.txt");
    EXPECT_EQ(fs.remove_file(*base, "f.txt"), EACCES);
    EXPECT_EQ(read("f.txt"), "abc");
    folder("d");
    EXPECT_EQ(fs.remove_file(*base, "d"), EISDIR);
    fs.clear_read_only(*base, "f.txt");
    EXPECT_EQ(fs.remove_file(*base, "f.txt"), 0);
    EXPECT_FALSE(present("f.txt"));
}

// A plain rename would put "a" over "b", and "d" over the empty folder "e". Here both give EEXIST
// and leave the two sides as they were; a free name in another folder works.
TEST_F(files_test, rename_never_replaces) {
    write("a", "old");
    write("b", "other");
    folder("d");
    folder("e");
    EXPECT_EQ(fs.rename(*base, "a", "b"), EEXIST);
    EXPECT_EQ(fs.rename(*base, "d", "e"), EEXIST);
    EXPECT_EQ(read("a"), "old");
    EXPECT_EQ(read("b"), "other");
    EXPECT_EQ(fs.rename(*base, "a", "d/c"), 0);
    EXPECT_EQ(read("d/c"), "old");
    EXPECT_FALSE(present("a"));
}

TEST_F(files_test, listing_gives_names_and_kinds_and_never_follows_a_link) {
    write("d/f.txt", "x");
    folder("d/sub");
    std::filesystem::create_symlink(path("d/sub"), path("d/link"));
    const std::map<std::string, entry_kind> expected = {
        {"f.txt", entry_kind::file}, {"sub", entry_kind::folder}, {"link", entry_kind::other}};
    for (files* layer : layers) {
        EXPECT_EQ(listed(*layer, "d"), expected);
        std::unique_ptr<folder_listing> listing;
        // A link to a folder is refused as a link, not opened as the folder it leads to.
        EXPECT_EQ(layer->open_folder(*base, "d/link", listing), ELOOP);
        EXPECT_EQ(layer->open_folder(*base, "missing", listing), ENOENT);
        EXPECT_EQ(layer->open_folder(*base, "d/f.txt", listing), ENOTDIR);
    }
}

// A plain open of a FIFO for reading waits until someone writes, and nobody does here, so a layer
// that did so would hang the test. It is refused with EINVAL, and a folder with EISDIR.
TEST_F(files_test, only_a_regular_file_is_opened_for_reading_and_a_fifo_never_blocks) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
    folder("d");
    write("f.txt", "data");
    for (files* layer : layers) {
        std::unique_ptr<input_file> input;
        EXPECT_EQ(layer->open_input(*base, "fifo", input), EINVAL);
        EXPECT_EQ(layer->open_input(*base, "d", input), EISDIR);
        ASSERT_EQ(layer->open_input(*base, "f.txt", input), 0);
        char buffer[8];
        std::size_t got = 0;
        ASSERT_EQ(input->read(buffer, sizeof buffer, got), 0);
        EXPECT_EQ(std::string(buffer, got), "data");
    }
}

TEST_F(files_test, an_output_file_gets_its_name_only_when_published) {
    for (files* layer : {&system_files(), &system_files_with_named_temporaries()}) {
        // The second layer must start with an empty folder, since the first one left its published
        // file there.
        std::filesystem::remove_all(path("t"));
        folder("t");
        {
            // Dropped without being published, the file must leave no entry. names() also lists
            // hidden ones, so a temporary left behind would be seen.
            std::unique_ptr<output_file> out;
            ASSERT_EQ(layer->create_output(*base, "t", out), 0);
            ASSERT_EQ(out->write("partial", 7), 0);
        }
        EXPECT_TRUE(names("t").empty());

        std::unique_ptr<output_file> out;
        ASSERT_EQ(layer->create_output(*base, "t", out), 0);
        ASSERT_EQ(out->write("complete", 8), 0);
        // Set after the last write, because writing would move the time again. The checks below
        // show that publishing keeps it, to the nanosecond.
        ASSERT_EQ(out->set_time({1000000000, 123456789}), 0);
        ASSERT_EQ(out->publish("name"), 0);
        out.reset();
        EXPECT_EQ(names("t"), std::vector<std::string>{"name"});
        EXPECT_EQ(read("t/name"), "complete");
        struct stat info;
        ASSERT_EQ(::stat(path("t/name").c_str(), &info), 0);
        EXPECT_EQ(info.st_mtim.tv_sec, 1000000000);
        EXPECT_EQ(info.st_mtim.tv_nsec, 123456789);
        EXPECT_TRUE(info.st_mode & S_IWUSR);

        ASSERT_EQ(layer->create_output(*base, "t", out), 0);
        ASSERT_EQ(out->write("new", 3), 0);
        // A taken name is refused and the old file stays. The same output can be tried again after
        // a failure; the next name is refused because it leads out of the folder.
        EXPECT_EQ(out->publish("name"), EEXIST);
        EXPECT_EQ(out->publish("../name"), EINVAL);
        out.reset();
        EXPECT_EQ(read("t/name"), "complete");
        EXPECT_EQ(names("t"), std::vector<std::string>{"name"});
        EXPECT_EQ(layer->create_output(*base, "missing", out), ENOENT);
    }
}

// The old file is read-only and is replaced all the same. It can be read unchanged until replace()
// is called, and the new file does not take over its read-only mode.
TEST_F(files_test, a_replacement_takes_the_place_of_the_old_file_in_one_step) {
    for (files* layer : {&system_files(), &system_files_with_named_temporaries()}) {
        std::filesystem::remove_all(path("t"));
        write("t/name", "old");
        set_read_only("t/name");
        std::unique_ptr<output_file> out;
        ASSERT_EQ(layer->create_output(*base, "t", out), 0);
        ASSERT_EQ(out->write("new", 3), 0);
        EXPECT_EQ(read("t/name"), "old");
        ASSERT_EQ(out->replace("name"), 0);
        out.reset();
        EXPECT_EQ(names("t"), std::vector<std::string>{"name"});
        EXPECT_EQ(read("t/name"), "new");
        EXPECT_FALSE(read_only("t/name"));

        folder("t/sub");
        ASSERT_EQ(layer->create_output(*base, "t", out), 0);
        // A folder is not replaced by a file. The unused output leaves no entry behind once it is
        // dropped.
        EXPECT_EQ(out->replace("sub"), EISDIR);
        out.reset();
        EXPECT_EQ(names("t"), (std::vector<std::string>{"name", "sub"}));
    }
}

// Where write errors are only reported when the file is closed (network file systems), a file
// that got its name while still open could carry a part of its data under that name.
TEST_F(files_test, a_hidden_temporary_is_closed_before_it_gets_its_name) {
    // Looks for the file among the targets of this process's open descriptors. An entry that can
    // no longer be read gives an empty path, which does not match, so the error can be ignored.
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
    ASSERT_EQ(system_files_with_named_temporaries().create_output(*base, "t", out), 0);
    ASSERT_EQ(out->write("data", 4), 0);
    ASSERT_EQ(out->publish("name"), 0);
    // The output object still exists at this point, so it must have been publish() that closed the
    // file.
    EXPECT_FALSE(open_on(path("t/name")));
    out.reset();
    EXPECT_EQ(read("t/name"), "data");
}

TEST_F(files_test, messages_are_the_systems_own_and_empty_for_unknown_codes) {
    EXPECT_EQ(fs.message(ENOENT), "No such file or directory");
    EXPECT_EQ(fs.message(EACCES), "Permission denied");
    // The C library has a text even for numbers it does not know, so an empty result means that
    // the layer leaves that text out.
    EXPECT_EQ(fs.message(99999), "");
}

}  // namespace
}  // namespace bv::platform
