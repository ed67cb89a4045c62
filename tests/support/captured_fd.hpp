// Test helper: captures what is written to one standard descriptor while alive, from any thread.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace bv::testing {

class captured_fd {
  public:
    explicit captured_fd(int fd) : fd_(fd), saved_(::dup(fd)) {
        char name[] = "/tmp/zarn-capture-XXXXXX";
        file_ = ::mkstemp(name);
        ::unlink(name);
        ::dup2(file_, fd_);
    }
    ~captured_fd() {
        restore();
        ::close(file_);
    }
    captured_fd(const captured_fd&) = delete;
    captured_fd& operator=(const captured_fd&) = delete;

    // Everything written so far; ends the capture.
    std::string text() {
        restore();
        std::string result;
        char buffer[256];
        ::lseek(file_, 0, SEEK_SET);
        for (ssize_t n; (n = ::read(file_, buffer, sizeof buffer)) > 0;)
            result.append(buffer, n);
        return result;
    }

  private:
    void restore() {
        if (saved_ < 0)
            return;
        ::dup2(saved_, fd_);
        ::close(saved_);
        saved_ = -1;
    }
    int fd_, saved_, file_;
};

}  // namespace bv::testing
