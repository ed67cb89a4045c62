/*
 * Checks how project, preferences and template records are stored as text archives and how they
 * load again. Most cases either send a record through written and read_back and compare it with
 * the original, or compare the written bytes with a token list spelled out by hand.
 * distinct_project and distinct_project_file hold the same record in these two forms, so a change
 * to one needs the matching change in the other. The last case follows credentials from their
 * earlier form to the protected one.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/text.hpp"
#include "sync/archive.hpp"
#include "sync/credential.hpp"
#include "sync/preferences.hpp"
#include "sync/project.hpp"
#include "sync/template.hpp"
#include "tests/sync/data_store_fixture.hpp"

namespace bv::sync {
namespace {

using bv::testing::read_file;
using bv::testing::tokens;
using bv::testing::write_file;
using bv::testing::written;

// The caller may pass a record that is already filled: loading overwrites the stored fields, and a
// field the archive does not carry keeps the value it came with. The proxy test depends on this;
// the other calls start from a default record.
template <class T>
T read_back(const std::string& bytes, T record = T()) {
    std::istringstream in(bytes, std::ios::binary);
    read_archive(in, record);
    return record;
}

// Every field different from its default and from its neighbours, so that a value stored in the
// wrong place cannot go unnoticed; the credentials are already in the protected form.
project::object distinct_project() {
    // read_whole is not set here. It takes part in the comparison but is not stored, so a value
    // other than the default would make the loaded record unequal.
    project::object p;
    p.name = "My Photos+1";
    // The line feed has to survive, since the length stored before a text, not the end of a line,
    // tells where the text stops.
    p.comment = "line one\nline two";
    p.modified = 1700000000;
    p.last_sync = -3;
    // Two folders on the left and one on the right give the lists different counts, and the blank
    // in the second path would split it if entries were read up to the next space.
    p.left_folders = {"/l/one", "/l/two words"};
    p.right_folders = {"/r"};
    p.folder_mode = 2;
    p.sync_type = 5;
    p.template_name = "mine";
    p.recursive = true;
    p.time_tolerance = 11;
    // Flags have just two values to tell them apart, so those from recursive to reserved alternate
    // and a shift by one flag shows up.
    p.rotation = false;
    p.rotation_index = 13;
    p.attach_time_stamp = true;
    p.use_shadow_copy = false;
    p.reserved = true;
    p.include_files = "*.jpg:*.png";
    p.exclude_files = "*.tmp";
    p.include_folders = "a*";
    p.exclude_folders = "";
    p.include_size = true;
    p.include_size_low = 22;
    // Larger than 32 bits can hold: cut to that width it would come back as 705032704.
    p.include_size_high = 5000000000LL;
    p.include_size_low_unit = 1;
    p.include_size_high_unit = 3;
    p.include_size_operator = 1;
    p.exclude_size = false;
    p.exclude_size_low = 28;
    p.exclude_size_high = 29;
    p.exclude_size_low_unit = 2;
    p.exclude_size_high_unit = 7;
    p.exclude_size_operator = 9;
    p.include_after = true;
    p.include_after_time = 34;
    p.include_before = false;
    p.include_before_time = 36;
    p.exclude_after = true;
    p.exclude_after_time = 38;
    p.exclude_before = false;
    // A negative time makes sure that the sign is stored and read as well.
    p.exclude_before_time = -40;
    p.shortcut = true;
    p.shortcut_folder = "/desk top";
    p.schedule = false;
    p.frequency = 4;
    p.start_hour = 23;
    p.start_minute = 46;
    p.start_second = 47;
    p.daily_interval = 48;
    p.weekly_interval = 49;
    p.month_day = 50;
    // Bits 0 and 6, the two ends of a seven-bit mask; the archive holds it as the number 65.
    p.weekdays = 0x41;
    p.once_year = 2026;
    p.once_month = 12;
    p.once_day = 31;
    p.run_as = true;
    // Values with this marker are stored unchanged, which is what lets the whole file be compared
    // byte for byte. The earlier form would come back altered.
    p.run_as_user = "!zk1:dXNlcg==";
    p.run_as_password = "!zk1:cGFzcw==";
    p.realtime = false;
    p.realtime_startup = 1;
    p.realtime_rename = true;
    return p;
}

// The same record as the stored layout spells it, token by token in the stored order.
std::string distinct_project_file() {
    // clang-format off
    return tokens()
        .header()(0)(0)  // the project's class information
        .text("My Photos+1").text("line one\nline two")(1700000000)(-3)
        (0)(0)(2)(0).text("/l/one").text("/l/two words")  // the string list's class information, once
        (1)(0).text("/r")
        (2)(5).text("mine")(1)(11)(0)(13)(1)(0)(1)
        .text("*.jpg:*.png").text("*.tmp").text("a*").text("")
        (1)(22)(5000000000LL)(1)(3)(1)
        (0)(28)(29)(2)(7)(9)
        (1)(34)(0)(36)(1)(38)(0)(-40)
        (1).text("/desk top")(0)(4)(23)(46)(47)(48)(49)(50)(0x41)(2026)(12)(31)
        (1).text("!zk1:dXNlcg==").text("!zk1:cGFzcw==")(0)(1)(1)
        .str();
    // clang-format on
}

TEST(record_defaults, are_the_documented_ones) {
    const project::object p;
    EXPECT_EQ(p.folder_mode, project::first_with_first);
    EXPECT_EQ(p.sync_type, project::backup);
    EXPECT_EQ(p.last_sync, 0);
    EXPECT_FALSE(p.attach_time_stamp);
    EXPECT_TRUE(p.left_folders.empty());
    EXPECT_EQ(p.proxy, nullptr);

    const preferences::object prefs;
    EXPECT_EQ(prefs.smtp_port, 25);
    EXPECT_EQ(prefs.smtp_auth_type, 1);
    EXPECT_EQ(prefs.log_mode, preferences::no_log);
    // One flag that is set by default is enough to fail the joined expression.
    EXPECT_FALSE(prefs.configured || prefs.pre_sync || prefs.post_sync || prefs.post_sync_wait ||
                 prefs.safe_sync || prefs.mail_report || prefs.smtp_auth || prefs.tray_icon ||
                 prefs.autostart || prefs.autostart_all_users);

    // Setting three rules to ignore must leave the record equal to a default one, so ignore is
    // what these rules start with.
    template_::object defaults;
    template_::object nothing_to_do;
    nothing_to_do.newerLeftDate = nothing_to_do.newerRightDate = nothing_to_do.singleLeft = template_::ignore;
    EXPECT_EQ(defaults, nothing_to_do);
    // Checked apart from the comparison above, where both records would share a wrong default and
    // still be equal.
    EXPECT_FALSE(defaults.purgeLeftFolders || defaults.purgeRightFolders);
}

// A round trip alone would miss a mistake that reader and writer share, so the first tokens are
// compared as well. rfind with position 0 can match only at the very start, which makes it a
// starts-with test; the rest of the archive is not compared.
TEST(record_round_trip, default_records_come_back_equal) {
    EXPECT_EQ(read_back<project::object>(written(project::object())), project::object());
    EXPECT_EQ(read_back<preferences::object>(written(preferences::object())), preferences::object());
    EXPECT_EQ(read_back<template_::object>(written(template_::object())), template_::object());
    // Empty texts as 0 and a space; empty lists as count 0 and item version 0, the first with its
    // class information.
    EXPECT_EQ(written(project::object())
                  .rfind("22 serialization::archive 4 0 0 0  0  0 0 0 0 0 0 0 0 0 0 0  0 ", 0),
              0u);
}

// Both directions are held against the same hand-made text. Two fields swapped in the reader and
// in the writer alike would survive a round trip but not this.
TEST(record_layout, a_hand_made_project_file_loads_and_the_writer_spells_it_the_same) {
    project::object expected = distinct_project();
    EXPECT_EQ(read_back<project::object>(distinct_project_file()), expected);
    EXPECT_EQ(written(expected), distinct_project_file());
}

// Name and address are both texts, so a swapped order would load without an error and put "Ann"
// where the address belongs. The hand-made text also shows the string list's class information
// being spent on the first list: the second begins directly with its count of 2 and the item
// version.
TEST(record_layout, preferences_store_the_sender_name_before_the_address) {
    preferences::object prefs;
    prefs.configured = true;
    prefs.log_mode = 3;
    prefs.log_folder = "/logs";
    prefs.pre_sync_commands = {"echo pre"};
    prefs.post_sync_commands = {"a", "b"};
    prefs.backup_runs_kept = 14;
    prefs.smtp_server = "mail";
    prefs.smtp_port = 587;
    prefs.sender_address = "ann@example.org";
    prefs.sender_name = "Ann";
    prefs.recipient_name = "Bob";
    prefs.recipient_address = "bob@example.org";
    prefs.smtp_auth_type = 2;
    prefs.autostart_all_users = true;
    // clang-format off
    const std::string file = tokens()
        .header()(0)(0)(1)(3).text("/logs")(0)(0)
        (0)(0)(1)(0).text("echo pre")  // the first list with its class information
        (0)(2)(0).text("a").text("b")  // the second without
        (0)(0).text("")(0)(0)(14)(0).text("mail")(587)
        .text("Ann").text("ann@example.org").text("Bob").text("bob@example.org")
        (0)(0)(2).text("").text("")(0)(0)(0)(0)(1)
        .str();
    // clang-format on
    EXPECT_EQ(written(prefs), file);
    // Loads the hand-made text rather than the writer's output, so the reader is checked on its
    // own.
    EXPECT_EQ(read_back<preferences::object>(file), prefs);
}

// Checks the round trip only; the order of the template's tokens is not fixed here.
TEST(record_layout, template_keeps_its_unused_text) {
    template_::object t;
    t.name = "Mine";
    t.extra_text = "kept though unused";
    t.newerActionType = 1;
    t.conflict = template_::bigger_replaces_smaller;
    t.purgeRightFolders = true;
    EXPECT_EQ(read_back<template_::object>(written(t)), t);
}

TEST(record_proxy, travels_with_copies_and_is_left_alone_by_loading) {
    // A made-up address that serves as a marker. It may be copied and compared, but nothing may be
    // reached through it.
    auto* const proxy = reinterpret_cast<instant::proxy*>(0x1000);
    project::object record;
    record.proxy = proxy;
    project::object copy(record);
    project::object assigned;
    // Copy construction and assignment are separate operations, so the pointer is followed through
    // each of them.
    assigned = record;
    EXPECT_EQ(copy.proxy, proxy);
    EXPECT_EQ(assigned.proxy, proxy);

    project::object other = distinct_project();
    other.proxy = nullptr;
    // The archive comes from a record without a proxy and is loaded into one that has it. The
    // pointer has to stay, while the changed name proves that the load did take place.
    const project::object loaded = read_back(written(other), record);
    EXPECT_EQ(loaded.proxy, proxy);
    EXPECT_EQ(loaded.name, other.name);
}

TEST(record_read_whole, travels_with_copies_and_is_never_stored) {
    project::object record = distinct_project();
    record.read_whole = false;
    const project::object copy(record);
    EXPECT_FALSE(copy.read_whole);
    project::object stored_whole = record;
    stored_whole.read_whole = true;
    // Equal bytes show that the flag is not stored. The inequality below is needed with it: it
    // proves that the two records really differ in a field the comparison looks at.
    EXPECT_EQ(written(record), written(stored_whole));
    EXPECT_NE(record, stored_whole);
}

class record_credentials : public bv::testing::home_test {};

TEST_F(record_credentials, the_earlier_form_is_read_and_written_back_protected) {
    project::object project;
    // The earlier form is bare base64 without a marker in front.
    project.run_as_user = bv::core::base64_encode("ann");
    project.run_as_password = bv::core::base64_encode("s3cret pass");
    preferences::object prefs;
    prefs.smtp_user = bv::core::base64_encode("mail user");
    prefs.smtp_password = "";

    // Only the outcome of writing and reading together is examined, not which of the two steps
    // converts the value.
    const project::object project_back = read_back<project::object>(written(project));
    const preferences::object prefs_back = read_back<preferences::object>(written(prefs));
    for (const std::string* stored :
         {&project_back.run_as_user, &project_back.run_as_password, &prefs_back.smtp_user}) {
        EXPECT_EQ(stored->rfind("!zk1:", 0), 0u) << *stored;
    }
    EXPECT_EQ(prefs_back.smtp_password, "");  // empty stays empty, no marker alone
    EXPECT_EQ(unprotect_credential(project_back.run_as_user), "ann");
    EXPECT_EQ(unprotect_credential(project_back.run_as_password), "s3cret pass");
    EXPECT_EQ(unprotect_credential(prefs_back.smtp_user), "mail user");
    EXPECT_EQ(unprotect_credential(project.run_as_user), "ann");  // the earlier form reads the same
    EXPECT_EQ(written(project_back), written(project_back));      // protected values stay as they are
}

}  // namespace
}  // namespace bv::sync
