#include "zidaded/tasks.hpp"

#include "core/application.hpp"
#include "core/due_date.hpp"
#include "core/log_channel.hpp"
#include "core/scheduled_task.hpp"
#include "core/shortcut.hpp"
#include "core/system.hpp"
#include "core/time.hpp"
#include "sync/credential.hpp"
#include "sync/data_store.hpp"
#include "sync/templates.hpp"
#include "zidaded/proxy.hpp"

namespace bv::sync::project {

namespace {

std::string program_folder(const std::string& program) {
    return program.substr(0, program.rfind('/'));
}

core::task_trigger schedule_trigger(const version_1_1::object& p) {
    const core::civil_date today = core::local_date(core::current_time());
    core::task_trigger t;
    t.kind = p.frequency;
    t.year = today.year;
    t.month = today.month;
    t.day = today.day;
    t.hour = p.start_hour;
    t.minute = p.start_minute;
    t.second = p.start_second;
    // The record's frequency is the kind of its trigger.
    switch (p.frequency) {
        case core::task_trigger::daily:
            t.interval = p.daily_interval;
            break;
        case core::task_trigger::weekly:
            t.interval = p.weekly_interval;
            t.weekdays = p.weekdays;
            break;
        case core::task_trigger::monthly:
            t.interval = p.month_day;
            break;
        case core::task_trigger::once:
            t.interval = p.month_day;
            t.year = p.once_year;
            t.month = p.once_month;
            t.day = p.once_day;
            break;
        default:
            break;
    }
    return t;
}

}  // namespace

std::string tasks::name() const {
    const std::string profile = core::application::profile();
    return "Zarn - " + project_.name + (profile == "default" ? "" : " - " + profile);
}

std::vector<std::string> tasks::arguments() const {
    const std::string profile = core::application::profile();
    std::vector<std::string> out;
    if (profile != "default")
        out.push_back("--profile=" + profile);
    out.push_back("--project=" + core::application::project_store(profile).path(project_.name));
    return out;
}

void tasks::delete_schedule() const {
    if (core::task_exists(name()))
        core::delete_task(name());
}

void tasks::delete_shortcut() const {
    if (core::shortcut_exists(name(), project_.shortcut_folder))
        core::remove_shortcut(name(), project_.shortcut_folder);
}

core::task_outcome tasks::create_schedule() const {
    if (!project_.schedule)
        return {};
    const std::string program = core::module_path();
    core::task_description d;
    d.application = program;
    d.working_directory = program_folder(program);
    d.parameters = arguments();
    d.comment = project_.comment;
    if (project_.run_as) {
        d.account = unprotect_credential(project_.run_as_user);
        d.password = unprotect_credential(project_.run_as_password);
    }
    return core::save_task(name(), d, {schedule_trigger(project_)});
}

void tasks::create_shortcut() const {
    if (!project_.shortcut)
        return;
    const std::string program = core::module_path();
    core::shortcut_description d;
    d.title = "Zarn 2.0 Quicksync";
    d.target = program;
    d.arguments = arguments();
    d.description = project_.comment;
    d.icon_file = program_folder(program) + "/zarn.svg";
    d.icon_index = 1;
    d.working_directory = program_folder(program);
    core::create_shortcut(name(), d, project_.shortcut_folder);
}

core::application::file_outcome tasks::sync_template(template_::version_1_1::object& out) const {
    const int type = project_.sync_type;
    if (type >= backup && type <= mirror) {
        out = template_::built_in(type);
        return {};
    }
    out = template_::version_1_1::object();
    return core::application::template_store(core::application::profile()).load(project_.template_name, out);
}

void tasks::create_proxy(const preferences::version_1_1::object& preferences) {
    delete_proxy();
    if (!project_.realtime)
        return;
    // A record that was not read whole holds defaults past the point where its file broke off.
    if (!project_.read_whole) {
        core::err << "zidaded: the project '" << project_.name
                  << "' was not read whole from its file and is not replicated in real time.\n";
        return;
    }
    template_::version_1_1::object rules;
    sync_template(rules);
    project_.proxy = new instant::proxy(project_, rules, preferences);
}

void tasks::delete_proxy() {
    delete project_.proxy;
    project_.proxy = nullptr;
}

}  // namespace bv::sync::project
