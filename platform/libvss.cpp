#include "platform/libvss.hpp"

#include <cstring>

namespace bv::platform::libvss {
namespace {

// No shadow-copy service on Linux: files held open by other programs are read as they are.
class system_library_type : public library {
  public:
    bool load_dll(const std::string&) override { return false; }
    void add_volume(const std::string&) override {}
    bool initialize() override { return false; }
    int get_last_error() override { return not_implemented; }
    void get_shadow_path(const std::string& path, char* buffer, std::size_t size) override {
        if (size == 0)
            return;
        const std::size_t n = path.size() < size ? path.size() : size - 1;
        std::memcpy(buffer, path.data(), n);
        buffer[n] = '\0';
    }
    void shutdown() override {}
};

}  // namespace

library& system_library() {
    static system_library_type instance;
    return instance;
}

}  // namespace bv::platform::libvss
