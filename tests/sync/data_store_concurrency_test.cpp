#include "sync/data_store.hpp"

#include <gtest/gtest.h>

// After the archive headers: this header of Boost 1.74 uses the library version type unincluded.
#include <boost/serialization/set.hpp>

#include <set>
#include <thread>
#include <vector>

#include "sync/project.hpp"
#include "tests/sync/data_store_fixture.hpp"

namespace bv::core::application {
namespace {

class data_store_concurrency : public bv::testing::home_test {};

// The GUI thread saves projects while engine workers save and load their history sets.
TEST_F(data_store_concurrency, stores_on_several_threads_keep_their_records_apart) {
    const project_store projects("default");
    projects.folder();  // the levels exist before the threads race for them
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            const std::string name = "p" + std::to_string(t);
            for (int round = 0; round < 25; ++round) {
                if (t % 2 == 0) {
                    bv::sync::project::object saved;
                    saved.name = name;
                    saved.rotation_index = round;
                    project_store("default").save(name, saved);
                    bv::sync::project::object loaded;
                    project_store("default").load(name, loaded);
                    wrong[t] += loaded != saved;
                } else {
                    const std::set<std::string> saved{name, std::to_string(round)};
                    history_store("default").save(name, saved);
                    std::set<std::string> loaded;
                    history_store("default").load(name, loaded);
                    wrong[t] += loaded != saved;
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    std::vector<bv::sync::project::object> all;
    projects.load_all(all);
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(errors_, "");
}

}  // namespace
}  // namespace bv::core::application
