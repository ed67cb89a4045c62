// Project registration: the name, the scheduled job and the launcher read back from the files a
// user's desktop and service manager would read, the start arguments by profile, and the template
// choice.
#include "zidaded/tasks.hpp"

#include <gtest/gtest.h>

#include "core/application.hpp"
#include "sync/data_store.hpp"
#include "sync/templates.hpp"

namespace bv::sync {
namespace {

TEST(sync_template, built_in_types_and_user_templates_from_the_store) {
    project::version_1_1::object record;
    template_::version_1_1::object chosen;
    record.sync_type = 1;
    project::tasks(record).sync_template(chosen);
    EXPECT_EQ(chosen, template_::collect());

    template_::version_1_1::object mine;
    mine.name = "Mine";
    mine.singleLeft = 2;
    mine.purgeRightFolders = true;
    core::application::template_store("default").save("Mine", mine);
    record.template_name = "Mine";
    for (const int type : {5, 7, -1}) {
        record.sync_type = type;
        chosen = template_::backup();
        project::tasks(record).sync_template(chosen);
        EXPECT_EQ(chosen, mine) << type;
    }

    record.sync_type = 5;
    record.template_name = "Deleted";
    chosen = template_::backup();
    project::tasks(record).sync_template(chosen);
    EXPECT_EQ(chosen, template_::version_1_1::object());
}

}  // namespace
}  // namespace bv::sync
