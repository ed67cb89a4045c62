// Launchers and the start-at-log-in entries in the temporary XDG folders: where they go, how they are
// replaced and removed, and their Exec= read back by the Desktop Entry rules.
#include "core/shortcut.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <boost/filesystem/exception.hpp>

#include <cstdlib>
#include <filesystem>

#include "core/system.hpp"
#include "core/xdg.hpp"
#include "tests/support/entry_readers.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_folder.hpp"

namespace bv::core {
namespace {

namespace fs = std::filesystem;
using bv::testing::read_file;
using bv::testing::write_file;

using bv::testing::scoped_env;

TEST(xdg, config_folders_take_only_absolute_values) {
    const std::string home = home_path();
    struct row {
        std::optional<std::string> config_home, config_dirs;
        std::string expected_home, expected_system;
    };
    // A relative value counts as not given, and so does an empty one. In the list of system
    // folders the first absolute entry wins: "relative:/d/sys" gives "/d/sys", while ":" holds
    // only empty entries and falls back to "/etc/xdg".
    const row table[] = {
        {"/c/home", "/c/sys:/d/sys", "/c/home", "/c/sys"},
        {"relative", "relative:/d/sys", home + "/.config", "/d/sys"},
        {std::nullopt, std::nullopt, home + "/.config", "/etc/xdg"},
        {"", ":", home + "/.config", "/etc/xdg"},
    };
    for (const row& r : table) {
        // Both variables are restored at the end of each round, so no row sees the values of the
        // one before.
        const scoped_env a("XDG_CONFIG_HOME", r.config_home), b("XDG_CONFIG_DIRS", r.config_dirs);
        EXPECT_EQ(xdg::config_home(), r.expected_home);
        EXPECT_EQ(xdg::first_system_config(), r.expected_system);
    }
}

// Takes the sources in order of precedence: a folder passed in, the environment variable,
// user-dirs.dirs, and last the Desktop folder in the home directory.
TEST(shortcut_path, an_empty_folder_follows_the_desktop_variable_then_user_dirs_then_home) {
    const bv::testing::temp_config_home config_home;
    EXPECT_EQ(shortcut_path("x", "/links"), "/links/x.desktop");
    const std::string home = home_path();
    const std::string dirs = xdg::config_home() + "/user-dirs.dirs";
    fs::create_directories(xdg::config_home());
    {
        // The variable and the file are both set here with different folders, so the result shows
        // which one wins.
        const scoped_env desktop("XDG_DESKTOP_DIR", "/given/desktop");
        write_file(dirs, "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
        EXPECT_EQ(shortcut_path("Zarn - Docs", ""), "/given/desktop/Zarn - Docs.desktop");
    }
    // Removes the variable for the rest of the test, so the same file now decides, with $HOME in
    // it replaced by the home folder.
    const scoped_env desktop("XDG_DESKTOP_DIR", std::nullopt);
    EXPECT_EQ(shortcut_path("Zarn - Docs", ""), home + "/Schreibtisch/Zarn - Docs.desktop");
    // The wanted key stands behind a comment and another key, and its value is absolute, so the
    // home folder must not be put before it.
    write_file(
        dirs,
        "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"/dl\"\nXDG_DESKTOP_DIR=\"/abs/Bureau\"\n");
    EXPECT_EQ(shortcut_path("d", ""), "/abs/Bureau/d.desktop");
    write_file(dirs, "XDG_DESKTOP_DIR=\"relative/Desk\"\n");
    EXPECT_EQ(shortcut_path("d", ""), home + "/Desktop/d.desktop");
    fs::remove(dirs);
    // Now the file is gone and the variable is relative: neither is usable, which leaves the
    // default.
    const scoped_env relative("XDG_DESKTOP_DIR", "relative");
    EXPECT_EQ(shortcut_path("d", ""), home + "/Desktop/d.desktop");
}

TEST(shortcut_path, a_name_that_would_leave_the_folder_touches_nothing) {
    const bv::testing::temp_folder folder;
    shortcut_description d;
    d.target = "/p/zarn";
    // The NUL name gives its length explicitly, or it would be just "a". Passed on to the system
    // as a C string, such a name would be cut at the NUL and mean a different file.
    for (const std::string& name :
         {std::string("a/b"), std::string("."), std::string(".."), std::string("a\0b", 3)}) {
        // An empty path is the sign of a refused name. The other three functions must honour it by
        // doing nothing, and removal must do so without an exception.
        EXPECT_EQ(shortcut_path(name, folder.path().string()), "");
        EXPECT_FALSE(create_shortcut(name, d, folder.path().string()));
        EXPECT_FALSE(shortcut_exists(name, folder.path().string()));
        EXPECT_NO_THROW(remove_shortcut(name, folder.path().string()));
    }
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

// Writes the same launcher twice with different comments, then compares the whole file, so remains
// of the first version would show.
TEST(launcher, is_replaced_when_written_again_and_has_mode_0755) {
    const bv::testing::temp_folder folder;
    shortcut_description d;
    d.title = "Zarn 2.0 Quicksync";
    d.target = "/opt/zarn dir/zarn";
    d.arguments = {"--profile=work", "--project=/h/p q.zarn.proj"};
    d.description = "first";
    d.icon_file = "/opt/zarn dir/zarn.svg";
    d.icon_index = 1;
    d.working_directory = "/opt/zarn dir";
    ASSERT_TRUE(create_shortcut("Zarn - Docs", d, folder.path().string()));
    const fs::path file = folder.path() / "Zarn - Docs.desktop";
    d.description = "second";
    ASSERT_TRUE(create_shortcut("Zarn - Docs", d, folder.path().string()));
    // Name comes from the name passed in and not from the title, and icon_index leaves no trace.
    // Program and arguments are quoted one by one, which keeps the blank in "p q" inside its
    // argument.
    EXPECT_EQ(read_file(file),
              "[Desktop Entry]\nType=Application\nName=Zarn - Docs\nComment=second\n"
              "Exec=\"/opt/zarn dir/zarn\" \"--profile=work\" \"--project=/h/p q.zarn.proj\"\n"
              "Path=/opt/zarn dir\nIcon=/opt/zarn dir/zarn.svg\nTerminal=false\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask 07777 takes in the set-id and sticky bits as well, so these must be off. The bits
    // compared are exact, whatever mode a newly created file would get.
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_TRUE(shortcut_exists("Zarn - Docs", folder.path().string()));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
        << "no file beside it";
}

TEST(launcher, removing_a_missing_one_does_nothing_and_a_folder_in_its_place_throws) {
    const bv::testing::temp_folder folder;
    EXPECT_NO_THROW(remove_shortcut("gone", folder.path().string()));
    // A folder with content can't be removed by a plain remove, which forces the failure.
    // shortcut_exists still answers true, since it does not ask for a regular file.
    fs::create_directories(folder.path() / "busy.desktop/inside");
    EXPECT_TRUE(shortcut_exists("busy", folder.path().string()));
    try {
        remove_shortcut("busy", folder.path().string());
        ADD_FAILURE() << "no error";
    } catch (const boost::filesystem::filesystem_error& failure) {
        EXPECT_NE(std::string(failure.what()).find("boost::filesystem::remove"), std::string::npos)
            << failure.what();
        EXPECT_EQ(failure.path1().string(), (folder.path() / "busy.desktop").string());
    }
    EXPECT_TRUE(fs::exists(folder.path() / "busy.desktop/inside"));
}

TEST(autostart, for_the_user_and_for_all_users_then_removed_from_both) {
    const bv::testing::temp_config_home config_home;
    const bv::testing::temp_folder system_config;
    // The leading relative entry must be skipped. The temporary folder then comes first, so the
    // entry for all users goes there and not into the real /etc/xdg.
    const scoped_env config_dirs("XDG_CONFIG_DIRS",
                                 "relative:" + system_config.path().string() + ":/etc/xdg");
    const fs::path user = xdg::config_home() + "/autostart/Zarn 2.0.desktop";
    const fs::path all = xdg::first_system_config() + "/autostart/Zarn 2.0.desktop";
    // false writes the current user's entry, true the one for all users. Both have the same
    // content, with this test program as the command.
    set_autostart("Zarn 2.0", false);
    set_autostart("Zarn 2.0", true);
    for (const fs::path& file : {user, all}) {
        const std::string text = read_file(file);
        EXPECT_EQ(text, "[Desktop Entry]\nType=Application\nName=Zarn 2.0\nExec=\"" + module_path() +
                            "\"\nTerminal=false\n")
            << file;
    }
    remove_autostart("Zarn 2.0");
    EXPECT_FALSE(fs::exists(user));
    EXPECT_FALSE(fs::exists(all));
    // By now both files are gone, so a second removal must be silent.
    EXPECT_NO_THROW(remove_autostart("Zarn 2.0"));
}

// The parent test runs a copy of this program from a folder with blanks; the copy writes its entry.
TEST(autostart, child_writes_its_entry) {
    // In an ordinary run the variable is unset and the test is skipped, so only the copy started
    // by the next test writes an entry.
    if (!std::getenv("ZARN_AUTOSTART_CHILD"))
        GTEST_SKIP() << "run by program_path_with_blanks_is_one_argument";
    set_autostart("Zarn 2.0", false);
}

TEST(autostart, program_path_with_blanks_is_one_argument) {
    const bv::testing::temp_config_home config_home;
    const bv::testing::temp_folder folder;
    // Two blanks in a row, "$" and "%" each need care in an Exec value: blanks need quotes, "$" a
    // backslash inside them, and "%" is doubled because it starts a field code.
    const fs::path copy = folder.path() / "with  blanks $and 100%" / "zarn";
    fs::create_directories(copy.parent_path());
    fs::copy_file(module_path(), copy);
    fs::permissions(copy, fs::perms::owner_all);
    // The single quotes hand the path to the shell unchanged. The child inherits XDG_CONFIG_HOME
    // from this process, so its entry lands in the temporary folder read below.
    const std::string command = "ZARN_AUTOSTART_CHILD=1 '" + copy.string() +
                                "' --gtest_filter=autostart.child_writes_its_entry >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string text = read_file(xdg::config_home() + "/autostart/Zarn 2.0.desktop");
    const auto exec = bv::testing::value_of(text, "Exec");
    ASSERT_TRUE(exec) << text;
    // Read back by the Desktop Entry rules, the value must be exactly one argument equal to the
    // path of the copy.
    EXPECT_EQ(bv::testing::desktop_exec(*exec), std::vector<std::string>{copy.string()}) << *exec;
    remove_autostart("Zarn 2.0");
}

}  // namespace
}  // namespace bv::core
