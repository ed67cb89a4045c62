/*
 * Answers questions about the user's surroundings through the platform layer and starts programs
 * for the user. home_path is the base of data_folder, which in turn is the fallback place for the
 * lock file behind named_mutex.
 */
#include "core/system.hpp"

#include <boost/filesystem/operations.hpp>

#include <cerrno>

#include "platform/environment.hpp"
#include "platform/instance_lock.hpp"
#include "platform/process.hpp"

namespace bv::core {

std::string get_env(const std::string& name) {
    return platform::environment::get(name).value_or("");
}

std::string home_path() {
    const auto drive = platform::environment::get("HOMEDRIVE");
    const auto path = platform::environment::get("HOMEPATH");
    // Either variable alone is enough, the other counting as empty: a drive "C:" without a path
    // gives "C:".
    if (drive || path)
        return drive.value_or("") + path.value_or("");
    // An empty HOME counts as unset; otherwise the data folder would land at the file system's
    // root.
    if (const auto home = platform::environment::get("HOME"); home && !home->empty())
        return *home;
    return platform::environment::account_home();
}

std::string data_folder(std::initializer_list<std::string_view> levels) {
    std::string folder = home_path() + "/.brevan.zarn.2.0";
    for (const std::string_view level : levels)
        (folder += '/') += level;
    return folder;
}

std::string module_path() {
    return platform::environment::executable_path();
}

bool run_command(const std::string& command_line, bool wait) {
    const platform::process::result ran = platform::process::run_shell(command_line, wait);
    // Without wait the status is not looked at, so true then means only that the command started.
    return ran.started && (!wait || ran.status == 0);
}

void shell_open(const std::string& target) {
    platform::process::spawn({"xdg-open", target}, false);
}

namespace {

// The name without a Windows namespace prefix such as "Global\".
std::string lock_name(const std::string& name) {
    const auto slash = name.find_last_of('\\');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string lock_folder() {
    const std::string runtime = get_env("XDG_RUNTIME_DIR");
    // The variable may name a folder that does not exist, so it is checked before use.
    if (!runtime.empty() && boost::filesystem::is_directory(runtime))
        return runtime;
    const std::string data = data_folder();
    // data_folder only builds the path, so the folder is created here for the lock file. The error
    // code overload keeps a failure from throwing out of the mutex's constructor.
    boost::system::error_code ignored;
    boost::filesystem::create_directories(data, ignored);
    return data;
}

}  // namespace

named_mutex::named_mutex(const std::string& name)
    : handle_(std::make_unique<platform::instance_lock>(lock_folder(), lock_name(name))) {
    last_error_ = static_cast<std::uint32_t>(handle_->error());
}

// Defined here, where instance_lock is a complete type, as unique_ptr needs that to delete it.
named_mutex::~named_mutex() = default;

bool named_mutex::already_exists() const {
    // EWOULDBLOCK is the error of a non-blocking lock that someone else holds. Other lock errors
    // answer false.
    return last_error_ == static_cast<std::uint32_t>(EWOULDBLOCK);
}

}  // namespace bv::core
