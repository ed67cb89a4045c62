// Helpers of the engine tests: the module's test-only accessor, a temporary pair of folder trees with
// files of chosen times and sizes, a project over them, and a listener that records every signal of a
// module in the order received.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/fake_files.hpp"
#include "sync/data_store.hpp"
#include "sync/module.hpp"
#include "tests/support/temp_folder.hpp"

namespace bv::testing {

// The module's test-only accessor: the steps of a run that the tests call one by one, and what a
// step left that the module does not show.
struct module_access {
    using module = sync::module;
    static void begin_run(module& engine) { engine.begin_run(); }
    static bool next_pair(module& engine) { return engine.next_pair(); }
    static void setup_filters(module& engine) { engine.setup_filters(); }
    // Include low, include high, exclude low, exclude high, in bytes, as setup_filters made them.
    static const std::array<std::int64_t, 4>& size_bounds(const module& engine) { return engine.size_bounds; }
    static bool combine(bool a, bool b, int op) { return module::combine(a, b, op); }
    static std::int64_t unit_bytes(int unit) { return module::unit_bytes(unit); }
    static int compare_times(const sync::element::side& left, const sync::element::side& right,
                             int tolerance) {
        return module::compare_times(left, right, tolerance);
    }
    static void resolve_action(sync::element& item, const module::template_record& rules) {
        module::resolve_action(item, rules);
    }
    static void execute(module& engine) { engine.execute(); }
    static std::pair<std::uint32_t, std::uint32_t> path_checksums(const module& engine) {
        return engine.path_checksums();
    }
    static std::string history_name(const module& engine, bool left_set) {
        return engine.history_name(left_set);
    }
    static void load_history(module& engine) { engine.load_history(); }
    static void retire_history(module& engine) { engine.retire_history(); }
    static void save_history(module& engine) { engine.save_history(); }
    static bool forward_missing_folder(module& engine, const std::string& folder) {
        return engine.forward_missing_folder(folder);
    }
};

}  // namespace bv::testing

namespace bv::sync::testing {

namespace fs = std::filesystem;

// The real file layer, except that listing the chosen folders fails after their first `allowed` opens.
class unreadable_folders : public platform::files_wrapper {
  public:
    // With the default of 0 the first open already fails; with 1 the first succeeds and the later
    // ones fail. The path must equal the one path_of() builds, as the two are compared as text.
    void fail(const std::string& path, int allowed_opens = 0) { failing_.push_back({path, allowed_opens}); }

    int open_folder(const platform::base_folder& base, const std::string& relative,
                    std::unique_ptr<platform::folder_listing>& out) override {
        const std::string path = path_of(base, relative);
        // The count is taken by reference, so each open uses up one. The path is tested first, so
        // opens of other folders leave it alone. On failure out is not touched and the error is
        // returned as an errno value.
        for (auto& [folder, allowed] : failing_)
            if (folder == path && allowed-- <= 0)
                return EIO;
        return files_wrapper::open_folder(base, relative, out);
    }

  private:
    std::vector<std::pair<std::string, int>> failing_;
};

// One expected or actual row of the list. The defaulted comparison lets tests compare whole rows
// and vectors of them at once.
struct list_row {
    std::string path;
    int state;
    int action;
    bool operator==(const list_row&) const = default;
};

// Lets a failed comparison print readable rows. The action is shown in hexadecimal, as the tests
// write it, and the stream is set back to decimal for whatever is printed next.
inline std::ostream& operator<<(std::ostream& os, const list_row& r) {
    return os << "{" << r.path << ", " << r.state << ", 0x" << std::hex << r.action << std::dec << "}";
}

class temp_pair : public ::testing::Test {
  protected:
    // The members below are initialised before this body runs, so root is already set when the
    // base folders are built from it.
    temp_pair() {
        fs::create_directories(left_base());
        fs::create_directories(right_base());
        // The name also appears on disk, as the folder P below the backup folder.
        project.name = "P";
        project.left_folders = {left_base()};
        project.right_folders = {right_base()};
        project.recursive = true;
        project.time_tolerance = 2;
    }
    std::string left_base() const { return root + "/left"; }
    std::string right_base() const { return root + "/right"; }

    // Makes the parent folders too, so a test can name a deep path directly. The content is size
    // times 'x', which lets tests tell files apart by length. The stream closes before the time is
    // set, or its flush would change the time again.
    static void file(const std::string& path, std::int64_t time, std::size_t size = 1) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        const timespec times[2] = {{static_cast<time_t>(time), 0}, {static_cast<time_t>(time), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }
    static void folder(const std::string& path) { fs::create_directories(path); }

    // Stores the history sets of the module's current pair, as a synchronisation would have left them.
    void store_history(const module& engine, const history_set& left, const history_set& right) const {
        const core::application::history_store store("default");
        store.save(bv::testing::module_access::history_name(engine, true), left);
        store.save(bv::testing::module_access::history_name(engine, false), right);
    }

    using row = list_row;
    // The module's list as (relative path, state, action) rows.
    static std::vector<row> rows(const module& engine) {
        std::vector<row> out;
        for (const element& item : engine.element_list())
            out.push_back({item.relative_path, item.state, item.action});
        return out;
    }

    // Must stay declared before root, whose initialiser reads its path; members are initialised in
    // order of declaration.
    bv::testing::temp_folder temp{"engine."};
    std::string root = temp.path().string();
    module::project_record project;
};

// Records the module's signals as short texts, in the order the listeners receive them.
struct signal_recorder {
    // The listeners keep a pointer to this recorder, so it must stay alive and in place for as
    // long as the engine can emit.
    explicit signal_recorder(module& engine) {
        // Builds a listener without arguments that records a fixed text. Only the pointer is kept,
        // which is enough because the texts passed here are literals.
        const auto note = [this](const char* text) { return [this, text] { events.push_back(text); }; };
        engine.missing_folder_query.connect([this](const std::string& folder) {
            events.push_back("missing " + folder);
            return create_missing;
        });
        engine.directory_search.connect(note("directory_search"));
        engine.left_file_found.connect(note("left_file"));
        engine.left_folder_found.connect(note("left_folder"));
        engine.right_file_found.connect(note("right_file"));
        engine.right_folder_found.connect(note("right_folder"));
        engine.generate_list.connect(note("generate_list"));
        engine.begin_compare.connect(
            [this](const unsigned& n) { events.push_back("begin_compare " + std::to_string(n)); });
        engine.element_compared.connect(
            [this](const element& e) { events.push_back("compared " + e.relative_path); });
        engine.end_analyze.connect(note("end_analyze"));
        engine.begin_sync.connect(
            [this](const unsigned& n) { events.push_back("begin_sync " + std::to_string(n)); });
        engine.sync_progress.connect([this](const module::progress_info& p) {
            if (p.phase != 0) {
                // A phase report speaks for the whole run, so its element fields must be empty.
                // The check runs in each test that uses a recorder.
                EXPECT_TRUE(p.path.empty() && p.location.empty() && p.action == 0 && p.error == 0);
                events.push_back("phase " + std::to_string(p.phase));
            } else {
                events.push_back("element " + p.path);
            }
        });
        engine.sync_stats.connect([this](const stats::object&) { events.push_back("stats"); });
        engine.end_sync.connect(note("end_sync"));
    }

    // The answer to missing_folder_query. It is read at the time of the query, so a test can still
    // change it after connecting the recorder.
    bool create_missing = false;
    std::vector<std::string> events;
};

}  // namespace bv::sync::testing
