// An open file descriptor and the duty to close it: the one owner of a descriptor, so that
// the classes that hold a file need no hand-written moves. Move-only; the destructor closes a
// descriptor still open without a word (a fatal error on the way out is the one reported).
#pragma once

#include <utility>

#include "os/sysio.hpp"

namespace chg {

class file {
 public:
  file() = default;
  explicit file(int fd) : fd_(fd) {}

  file(file&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  file& operator=(file&& o) noexcept {
    if (this != &o) {
      discard();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  file(const file&) = delete;
  file& operator=(const file&) = delete;
  ~file() { discard(); }

  // The descriptor, or -1 when none is held.
  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }

  // Closes the descriptor; false when the system reports a failure (data a write handed on may
  // then be lost). The file holds none afterwards, whatever the result.
  bool close() { return fd_ < 0 || close_file(std::exchange(fd_, -1)); }

 private:
  void discard() {
    if (fd_ >= 0) close_file(std::exchange(fd_, -1));
  }

  int fd_ = -1;
};

}  // namespace chg
