/*
 * Runs one stored project from the command line and turns the outcome into an exit status. The
 * options are checked first, then the project, its template and the preferences are loaded and
 * handed to a sync::module, which analyses and, unless told not to, synchronises. The module
 * reports back through signals connected before any work starts, and one listener counts failed
 * entries in a local of run_project. A record that cannot be used leaves run_project as an
 * exception.
 */
#include "app/nogui.hpp"

#include <iostream>
#include <string_view>

#include "core/application.hpp"
#include "core/exception.hpp"
#include "core/log_channel.hpp"
#include "core/text.hpp"
#include "sync/data_store.hpp"
#include "sync/module.hpp"
#include "zidaded/tasks.hpp"

namespace bv::nogui {

namespace {

// Width of each side of a comparison line. Names are cut to three less, 27, so that blanks remain
// between a name and the marker.
constexpr std::size_t column_width = 30;

// Fixed English abbreviations: the header reads the same whatever the user's locale.
constexpr const char* month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Each marker is 15 characters wide, so the right column starts at the same place on every line; a
// new marker must keep that width. A state without a case gives an empty one.
const char* state_marker(int state) {
    switch (state) {
        case sync::element::equal:
            return " === equal === ";
        case sync::element::single_left:
            return " <<< left      ";
        case sync::element::single_right:
            return "     right >>> ";
        case sync::element::newer_left:
            return " >>> newer >>> ";
        case sync::element::newer_right:
            return " <<< newer <<< ";
        case sync::element::conflict:
            return " X different X ";
        default:
            return "";
    }
}

// The console listeners of the module's signals.
void bind(sync::module& module, int& failed_elements) {
    const empty_function nothing;
    module.abort_query.connect([] { return false; });
    module.missing_folder_query.connect(&nonexistant_base);
    module.directory_search.connect(nothing);
    module.left_file_found.connect(nothing);
    module.left_folder_found.connect(nothing);
    module.right_file_found.connect(nothing);
    module.right_folder_found.connect(nothing);
    module.generate_list.connect(nothing);
    module.begin_compare.connect(nothing);
    module.element_compared.connect(&print_comparison);
    module.end_analyze.connect(nothing);
    module.begin_sync.connect(nothing);
    // The listener keeps a reference to the caller's counter, so the counter must be alive
    // whenever this signal fires.
    module.sync_progress.connect([&failed_elements](const sync::module::progress_info& report) {
        if (report.failed())
            ++failed_elements;
    });
    module.end_sync.connect(nothing);
}

// Returns -1 for a file that cannot be opened and 0 or elements_failed after a run; it throws when
// a record is missing or incomplete. All three records are read before the module gets the first,
// so such a refusal comes before the analysis.
int run_project(const std::string& path, const std::string& element, bool no_sync) {
    core::verbose << "loading project '" << path << "'...\n";
    if (!core::application::opens_for_reading(path)) {
        std::cerr << "The project file specified in the command line cannot be opened.\n"
                  << "This error occured while trying to load the following project file:\n\n"
                  << path << "\n\nPlease check the path and try again."
                  << "\n";
        return -1;
    }
    // Each record is read whole before anything is touched: a file cut short would leave the rest of
    // its fields at their defaults, and a Merge project would run as Backup.
    sync::project::version_1_1::object project;
    if (const auto read = sync::project::load_file(path, project); !read.whole())
        throw core::run_refused(read.error);
    // A file that opens but does not load leaves the record without folders, and the engine needs one
    // on each side.
    if (project.left_folders.empty() || project.right_folders.empty())
        throw core::application::data_bad_object();

    sync::module module;
    int failed_elements = 0;
    bind(module, failed_elements);
    sync::template_::version_1_1::object rules;
    if (const auto read = sync::project::tasks(project).sync_template(rules); !read.found || !read.whole())
        throw core::run_refused("The sync template '" + project.template_name +
                                "' cannot be loaded: " + (read.found ? read.error : "it does not exist"));
    sync::preferences::version_1_1::object preferences;
    const core::application::preferences_store settings(core::application::profile());
    if (const auto read = settings.load("globals", preferences); !read.whole())
        throw core::run_refused("The preferences file '" + settings.path("globals") +
                                "' cannot be loaded: " + read.error);
    module.set_project(project);
    module.set_template(rules);
    module.set_preferences(preferences);
    module.check_pairs();

    // With an element only that entry is processed, otherwise the whole project; in both cases
    // no_sync ends the work after the comparison.
    if (!element.empty()) {
        core::verbose << "Analyzing element '" << element << "' ...\n";
        module.analyze_element(element);
        if (!no_sync) {
            core::verbose << "starting synchronization ...\n";
            module.sync_element(element);
        }
    } else {
        core::verbose << "Analyzing ...\n";
        module.analyze();
        if (!no_sync) {
            core::verbose << "starting synchronization ...\n";
            module.sync();
        }
    }
    core::verbose << "... done!\n";
    // One failed entry counted by the listener, or one fault recorded by the module itself, is
    // enough for status 2.
    return failed_elements > 0 || module.faults().any() ? elements_failed : 0;
}

}  // namespace

int run(int, char**) {
    const core::time_value now = core::current_time();
    core::verbose << "----- command issued on " << header_date(now) << " - " << header_clock(now)
                  << " -----\n";
    const std::string path = core::application::project_file();
    const std::string element = core::application::project_element();
    const bool no_sync = core::application::no_sync();
    if (path.empty()) {
        std::cerr
            << "missing argument: a project file must be specified. use --help to view the list of command "
               "options.\n";
        return -1;
    }
    // The element is joined to the base folders: one that leads outside them is not the run's to touch.
    if (!element.empty() && !acceptable_element(element)) {
        std::cerr << "invalid argument: the element '" << element
                  << "' must be a relative path inside the project's folders.\n";
        return -1;
    }
    // Only core::exception becomes run_failed here; any other std::exception goes on to the main
    // routine, which logs it and returns -1.
    try {
        return run_project(path, element, no_sync);
    } catch (const core::exception& failure) {
        core::debug << "Program Terminated: " << failure.message() << "\n";
        std::cerr << "Program Terminated: " << failure.message() << "\n";
        return run_failed;
    }
}

void print_comparison(const sync::element& element) {
    core::verbose << comparison_line(element.relative_path, element.state);
    core::verbose << "\n";
}

std::string header_date(core::time_value time) {
    const std::string month = core::format_time("%m", time);
    // Month 12 gives index 11, Dec. std::stoi reads 08 as decimal, so the leading zero does no
    // harm, and the test for an empty text keeps it from throwing.
    const int index = month.empty() ? 0 : std::stoi(month) - 1;
    return std::string(month_names[index]) + core::format_time(" %d %Y", time);
}

std::string header_clock(core::time_value time) {
    return core::format_time("%H:%M:%S", time);
}

// The left column is blank when only the right side has the entry, and the right column is left
// off when only the left side has it. The 8 characters of song.mp3 get 22 blanks, after the name
// on the left and before it on the right, so the right column ends flush.
std::string comparison_line(const std::string& relative_path, int state) {
    const std::string name = core::elide_middle(relative_path, column_width - 3);
    // The subtraction is unsigned: a name longer than the column would wrap to a huge count, so
    // the name has to be cut first.
    const std::string padding(column_width - name.size(), ' ');
    std::string line = state == sync::element::single_right ? std::string(column_width, ' ') : name + padding;
    line += state_marker(state);
    if (state != sync::element::single_left)
        line += padding + name;
    return line;
}

bool acceptable_element(const std::string& relative_path) {
    if (relative_path.empty() || relative_path.front() == '/')
        return false;
    std::string_view rest(relative_path);
    while (true) {
        const auto slash = rest.find('/');
        // Whole segments are compared, so a..b passes while a/../b is refused at its second
        // segment. With no slash left, substr takes the whole rest, so a final .. is caught too.
        if (rest.substr(0, slash) == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        rest.remove_prefix(slash + 1);
    }
}

bool nonexistant_base(const std::string& folder) {
    std::cerr << "Base path not found! The path: \"" << folder << "\" was not found... aborting!\n";
    return false;
}

}  // namespace bv::nogui
