// The operating-system calls on Linux and other POSIX systems; those of Linux alone are in
// sysio_linux.cpp, and their fallbacks elsewhere in sysio_other_posix.cpp.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/sysio.hpp"
#include "common/sysio_platform.hpp"

namespace chg {

const char path_separator = '/';

char* working_dir(char* b, std::size_t n) {
  return getcwd(b, n);
}

namespace {

std::string stream_name(int fd) {
  if (isatty(fd)) {
    if (const char* t = ttyname(fd)) return t;
  }
  return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
}

// Opens without waiting: a FIFO without a writer (for reading) or a reader (for writing)
// would hang the open forever. Blocking is restored after the open, so that reads and writes
// wait for a slow peer as usual.
int open_at_once(const char* name, int flags) {
  int fd = retry([&] { return open(name, flags | O_NONBLOCK | O_CLOEXEC, 0666); });
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

std::string stdin_name() {
  return stream_name(0);
}

std::string stdout_name() {
  return stream_name(1);
}

bool window_closes_at_exit() {
  return false;
}

void guard_std_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      // open() returns the lowest free descriptor, which is this one.
      if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) < 0) return;
    }
  }
}

int open_read(const char* name, condition& cond) {
  int fd = open_at_once(name, O_RDONLY);
  if (fd < 0) {
    cond = open_cond(errno);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || lseek(fd, 0, SEEK_CUR) < 0) {
    close(fd);
    cond = c_open;
    return -1;
  }
  return fd;
}

int open_write(const char* name, condition& cond) {
  // A FIFO without a reader fails here with ENXIO: an open failure.
  int fd = open_at_once(name, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) {
    cond = write_open_cond(errno);
    return -1;
  }
  return fd;
}

std::int64_t read_some_at(int fd, std::int64_t off, char* p, std::size_t n) {
  return retry([&] { return pread(fd, p, io_chunk(n), static_cast<off_t>(off)); });
}

std::int64_t write_some(int fd, const char* p, std::size_t n) {
  return retry([&] { return write(fd, p, n); });
}

bool close_file(int fd) {
  // Linux releases the descriptor even when close is interrupted, and the data was handed to
  // the system by the writes before: EINTR loses nothing, and a retry could close a
  // descriptor opened since.
  return close(fd) == 0 || errno == EINTR;
}

void release_room(int fd) {
  const off_t here = lseek(fd, 0, SEEK_CUR);
  if (here >= 0) retry([&] { return ftruncate(fd, here); });
}

}  // namespace chg
