/*
 * Runs the record stores against real files in a home folder made for the test, and checks the
 * names, bytes and error reports that come out. Records go out through save and come back through
 * load, load_all or load_file; damaged input is written straight into the store's folder, past the
 * store. Failures show in two places, the answer or exception of the call and the text that the
 * fixture gathers in errors_, so tests that make several calls clear that text between them. The
 * fragile record below provokes failures in the middle of a record.
 */
#include "sync/data_store.hpp"

#include <gtest/gtest.h>

#include <boost/archive/text_iarchive.hpp>
#include <boost/serialization/set.hpp>

#include <cerrno>
#include <cstring>
#include <set>
#include <stdexcept>

#include "core/exception.hpp"
#include "sync/credential.hpp"
#include "sync/preferences.hpp"
#include "sync/project.hpp"
#include "sync/template.hpp"
#include "tests/sync/data_store_fixture.hpp"

namespace bv::core::application {
namespace {

namespace fs = boost::filesystem;
using bv::testing::read_file;
using bv::testing::tokens;
using bv::testing::write_file;
namespace project = bv::sync::project;

// A record whose serialisation fails on demand, for the failures that are not archive errors.
struct fragile {
    // Comes first in the archive and picks the failure: "boom" throws an ordinary exception, "cut"
    // an archive error, and other names pass.
    std::string name;
    int value = 0;
    template <class Archive>
    void serialize(Archive& ar, unsigned int) {
        // The same line writes and reads. On saving, the caller's name decides what follows; on
        // loading, the name found in the file does.
        ar& name;
        if (name == "boom")
            throw std::runtime_error("boom");
        if (name == "cut")
            throw boost::archive::archive_exception(boost::archive::archive_exception::output_stream_error);
        // Not reached after a failure, so a load that fails leaves the caller's value as it was.
        ar& value;
    }
};

class data_store_test : public bv::testing::home_test {
  protected:
    // Spelled out here and not asked of the store, so that a store using the wrong folder is
    // noticed.
    fs::path projects() const { return data_folder() / "default" / "projects"; }

    project::object named(const std::string& name) {
        project::object p;
        p.name = name;
        p.left_folders = {"/l"};
        return p;
    }

    // Sorted, because a directory listing has no fixed order. Folders are listed as well as files,
    // and so would be a temporary file that a save left behind.
    std::vector<std::string> files_in(const fs::path& folder) {
        std::vector<std::string> names;
        for (fs::directory_iterator entry(folder), end; entry != end; ++entry) {
            names.push_back(entry->path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(data_store_test, builds_its_folder_levels_on_use_and_names_items_after_the_record) {
    const project_store store("default");
    // Making the store object creates nothing; the call of folder() on the next line does. This
    // check therefore has to come first.
    EXPECT_FALSE(fs::exists(data_folder()));
    EXPECT_EQ(store.folder(), home_.string() + "/.brevan.zarn.2.0/default/projects");
    EXPECT_TRUE(fs::is_directory(projects()));
    EXPECT_EQ(store.path("Photos"), projects().string() + "/Photos.zarn.proj");
    EXPECT_EQ(preferences_store("work").path("globals"),
              (data_folder() / "work" / "preferences" / "globals.zarn.pref").string());
    EXPECT_EQ(template_store("default").path("T"),
              (data_folder() / "default/templates/T.zarn.template").string());
    EXPECT_EQ(history_store("default").path("h"), (projects() / "h.zarn.history").string());
    // This store takes no settings name; its file lies under "default" in a folder of its own.
    EXPECT_EQ(info_store().path("zarn"), (data_folder() / "default/global/zarn.nfo").string());
}

TEST_F(data_store_test, saves_and_loads_a_record_by_name) {
    const project_store store("default");
    project::object saved = named("My photos + more");
    // Line feeds and double spaces survive because a string is stored with its byte length and not
    // ended by a separator.
    saved.comment = "two\nlines and  spaces";
    store.save(saved.name, saved);
    EXPECT_TRUE(fs::is_regular_file(projects() / "My photos + more.zarn.proj"));
    project::object loaded;
    // Reads by full path, without the store, so path() and the file that save wrote have to agree.
    project::load_file(store.path(saved.name), loaded);
    EXPECT_EQ(loaded, saved);

    // A later save replaces the file and leaves nothing else beside it.
    saved.comment = "second";
    store.save(saved.name, saved);
    std::vector<project::object> all;
    store.load_all(all);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].comment, "second");
    EXPECT_EQ(files_in(projects()), std::vector<std::string>{"My photos + more.zarn.proj"});
    EXPECT_EQ(errors_, "");
}

TEST_F(data_store_test, stored_files_are_the_archive_bytes_and_agree_with_the_stock_archive) {
    bv::sync::template_::object t;
    t.name = "T";
    template_store("default").save("T", t);
    // Strings are a length, a space and the bytes: "serialization::archive" has 22 bytes, "1 T" is
    // the name. An empty string is "0", its space and no bytes; with the separator after it that
    // makes the two spaces after "T 0".
    EXPECT_EQ(read_file(template_store("default").path("T")),
              "22 serialization::archive 4 0 0 1 T 0  0 0 0 0 0 0 0 0 0 0 0 0\n");

    project::object saved = named("Stock");
    saved.right_folders = {"/r one", "/r two"};
    saved.last_sync = 1766300000;
    project_store("default").save("Stock", saved);
    std::ifstream in(project_store("default").path("Stock"), std::ios::binary);
    // Boost's own reader takes the file, which shows that the store's writer keeps to the
    // library's format.
    boost::archive::text_iarchive stock(in);
    project::object back;
    stock >> back;
    // The store notes the file's last-sync time in the saved record, which a bare archive does not.
    back.file_last_sync = back.last_sync;
    EXPECT_EQ(back, saved);
}

TEST_F(data_store_test, a_missing_file_loads_nothing_and_reports_nothing) {
    bv::sync::preferences::object prefs;
    // A value that the test can recognise: it has to be still there after the load, because a
    // missing file must not reset the caller's record.
    prefs.smtp_port = 2525;
    preferences_store("default").load("globals", prefs);
    EXPECT_EQ(prefs.smtp_port, 2525);
    EXPECT_EQ(errors_, "");
}

TEST_F(data_store_test, load_all_takes_record_files_only_in_listing_order) {
    const project_store store("default");
    std::vector<project::object> all;
    // Loading from a folder that does not exist yet gives an empty list and creates the folder.
    store.load_all(all);
    EXPECT_TRUE(all.empty());
    EXPECT_TRUE(fs::is_directory(projects()));

    store.save("a", named("a"));
    // The file becomes b.zarn.proj.zarn.proj: the extension is added even to a name that already
    // ends in it. The name inside the record remains "b".
    store.save("b.zarn.proj", named("b"));  // loaded whatever comes before the extension
    write_file(projects() / "Notes.txt", "not a project");
    // The extension has to end the file name; containing it is not enough.
    write_file(projects() / "a.zarn.projx", "not a project either");
    // A folder with a record's name is neither read as a record nor searched for records inside.
    fs::create_directory(projects() / "x.zarn.proj");
    write_file(projects() / "x.zarn.proj" / "inner.zarn.proj", "");
    // History files share the projects folder and are told apart by their extension alone.
    history_store("default").save("a.0000001234.0000005678", std::set<std::string>{"n"});

    store.load_all(all);
    std::vector<std::string> listed;
    // The expected order comes from the directory itself, since it differs between file systems.
    // Nothing is written between load_all and this loop, so both see the same listing.
    for (fs::directory_iterator entry(projects()), end; entry != end; ++entry) {
        const std::string file = entry->path().filename().string();
        if (file == "a.zarn.proj")
            listed.push_back("a");
        if (file == "b.zarn.proj.zarn.proj")
            listed.push_back("b");
    }
    std::vector<std::string> names;
    for (const auto& p : all)
        names.push_back(p.name);
    EXPECT_EQ(names, listed);
    EXPECT_EQ(errors_, "");
}

TEST_F(data_store_test, damaged_files_report_the_archive_error_and_keep_what_was_read) {
    const project_store store("default");
    fs::create_directories(projects());
    // Takes the bytes of a real record as the store writes them. The file is removed afterwards,
    // so that load_all finds the damaged file alone.
    const std::string whole = [&] {
        store.save("whole", named("whole"));
        return read_file(store.path("whole"));
    }();
    fs::remove(store.path("whole"));
    struct case_t {
        std::string bytes;
        std::string error;
        std::string name;  // of the partly read record
    };
    // The three cases stop at different depths. The first fails at the signature and the second at
    // the archive version, so the name "five" is not reached and stays empty. The third loses its
    // last 9 bytes, long after the name was read.
    const std::vector<case_t> cases{
        {"not an archive at all", "invalid signature\n", ""},
        {tokens().header(5)(0)(0).text("five").str(), "unsupported version\n", ""},
        {whole.substr(0, whole.size() - 9), "stream error\n", "whole"},
    };
    for (const auto& c : cases) {
        write_file(projects() / "damaged.zarn.proj", c.bytes);
        errors_.clear();
        project::object one;
        // None of the cases gets as far as this value, so it has to keep what the caller set.
        one.realtime_rename = true;  // the file's last value
        project::load_file(store.path("damaged"), one);
        EXPECT_EQ(errors_, c.error);
        EXPECT_EQ(one.name, c.name);
        EXPECT_TRUE(one.realtime_rename);

        errors_.clear();
        std::vector<project::object> all;
        store.load_all(all);
        EXPECT_EQ(errors_, c.error);
        // An archive error does not drop the record here, unlike the failures in the next test.
        ASSERT_EQ(all.size(), 1u);  // the partly read record is kept
        EXPECT_EQ(all[0].name, c.name);
    }
}

TEST_F(data_store_test, other_reader_failures_name_the_file_and_skip_the_record) {
    const data_store store("default", "preferences", ".zarn.pref");
    store.save("globals", fragile{"good", 1});
    store.save("second", fragile{"good", 2});
    // A valid header and the two zeros that come before the first member, then the name that makes
    // the reader throw. The 3 after it is not read.
    write_file(store.path("globals"), tokens().header()(0)(0).text("boom")(3).str());

    fragile record{"caller", 7};
    store.load("globals", record);
    // load names the file without its folder, while load_all further down gives the full path.
    EXPECT_EQ(errors_, "error reading project file: globals.zarn.pref\n");
    EXPECT_EQ(record.value, 7);

    errors_.clear();
    std::vector<fragile> all;
    store.load_all(all);
    // The failing file is left out and reading goes on with the other one.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].value, 2);
    EXPECT_EQ(errors_, "error reading project file: " + store.path("globals") + "\n");
    // The reader itself passes the failure on.
    EXPECT_THROW(read_record(store.path("globals"), record), data_bad_object);
}

TEST_F(data_store_test, a_failed_save_leaves_the_earlier_file_in_place) {
    const data_store store("default", "templates", ".zarn.template");
    store.save("r", fragile{"first", 1});
    const std::string before = read_file(store.path("r"));

    // The name is already serialised when this save fails. Written straight into the target, it
    // would have destroyed the first record.
    store.save("r", fragile{"cut", 2});
    EXPECT_EQ(errors_, "stream error\n");
    // An archive error is reported and the call returns; another exception reaches the caller as
    // data_bad_object. The old file has to survive both.
    EXPECT_THROW(store.save("r", fragile{"boom", 3}), data_bad_object);

    EXPECT_EQ(read_file(store.path("r")), before);
    // No half-written file stays beside the record.
    EXPECT_EQ(files_in(data_folder() / "default" / "templates"), std::vector<std::string>{"r.zarn.template"});
}

TEST_F(data_store_test, a_file_that_cannot_be_created_is_left_alone_silently) {
    const project_store store("default");
    // A folder that is not empty holds the record's name, so no file can take its place.
    fs::create_directories(projects() / "taken.zarn.proj" / "inside");
    store.save("taken", named("taken"));
    EXPECT_TRUE(fs::is_directory(projects() / "taken.zarn.proj" / "inside"));
    EXPECT_EQ(files_in(projects()), std::vector<std::string>{"taken.zarn.proj"});

    // A category level that is a file: the folder takes no new files.
    fs::create_directories(data_folder() / "other");
    write_file(data_folder() / "other" / "projects", "a file");
    // Here the folder level itself cannot be made, because a file has its name. The save neither
    // throws nor writes to the error channel; the caller learns of it from the returned outcome,
    // as the next test shows.
    project_store("other").save("p", named("p"));
    EXPECT_EQ(read_file(data_folder() / "other" / "projects"), "a file");
    EXPECT_EQ(errors_, "");
}

TEST_F(data_store_test, loads_and_saves_answer_whether_the_record_was_read_or_written_whole) {
    const project_store store("default");
    store.save("whole", named("whole"));
    const std::string bytes = read_file(store.path("whole"));
    // Half of the bytes: the archive starts well and breaks off inside the record.
    write_file(projects() / "cut.zarn.proj", bytes.substr(0, bytes.size() / 2));

    struct case_t {
        const char* name;
        bool found;
        std::string error;
    };
    // A missing file has found false but no error, so found and error have to be looked at
    // together to tell it from a good load.
    for (const case_t& c :
         {case_t{"absent", false, ""}, case_t{"whole", true, ""}, case_t{"cut", true, "stream error"}}) {
        project::object record;
        // Starts as the opposite of what is expected: false for "absent" and "whole", true for
        // "cut". A loader that left the flag alone would fail the check. A missing file counts as
        // read whole.
        record.read_whole = !c.error.empty();  // the loader sets it either way
        const file_outcome read = store.load(c.name, record);
        EXPECT_EQ(read.found, c.found) << c.name;
        EXPECT_EQ(read.error, c.error) << c.name;
        EXPECT_EQ(record.read_whole, c.error.empty()) << c.name;
        record.read_whole = !c.error.empty();
        EXPECT_EQ(project::load_file(store.path(c.name), record).error, c.error) << c.name;
        EXPECT_EQ(record.read_whole, c.error.empty()) << c.name;
    }
    const data_store fragile_store("default", "preferences", ".zarn.pref");
    fragile_store.save("boom", fragile{"good", 1});
    write_file(fragile_store.path("boom"), tokens().header()(0)(0).text("boom")(3).str());
    fragile record;
    // load turns the failure into text where save throws it.
    EXPECT_EQ(fragile_store.load("boom", record).error, "bad object");

    // load_all keeps a record cut short, and it says so, with the failure's text.
    std::vector<project::object> all;
    store.load_all(all);
    // A multiset, because the two records may be listed in either order.
    std::multiset<bool> read_whole;
    for (const auto& p : all) {
        read_whole.insert(p.read_whole);
        EXPECT_EQ(p.read_error, p.read_whole ? "" : "stream error") << p.name;
    }
    EXPECT_EQ(read_whole, (std::multiset<bool>{true, false}));  // "whole" and the cut one

    // Saves: written, cut by an archive error, not created.
    EXPECT_TRUE(fragile_store.save("r", fragile{"good", 1}).whole());
    EXPECT_EQ(fragile_store.save("r", fragile{"cut", 2}).error, "stream error");
    fs::create_directories(projects() / "taken.zarn.proj" / "inside");
    // Nothing reaches the error channel in this case, so whole() is what tells the caller.
    EXPECT_FALSE(store.save("taken", named("taken")).whole());

    // save_checked answers whether the file now holds the record.
    EXPECT_TRUE(fragile_store.save_checked("r", fragile{"good", 3}));
    EXPECT_FALSE(fragile_store.save_checked("r", fragile{"cut", 4}));
    EXPECT_FALSE(store.save_checked("taken", named("taken")));
    EXPECT_TRUE(fs::is_directory(projects() / "taken.zarn.proj" / "inside"));
    // False covers archive errors and files that cannot be created. Other failures of the record
    // still throw, so a caller has to expect both.
    EXPECT_THROW(fragile_store.save_checked("r", fragile{"boom", 5}), data_bad_object);
}

TEST_F(data_store_test, discard_removes_a_file_for_good_and_answers_why_it_could_not) {
    const project_store store("default");
    store.save("p", named("p"));
    // An empty answer means that the file is gone.
    EXPECT_EQ(store.discard("p"), "");
    EXPECT_FALSE(fs::exists(store.path("p")));
    EXPECT_EQ(store.discard("p"), "");  // a missing file is gone already
    fs::create_directories(projects() / "held.zarn.proj" / "inside");
    // The system's reason comes back as text, and nothing is thrown, unlike remove and erase on
    // such a folder.
    EXPECT_EQ(store.discard("held"), std::strerror(EISDIR));
    EXPECT_TRUE(fs::exists(projects() / "held.zarn.proj" / "inside"));
}

TEST_F(data_store_test, names_that_would_leave_the_folder_are_refused) {
    const project_store store("default");
    // The last name needs its length, 3 + 1 + 4 = 8; without it the string would end at the zero
    // byte and be the harmless "nul".
    for (const std::string& name :
         std::vector<std::string>{"../escape", "a/b", ".", "..", std::string("nul\0byte", 8)}) {
        EXPECT_THROW(store.save(name, named(name)), data_bad_object) << name;
        EXPECT_THROW(store.remove(name), data_bad_object) << name;
        errors_.clear();
        project::object record;
        // Saving and removing throw for such a name, while loading reports it like an unreadable
        // file.
        store.load(name, record);
        EXPECT_EQ(errors_, "error reading project file: " + name + ".zarn.proj\n");
    }
    // An iterator equal to the end iterator means an empty home folder: the names are refused
    // before even the store's own folder levels are made.
    EXPECT_EQ(fs::recursive_directory_iterator(home_), fs::recursive_directory_iterator());
}

TEST_F(data_store_test, remove_ignores_a_missing_file_and_erase_turns_errors_into_bad_io) {
    const project_store store("default");
    store.save("p", named("p"));
    store.remove("p");
    EXPECT_FALSE(fs::exists(projects() / "p.zarn.proj"));
    EXPECT_NO_THROW(store.remove("p"));
    EXPECT_NO_THROW(store.erase("p"));

    fs::create_directories(projects() / "full.zarn.proj" / "inside");
    // The same failure has two forms: remove lets the file system's exception through, erase turns
    // it into data_bad_io. The failed remove leaves the folder in place for the second check.
    EXPECT_THROW(store.remove("full"), fs::filesystem_error);
    EXPECT_THROW(store.erase("full"), data_bad_io);
}

// Values of the earlier form have to be readable after a load, and the next save has to write them
// in the protected form without any step by the caller.
TEST_F(data_store_test, credentials_of_the_earlier_form_are_stored_back_protected) {
    const preferences_store store("default");
    // clang-format off
    write_file(store.path("globals"), tokens()
        .header()(0)(0)(0)(0).text("")(0)(0)(0)(0)(0)(0)(0)(0)(0)(0)(0).text("")(0)(0)(0)(0).text("")(25)
        .text("").text("").text("").text("")(0)(1)(1)
        .text("dXNlcg==").text("cGFzcw==")  // "user" and "pass" in the earlier plain Base64 form
        (0)(0)(0)(0)(0)
        .str());
    // clang-format on
    bv::sync::preferences::object prefs;
    store.load("globals", prefs);
    // Fatal, because the credentials below mean nothing if the hand-written tokens were not read
    // through.
    ASSERT_EQ(errors_, "");
    EXPECT_EQ(bv::sync::unprotect_credential(prefs.smtp_user), "user");
    EXPECT_EQ(bv::sync::unprotect_credential(prefs.smtp_password), "pass");

    store.save("globals", prefs);
    const std::string file = read_file(store.path("globals"));
    // The whole file is searched, so the old text may not remain anywhere in it.
    EXPECT_EQ(file.find("dXNlcg=="), std::string::npos);
    EXPECT_EQ(file.find("cGFzcw=="), std::string::npos);
    bv::sync::preferences::object again;
    store.load("globals", again);
    // Found at position 0, so the stored value begins with the marker of the protected form. The
    // last two checks show that the change of form kept the values.
    EXPECT_EQ(again.smtp_user.rfind("!zk1:", 0), 0u);
    EXPECT_EQ(again.smtp_password.rfind("!zk1:", 0), 0u);
    EXPECT_EQ(bv::sync::unprotect_credential(again.smtp_user), "user");
    EXPECT_EQ(bv::sync::unprotect_credential(again.smtp_password), "pass");
}

}  // namespace
}  // namespace bv::core::application
