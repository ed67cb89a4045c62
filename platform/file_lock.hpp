// An exclusive advisory lock on one file, held for the object's life: the way processes of this user
// take turns at something that two of them must not do at once. The kernel releases it when the
// holder dies; the file is never removed (a waiter would then lock a file that no one else sees).
// Not copyable: it owns a descriptor. An object is used by one thread; any thread may make one.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace bv::platform {

class file_lock {
  public:
    // Opens the file (creating it, mode 0600, when create is set) and waits until this object holds
    // the lock. Once it has waited for longer than patience, it calls waiting once and goes on waiting.
    file_lock(const std::string& path, bool create, const std::function<void()>& waiting = {},
              std::chrono::milliseconds patience = std::chrono::seconds(1));
    // Opens the file, creating it, and tries the lock once: EWOULDBLOCK while another holder has it.
    struct no_wait_t {};
    static constexpr no_wait_t no_wait{};
    file_lock(const std::string& path, no_wait_t);
    ~file_lock();
    file_lock(const file_lock&) = delete;
    file_lock& operator=(const file_lock&) = delete;

    // 0 when this object holds the lock, else the errno of the open or of the lock (ENOENT for a
    // missing file that was not to be created).
    int error() const { return error_; }

  private:
    // Opens the file; false, with error_ set, when it cannot be opened.
    bool open(const std::string& path, bool create);
    // Lets the descriptor go unless this object holds the lock.
    void keep_only_if_held();

    int fd_ = -1;
    int error_ = 0;
};

}  // namespace bv::platform
