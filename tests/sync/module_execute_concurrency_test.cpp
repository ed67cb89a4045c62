// The files pass with its copies on copy threads against the same pass on the module's thread alone:
// the same lines, reports, counters, histories and trees, also where copies fail and where an abort
// comes while copies are under way.
#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "sync/filesystem/copy.hpp"
#include "sync/filesystem/error_text.hpp"
#include "sync/module.hpp"
#include "sync/templates.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/sync/failing_files.hpp"
#include "tests/sync/module_fixture.hpp"

namespace bv::sync {
namespace {

using bv::testing::module_access;
namespace fs = std::filesystem;

// What an execution leaves that a user, a file or the next run can see.
struct outcome {
    std::vector<std::string> reports;  // element and phase reports in order
    std::string log;                   // the run log after its dated header
    stats::object stats;
    history_set left_history;
    history_set right_history;
    std::map<std::string, std::string> left_tree;  // every entry by its relative path: content or "/"
    std::map<std::string, std::string> right_tree;
};

std::map<std::string, std::string> tree_of(const std::string& base) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(base)) {
        const std::string name = fs::relative(entry.path(), base).string();
        tree[name] = entry.is_directory() ? "/" : bv::testing::read_file(entry.path());
    }
    return tree;
}

class pooled_execution : public testing::temp_pair {
  protected:
    // Analyses the pair, lets change() alter the trees, then executes with the given copy threads.
    outcome run(unsigned threads, const module::template_record& rules, const std::function<void()>& change) {
        module engine(files);
        engine.copy_threads = threads;
        engine.set_project(project);
        engine.set_template(rules);
        engine.set_preferences(preferences);
        outcome result;
        engine.sync_progress.connect([&result](const module::progress_info& info) {
            result.reports.push_back(info.phase != 0 ? "phase " + std::to_string(info.phase)
                                                     : info.path + " " + info.location + " " +
                                                           std::to_string(info.action) + " " +
                                                           std::to_string(info.error));
        });
        module_access::begin_run(engine);
        engine.analyze();
        change();
        module_access::execute(engine);
        const std::string log = engine.run_log_text();
        result.log = log.substr(log.find("\n\n\n\n"));
        result.stats = engine.pair_stats();
        result.left_history = engine.left_history_set();
        result.right_history = engine.right_history_set();
        result.left_tree = tree_of(left_base());
        result.right_tree = tree_of(right_base());
        return result;
    }

    static void expect_same(const outcome& pooled, const outcome& alone) {
        EXPECT_EQ(pooled.reports, alone.reports);
        EXPECT_EQ(pooled.log, alone.log);
        EXPECT_EQ(pooled.stats, alone.stats);
        EXPECT_EQ(pooled.left_history, alone.left_history);
        EXPECT_EQ(pooled.right_history, alone.right_history);
        EXPECT_EQ(pooled.left_tree, alone.left_tree);
        EXPECT_EQ(pooled.right_tree, alone.right_tree);
    }

    void clear_trees() const {
        for (const std::string& base : {left_base(), right_base()}) {
            fs::remove_all(base);
            fs::create_directories(base);
        }
    }

    static void put(const std::string& path, const std::string& content, std::int64_t time) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
        const timespec times[2] = {{static_cast<time_t>(time), 0}, {static_cast<time_t>(time), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }

    testing::failing_files files;
    module::preferences_record preferences;
};

// Many small files of every kind of element in four folders, among them copies that fail on a full
// disk, on a file that the system keeps, on a folder that could not be made, on a folder facing a
// file, on a source gone or a target come since the analysis, and a file too big for the threads.
class many_files : public pooled_execution {
  protected:
    void make_trees() {
        clear_trees();
        fs::remove_all(preferences.backup_folder);
        history_set left_known;
        history_set right_known;
        for (const std::string folder : {"a", "b", "full"}) {
            for (int i = 0; i < 48; ++i) {
                const std::string name = folder + "/f" + std::to_string(10 + i);
                const std::string content(1 + (i * 37) % 90, static_cast<char>('a' + i % 26));
                switch (i % 6) {
                    case 0:  // new on the left
                        put(left_base() + "/" + name, content, 1000);
                        break;
                    case 1:  // new on the right
                        put(right_base() + "/" + name, content, 1000);
                        break;
                    case 2:  // newer on the left
                        put(left_base() + "/" + name, content, 3000);
                        put(right_base() + "/" + name, "old", 1000);
                        break;
                    case 3:  // newer on the right
                        put(left_base() + "/" + name, "old", 1000);
                        put(right_base() + "/" + name, content, 3000);
                        break;
                    case 4:  // the same on both
                        put(left_base() + "/" + name, content, 1000);
                        put(right_base() + "/" + name, content, 1000);
                        break;
                    default:  // deleted on the right since the last run
                        put(left_base() + "/" + name, content, 1000);
                        left_known.insert(name);
                        right_known.insert(name);
                        break;
                }
                if (i % 6 >= 2 && i % 6 <= 4) {
                    left_known.insert(name);
                    right_known.insert(name);
                }
            }
        }
        // A long run of copies and nothing else, more than the threads take ahead of the reports.
        for (int i = 0; i < 80; ++i)
            put(left_base() + "/new/f" + std::to_string(100 + i), std::string(1 + i % 7, 'n'), 1000);
        put(left_base() + "/a/big", std::string(filesystem::copy_buffer_size + 1, 'B'), 1000);
        put(left_base() + "/d/x", "x", 1000);
        put(left_base() + "/d/y", "y", 1000);
        put(left_base() + "/k/in", "in", 1000);
        put(right_base() + "/k", "a file facing a folder", 1000);
        module engine;
        engine.set_project(project);
        store_history(engine, left_known, right_known);
    }

    // Gone and come between the analysis and the execution.
    void change_trees() const {
        fs::remove(left_base() + "/a/f10");
        fs::remove(right_base() + "/a/f11");
        put(right_base() + "/b/f16", "came meanwhile", 1000);
        put(left_base() + "/b/f17", "came meanwhile", 1000);
    }

    void SetUp() override {
        files.fill_disk_after(right_base() + "/full", 20);
        files.fail_removal(right_base() + "/b/f12");  // a replacement the system keeps
        files.fail_removal(right_base() + "/b/f13");  // a file to delete or replace that stays
        files.fail_folder_creation(right_base() + "/d");
    }
};

TEST_F(many_files, copies_on_threads_give_the_lines_reports_and_trees_of_the_sequential_pass) {
    struct case_ {
        const char* name;
        module::template_record rules;
        bool backups;
    };
    const case_ cases[] = {
        {"backup", template_::backup(), false},
        {"mirror", template_::mirror(), false},
        {"merge with backups", template_::merge(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        preferences = {};
        preferences.backup_folder = root + "/backups";
        preferences.safe_sync = c.backups;
        preferences.backup_replaced = c.backups;
        preferences.backup_deleted = c.backups;
        make_trees();
        const outcome alone = run(0, c.rules, [this] { change_trees(); });
        // The failures are there to be reproduced.
        EXPECT_GT(alone.stats.errors, 6);
        EXPECT_GT(alone.stats.files_copied + alone.stats.files_replaced, 50);
        EXPECT_NE(alone.log.find(filesystem::error_text(ENOSPC)), std::string::npos);
        EXPECT_NE(alone.log.find(filesystem::error_text(ENOENT)), std::string::npos);
        EXPECT_NE(alone.log.find(filesystem::error_text(EEXIST)), std::string::npos);
        EXPECT_NE(alone.log.find(filesystem::error_text(EBUSY)), std::string::npos);
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(threads);
            make_trees();
            expect_same(run(threads, c.rules, [this] { change_trees(); }), alone);
        }
    }
}

// Holds every write of a copy until the gate opens, and counts the copies that reached it.
struct write_gate {
    void wait() {
        std::unique_lock guard(lock);
        ++arrived;
        changed.notify_all();
        changed.wait(guard, [this] { return open; });
    }
    void open_after_first_arrival() {
        std::unique_lock guard(lock);
        changed.wait(guard, [this] { return arrived > 0; });
        open = true;
        changed.notify_all();
    }
    std::mutex lock;
    std::condition_variable changed;
    int arrived = 0;
    bool open = false;
};

class aborted_copies : public pooled_execution {
  protected:
    static std::vector<std::string> copy_lines(const std::string& log) {
        std::vector<std::string> lines;
        for (std::size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
            if (log.compare(start, 7, "Copying") == 0 || log.compare(start, 5, "Error") == 0)
                lines.push_back(log.substr(start, end - start));
        return lines;
    }
};

// The abort comes while copies are held in the middle of their writes: they end whole, none starts
// after it, and nothing half-written or hidden is left, with unnamed files and with named temporaries.
TEST_F(aborted_copies, an_abort_lets_the_copies_under_way_end_whole_and_starts_no_other) {
    for (platform::files* real :
         {&platform::system_files(), &platform::system_files_with_named_temporaries()}) {
        platform::fake_files layer(*real);
        for (const unsigned threads : {0u, 4u}) {
            SCOPED_TRACE(threads);
            clear_trees();
            for (int i = 0; i < 20; ++i)
                put(left_base() + "/f" + std::to_string(10 + i), std::string(5 + i, 'c'), 1000);
            write_gate gate;
            if (threads > 0)
                layer.before_write = [&gate](std::size_t) { gate.wait(); };
            constexpr std::size_t handed = 6;  // the files pass asks before each file
            std::size_t asked = 0;
            bool executing = false;
            module engine(layer);
            engine.copy_threads = threads;
            engine.set_project(project);
            engine.set_template(template_::backup());
            engine.begin_sync.connect([&executing](const unsigned&) { executing = true; });
            engine.abort_query.connect([&] {
                if (!executing || ++asked != engine.element_list().size() + handed + 1)
                    return asked > engine.element_list().size() + handed;
                if (threads > 0)
                    gate.open_after_first_arrival();
                return true;
            });
            std::vector<std::string> reported;
            engine.sync_progress.connect([&reported](const module::progress_info& info) {
                if (info.phase == 0)
                    reported.push_back(info.path + " " + std::to_string(info.error));
            });
            module_access::begin_run(engine);
            engine.analyze();
            module_access::execute(engine);
            layer.before_write = nullptr;

            std::map<std::string, std::string> expected;
            std::vector<std::string> expected_reports;
            std::vector<std::string> expected_lines;
            for (std::size_t i = 0; i < handed; ++i) {
                const std::string name = "f" + std::to_string(10 + i);
                expected[name] = std::string(5 + i, 'c');
                expected_reports.push_back(name + " 0");
                expected_lines.push_back("Copying '" + name + "' ... From '" + left_base() + "' To '" +
                                         right_base() + "'");
            }
            EXPECT_EQ(tree_of(right_base()), expected);
            EXPECT_EQ(reported, expected_reports);
            EXPECT_EQ(copy_lines(engine.run_log_text()), expected_lines);
            EXPECT_EQ(gate.arrived, threads > 0 ? static_cast<int>(handed) : 0);
        }
    }
}

}  // namespace
}  // namespace bv::sync
