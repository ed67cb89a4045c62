/*
 * Drives the snapshot life cycle of vss against a fake library that records its calls, and checks
 * how paths map to volumes on the real file system. Preparing loads the library, adds the volumes
 * and initializes; success makes the object active until release. Failures leave it inactive, so
 * the live paths stay in use. The messages sent to the verbose and debug channels are compared as
 * well.
 */
#include "sync/vss.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/log_channel.hpp"
#include "platform/fake_libvss.hpp"
#include "tests/platform/files_fixture.hpp"

namespace bv::sync {
namespace {

// Collects what a log channel emits while the recorder lives. The slot holds this, so a recorder
// must stay where it was built.
struct recorder {
    explicit recorder(core::log_channel& channel)
        : connection(channel.connect([this](const std::string& piece) { text += piece; })) {}
    std::string text;
    // Declared after text so it is destroyed first: the slot is disconnected before the string it
    // writes to is gone.
    boost::signals2::scoped_connection connection;
};

class vss_test : public ::testing::Test {
  protected:
    // Comes before state, which keeps using it: tests change its fields after construction and the
    // next prepare sees them. The order also lets it outlive state.
    platform::libvss::fake_library library;
    vss state{library};
    recorder verbose{core::verbose};
    recorder debug{core::debug};
};

TEST_F(vss_test, prepare_takes_a_snapshot_of_the_volumes_once) {
    state.prepare({"/", "/data/"});
    EXPECT_TRUE(state.active());
    EXPECT_EQ(library.calls, (std::vector<std::string>{"load_dll tuvik_vss.log", "add_volume /",
                                                       "add_volume /data/", "initialize"}));
    EXPECT_EQ(verbose.text, "Preparing Volume Shadow Copy Snapshot...\n");

    // While a snapshot is active another prepare does nothing: the calls stay at four and /other/
    // is not added.
    state.prepare({"/other/"});
    EXPECT_EQ(library.calls.size(), 4u);
    EXPECT_EQ(verbose.text, "Preparing Volume Shadow Copy Snapshot...\n");

    state.release();
    EXPECT_FALSE(state.active());
    EXPECT_EQ(library.calls.back(), "shutdown");
    EXPECT_EQ(verbose.text, "Preparing Volume Shadow Copy Snapshot...\nReleasing Snapshot...\n");
}

TEST_F(vss_test, a_failed_initialisation_names_its_reason_and_leaves_the_live_files) {
    const struct {
        int code;
        const char* name;
    } cases[] = {{1, "bad_state"},
                 {2, "provider"},
                 {3, "insufficient_storage"},
                 {4, "not_implemented"},
                 {5, "out_of_memory"},
                 {0, ""},
                 {9, ""}};
    // The same object is prepared again for each code, which works because a failed attempt leaves
    // it inactive. Codes 0 and 9 have no name, so their message ends after the colon and blank.
    library.initializes = false;
    for (const auto& c : cases) {
        library.error = c.code;
        verbose.text.clear();
        state.prepare({"/"});
        EXPECT_FALSE(state.active());
        EXPECT_EQ(verbose.text,
                  std::string("Preparing Volume Shadow Copy Snapshot...\nlibvss failed to initialize: ") +
                      c.name + "\n");
    }
}

TEST_F(vss_test, a_library_that_does_not_load_or_throws_leaves_the_live_files) {
    library.loads = false;
    state.prepare({"/"});
    EXPECT_FALSE(state.active());
    EXPECT_EQ(verbose.text,
              "Preparing Volume Shadow Copy Snapshot...\nVSS is not supported on this operating system.\n");
    // A failed load ends the attempt before any volume is added.
    EXPECT_EQ(library.calls, std::vector<std::string>{"load_dll tuvik_vss.log"});

    library.loads = true;
    library.throws_on_initialize = true;
    // An exception from the library must not leave prepare. The earlier failed load does not block
    // this second attempt.
    EXPECT_NO_THROW(state.prepare({"/"}));
    EXPECT_FALSE(state.active());
}

TEST_F(vss_test, the_system_library_says_shadow_copies_are_not_supported) {
    vss system_state;
    system_state.prepare({"/"});
    EXPECT_FALSE(system_state.active());
    EXPECT_EQ(verbose.text,
              "Preparing Volume Shadow Copy Snapshot...\nVSS is not supported on this operating system.\n");
    EXPECT_FALSE(shadow_copies.active());
}

TEST_F(vss_test, shadow_paths_lead_into_the_snapshot_only_while_it_is_active) {
    // Without a snapshot the path comes back unchanged and nothing is logged, so callers can ask
    // in either state.
    EXPECT_EQ(state.shadow_path("/home/u/f.txt"), "/home/u/f.txt");
    EXPECT_EQ(debug.text, "");
    state.prepare({"/"});
    EXPECT_EQ(state.shadow_path("/home/u/f.txt"), "/snapshot/home/u/f.txt");
    EXPECT_EQ(debug.text, "vss backup filename = /snapshot/home/u/f.txt\n");
    state.release();
    EXPECT_EQ(state.shadow_path("/home/u/f.txt"), "/home/u/f.txt");
}

class volume_root_test : public bv::testing::temp_folder {};

TEST_F(volume_root_test, folders_on_one_file_system_share_their_volume) {
    folder("a");
    folder("b");
    const std::string root = vss::volume_root(path("a"));
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(root.back(), '/');
    // Finding the root at position 0 means it is a prefix of the path.
    EXPECT_EQ(path("a").rfind(root, 0), 0u);
    EXPECT_EQ(vss::volume_root(path("b")), root);
    EXPECT_EQ(vss::volume_root(path("b") + "/"), root);
    // A folder that does not exist yet still gets a volume, while relative and empty paths below
    // get an empty string.
    EXPECT_EQ(vss::volume_root(path("not/yet/there")), root);
    EXPECT_EQ(vss::volume_root("/"), "/");
    EXPECT_EQ(vss::volume_root("relative/path"), "");
    EXPECT_EQ(vss::volume_root(""), "");
}

TEST_F(volume_root_test, a_folder_on_another_file_system_has_its_own_volume) {
    struct stat proc_info, root_info;
    // Differing device numbers show that /proc is mounted separately; without that the expected
    // "/proc/" would not hold, so the test is skipped.
    if (::stat("/proc", &proc_info) != 0 || ::stat("/", &root_info) != 0 ||
        proc_info.st_dev == root_info.st_dev) {
        GTEST_SKIP() << "/proc is not a file system of its own here";
    }
    EXPECT_EQ(vss::volume_root("/proc/self"), "/proc/");
    EXPECT_NE(vss::volume_root("/proc/self"), vss::volume_root(root));
}

}  // namespace
}  // namespace bv::sync
