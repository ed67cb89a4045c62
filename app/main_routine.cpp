#include "app/main_routine.hpp"

#include <apr_general.h>
#include <curl/curl.h>

#include <fcntl.h>
#include <unistd.h>
#include <clocale>
#include <csignal>
#include <exception>
#include <string>
#include <vector>

#include "app/modes.hpp"
#include "app/options.hpp"
#include "core/log_channel.hpp"

namespace bv {

namespace {

// The toolkit never sees the real command line: every mode gets this fixed list. Its one entry is
// the program name (the style switch is part of it); the null entry ends the array.
char toolkit_program_name[] = "brevan.exe -style=motif";
char* toolkit_arguments[] = {toolkit_program_name, nullptr};
int toolkit_argument_count = 1;

// Descriptors 0 to 2 that the parent closed are opened on /dev/null, so that no file the program
// opens later takes their place and receives console text.
void open_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1)
            continue;
        const int null_fd = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null_fd >= 0 && null_fd != fd) {
            ::dup2(null_fd, fd);
            ::close(null_fd);
        }
    }
}

}  // namespace

main_services default_services() {
    return {nogui::run,
            gui::run,
            core::filesystem::start_monitoring_thread,
            core::filesystem::stop_monitoring_thread,
            instant::thread::start,
            instant::thread::stop};
}

int main() {
    return main(default_services());
}

int main(const main_services& services) {
    bool monitoring = false, worker = false;
    auto stop_threads = [&] {
        if (worker)
            services.stop_worker();
        worker = false;
        if (monitoring)
            services.stop_monitoring();
        monitoring = false;
    };
    try {
        std::setlocale(LC_ALL, "");
        if (core::application::nogui_mode())
            return services.nogui_run(toolkit_argument_count, toolkit_arguments);
        services.start_monitoring();
        monitoring = true;
        services.start_worker();
        worker = true;
        const int result = services.gui_run(toolkit_argument_count, toolkit_arguments);
        stop_threads();
        return result;
    } catch (const std::exception& failure) {
        core::debug << "Unhandled exception: " << failure.what() << "\n";
        core::debug << "Abnormal program termination!\n";
        try {
            stop_threads();
        } catch (...) {
        }
        return -1;
    }
}

int entry(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    open_standard_descriptors();
    apr_initialize();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int result = core::application::parse_arguments(arguments) ? main() : -1;
    curl_global_cleanup();
    apr_terminate();
    return result;
}

}  // namespace bv
