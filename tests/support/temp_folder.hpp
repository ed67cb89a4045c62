// Test helper: a fresh folder under TMPDIR, removed with everything in it when the helper goes, even
// entries that a test made read-only.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <concepts>
#include <filesystem>
#include <fstream>
#include <string>

namespace bv::testing {

class temp_folder {
  public:
    // The folder's name is the prefix followed by six random characters.
    explicit temp_folder(const std::string& prefix = "zarn-") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (const char* made = ::mkdtemp(pattern.data()))
            path_ = made;
    }
    ~temp_folder() {
        std::error_code ignored;
        for (const auto& e : std::filesystem::recursive_directory_iterator(path_, ignored)) {
            if (!e.is_symlink())
                ::chmod(e.path().c_str(), 0755);
        }
        std::filesystem::remove_all(path_, ignored);
    }
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, const std::string& text = "x") {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A path of another library (Boost's) is taken by its text.
template <class Path>
concept foreign_path = !std::same_as<Path, std::filesystem::path> && requires(const Path& path) {
    { path.string() } -> std::convertible_to<std::string>;
};

inline void write_file(const foreign_path auto& path, const std::string& text = "x") {
    write_file(std::filesystem::path(path.string()), text);
}

inline std::string read_file(const foreign_path auto& path) {
    return read_file(std::filesystem::path(path.string()));
}

}  // namespace bv::testing
