#include "core/smtp/client.hpp"

namespace bv::core::smtp {

class channel {};

client::client() = default;
client::~client() = default;

bool client::add_recipient(const std::string& address, const std::string& name) {
    if (address.empty())
        return false;
    to_.push_back({name, address});
    return true;
}

bool client::connect(const std::string&, std::uint16_t) {
    return false;
}
bool client::send() {
    return false;
}
void client::disconnect() {}

}  // namespace bv::core::smtp
