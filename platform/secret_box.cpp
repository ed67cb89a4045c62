/*
 * Seals and opens byte strings with a key that is read from its file on each call and held only in
 * an object that wipes itself. Both entry points go through user_key, which initialises libsodium
 * before anything else uses it; sealing may make a missing key, opening does not. A sealed string
 * is the nonce, then the authentication tag with the ciphertext, and both functions take their
 * offsets from that order. Calls share no memory; the key file is all they have in common.
 */
#include "platform/secret_box.hpp"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstdio>

#include "platform/paths.hpp"

namespace bv::platform::secret_box {
namespace {

// Wipes the key bytes on every way out of a scope, early returns included. sodium_memzero is not
// optimised away as a plain memset before destruction may be, and the deleted copies keep the
// bytes in one place.
class key {
  public:
    key() = default;
    ~key() { sodium_memzero(bytes.data(), bytes.size()); }
    key(const key&) = delete;
    key& operator=(const key&) = delete;

    std::array<unsigned char, crypto_secretbox_KEYBYTES> bytes{};
};

enum class read_result { read, missing, unusable };

// Only ENOENT counts as missing, since that answer alone lets a new key be made. A symbolic link,
// a file that is not regular or one of another size than the key is unusable.
read_result read_key(const std::string& file, key& out) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT ? read_result::missing : read_result::unusable;
    struct stat status {};
    bool good = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                status.st_size == static_cast<off_t>(out.bytes.size());
    if (good) {
        std::size_t got = 0;
        // A read may be interrupted or bring fewer bytes than asked, so each round goes on at
        // offset got; an early end of file leaves got short and the key unusable.
        while (got < out.bytes.size()) {
            const ssize_t n = ::read(fd, out.bytes.data() + got, out.bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        good = got == out.bytes.size();
    }
    ::close(fd);
    return good ? read_result::read : read_result::unusable;
}

// Writes a new key under a temporary name and links it to the key file's name, so that a process
// racing with this one reads either no key or a whole one, and both end up with the same key.
bool make_key(const std::string& file) {
    ::mkdir(parent_of(file).c_str(), 0700);
    key fresh;
    randombytes_buf(fresh.bytes.data(), fresh.bytes.size());
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".new-%d-%08x", static_cast<int>(::getpid()), randombytes_random());
    const std::string temporary = file + suffix;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    bool good =
        ::fchmod(fd, 0600) == 0 &&
        ::write(fd, fresh.bytes.data(), fresh.bytes.size()) == static_cast<ssize_t>(fresh.bytes.size()) &&
        ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even after a failed write, while its
    // own error still counts.
    good = ::close(fd) == 0 && good;
    // link does not overwrite an existing name. EEXIST means that another process put its key
    // there first, which is a success: user_key reads the file afterwards and so takes the
    // winner's key, not the fresh one.
    if (good && ::link(temporary.c_str(), file.c_str()) != 0 && errno != EEXIST)
        good = false;
    ::unlink(temporary.c_str());
    return good;
}

bool user_key(const std::string& file, key& out, bool create) {
    if (sodium_init() < 0)
        return false;
    switch (read_key(file, out)) {
        case read_result::read:
            return true;
        case read_result::unusable:
            // Never replaced: every credential sealed with it would be lost.
            return false;
        case read_result::missing:
            break;
    }
    return create && make_key(file) && read_key(file, out) == read_result::read;
}

}  // namespace

std::optional<std::string> seal(const std::string& key_file, std::string_view plain) {
    key k;
    if (!user_key(key_file, k, true))
        return std::nullopt;
    // A text of 10 bytes gives 24 (nonce) + 16 (tag) + 10 = 50 bytes.
    std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                          k.bytes.data());
    return sealed;
}

std::optional<std::string> open(const std::string& key_file, std::string_view sealed) {
    constexpr std::size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Without this test the size of the plain text below would wrap around. Exactly 40 bytes is a
    // sealed empty text, which opens to an empty string.
    if (sealed.size() < overhead)
        return std::nullopt;
    key k;
    if (!user_key(key_file, k, false))
        return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
    std::string plain(sealed.size() - overhead, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   sealed.size() - crypto_secretbox_NONCEBYTES, nonce, k.bytes.data()) != 0) {
        return std::nullopt;
    }
    return plain;
}

}  // namespace bv::platform::secret_box
