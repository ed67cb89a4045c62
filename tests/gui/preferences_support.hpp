// Support of the preferences tests: the dialog opened from the main window's Preferences button with
// a drive of its own, OK pressed as a person would, the stored "globals", the start-at-log-in
// entries in temporary folders, and a credential key the user's data folder cannot give. GUI thread.
#pragma once

#include <QTest>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/application.hpp"
#include "core/system.hpp"
#include "gui/dialogs/preferences.hpp"
#include "gui/main_dialog.hpp"
#include "sync/data_store.hpp"
#include "sync/preferences.hpp"
#include "tests/gui/window_support.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_folder.hpp"

namespace bv::testing {

// Fresh autostart folders for each test, the user's and the machine's: accepting the dialog
// writes or removes the machine-wide entry too, which as root would otherwise reach /etc/xdg.
class preferences_fixture {
  public:
    void init() {
        core::application::program_options.profile = "default";
        config_home_.emplace();
        machine_.emplace();
        machine_env_.emplace("XDG_CONFIG_DIRS", machine_->path().string());
    }
    void cleanup() {
        machine_env_.reset();
        machine_.reset();
        config_home_.reset();
    }
    std::filesystem::path autostart_entry(bool all_users) const {
        return (all_users ? machine_->path() : config_home_->path()) / "autostart" / "Zarn 2.0.desktop";
    }

  private:
    std::optional<temp_config_home> config_home_;
    std::optional<temp_folder> machine_;
    std::optional<scoped_env> machine_env_;
};

// Scripts the dialog's run and clicks the window's Preferences button; drive gets the dialog and
// answers its result. Any other answer of the seam is scripted by the drive, after the dialog's.
inline void open_preferences(gui::main_dialog& window, modal_recorder& seam,
                             std::function<int(gui::preferences::dialog&)> drive) {
    seam.answer_dialog(
        [drive](QDialog& shown) { return drive(dynamic_cast<gui::preferences::dialog&>(shown)); });
    window.mainPreferencesButton->click();
}

inline int press_ok(gui::preferences::dialog& box) {
    box.buttonOk->click();
    return box.result();
}

inline std::filesystem::path globals_path() {
    return core::application::preferences_store(core::application::profile()).path("globals");
}

inline sync::preferences::object stored_preferences() {
    sync::preferences::object loaded;
    core::application::preferences_store(core::application::profile()).load("globals", loaded);
    return loaded;
}

// A folder in place of the user's credential key while alive; the key that was there comes back.
class unusable_key {
  public:
    unusable_key() {
        if (std::filesystem::exists(key_))
            std::filesystem::rename(key_, saved_);
        std::filesystem::create_directories(key_ / "inside");
    }
    ~unusable_key() {
        std::filesystem::remove_all(key_);
        if (std::filesystem::exists(saved_))
            std::filesystem::rename(saved_, key_);
    }
    unusable_key(const unusable_key&) = delete;
    unusable_key& operator=(const unusable_key&) = delete;

  private:
    std::filesystem::path key_ = core::data_folder() + "/credential.key";
    std::filesystem::path saved_ = core::data_folder() + "/credential.key.saved";
};

}  // namespace bv::testing
