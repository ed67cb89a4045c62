// The settings of one profile: log files, pre- and post-sync commands, safe-sync backups, the e-mail
// report, tray and start-up options. A plain value record: every holder keeps its own copy; a copy
// may be used on one thread at a time.
#pragma once

#include <boost/serialization/split_member.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/tracking.hpp>
#include <boost/serialization/vector.hpp>

#include <string>
#include <vector>

#include "sync/credential.hpp"

namespace bv::sync::preferences {

enum log_mode : int { no_log = 0, single_file = 1, per_project = 2, per_run = 3 };

namespace version_1_1 {

struct object {
    bool configured = false;
    int log_mode = 0;
    std::string log_folder;
    bool log_errors = false;
    bool pre_sync = false;
    std::vector<std::string> pre_sync_commands;
    bool post_sync = false;
    std::vector<std::string> post_sync_commands;
    bool post_sync_wait = false;
    bool safe_sync = false;
    std::string backup_folder;
    bool backup_replaced = false;
    bool backup_deleted = false;
    int backup_runs_kept = 0;  // 0 keeps every run
    bool mail_report = false;
    std::string smtp_server;
    int smtp_port = 25;
    // Declared in this order, stored name first (see serialize).
    std::string sender_address;
    std::string sender_name;
    std::string recipient_name;
    std::string recipient_address;
    bool attach_log = false;
    bool smtp_auth = false;
    int smtp_auth_type = 1;     // 1 AUTH LOGIN, 2 AUTH PLAIN
    std::string smtp_user;      // stored credential form (credential.hpp)
    std::string smtp_password;  // stored credential form
    bool tray_icon = false;
    bool close_to_tray = false;
    bool start_minimized = false;
    bool autostart = false;
    bool autostart_all_users = false;

    bool operator==(const object&) const = default;

    // A save writes the credentials in the protected form, whatever form they were loaded in.
    template <class Archive>
    void save(Archive& ar, unsigned int /*version*/) const {
        object stored = *this;
        stored.smtp_user = stored_credential(smtp_user);
        stored.smtp_password = stored_credential(smtp_password);
        stored.fields(ar);
    }
    template <class Archive>
    void load(Archive& ar, unsigned int /*version*/) {
        fields(ar);
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

  private:
    // clang-format off
    template <class Archive>
    void fields(Archive& ar) {
        ar & configured & log_mode & log_folder & log_errors & pre_sync & pre_sync_commands & post_sync;
        ar & post_sync_commands & post_sync_wait & safe_sync & backup_folder & backup_replaced;
        ar & backup_deleted & backup_runs_kept & mail_report & smtp_server & smtp_port;
        ar & sender_name & sender_address & recipient_name & recipient_address & attach_log & smtp_auth;
        ar & smtp_auth_type & smtp_user & smtp_password & tray_icon & close_to_tray & start_minimized;
        ar & autostart & autostart_all_users;
    }
    // clang-format on
};

}  // namespace version_1_1

using object = version_1_1::object;

}  // namespace bv::sync::preferences

BOOST_CLASS_TRACKING(bv::sync::preferences::version_1_1::object, boost::serialization::track_never)
