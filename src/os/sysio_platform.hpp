// What sysio.cpp shares with the platform's files that CMake builds beside it (sysio_posix.cpp
// with sysio_linux.cpp or sysio_other_posix.cpp, or sysio_windows.cpp).
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "common/fatal.hpp"

namespace chg {

// The most handed to one read or write: Windows takes an unsigned int count, and Linux moves
// at most 0x7ffff000 bytes a call anyway.
constexpr std::size_t io_max = std::size_t{1} << 30;

constexpr std::size_t io_chunk(std::size_t n) {
  return n < io_max ? n : io_max;
}

// Calls f until it fails for another reason than a signal that interrupted it (EINTR); f
// returns a negative value on failure.
template <class F>
auto retry(F f) {
  for (;;) {
    auto r = f();
    if (r >= 0 || errno != EINTR) return r;
  }
}

// The condition of an open that failed with `err`.
condition open_cond(int err);

// The condition of a creating open that failed with `err`: "file not found" is for the dump
// that went away, so a table that cannot be created where its name points (a link into a
// folder that does not exist) is an open failure like any other.
condition write_open_cond(int err);

// The same for a creating open of `name`, where Windows reports a directory in the way as
// "access denied": that is an open failure, as elsewhere. `err` is the open's errno, taken
// before the status query here can change it.
condition write_open_cond(const char* name, int err);

// The platform's own calls.
extern const char path_separator;
char* working_dir(char* b, std::size_t n);
std::int64_t write_some(int fd, const char* p, std::size_t n);  // at most io_max bytes

// POSIX systems: a file for reading and writing in `folder` that never has a name (Linux's
// O_TMPFILE). Returns its descriptor; -1 on a failure, with errno; no_nameless where the system,
// or the folder's file system, makes no such file.
constexpr int no_nameless = -2;
int open_nameless(const char* folder);

}  // namespace chg
