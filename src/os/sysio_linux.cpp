// The operating-system calls of Linux alone, beside sysio_posix.cpp: reserving a table's blocks,
// opening an emptied table again, widening a pipe, telling that a FIFO's writer has come and
// gone, and a temporary file that never has a name. CMake builds sysio_other_posix.cpp in their
// place on other POSIX systems.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "os/sysio.hpp"
#include "os/sysio_platform.hpp"

namespace chg {

bool room_pays(int fd) {
  constexpr unsigned long ext4_magic = 0xEF53;  // EXT4_SUPER_MAGIC, shared with ext2 and ext3
  struct stat st;
  struct statfs fs;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fstatfs(fd, &fs) == 0 &&
         static_cast<unsigned long>(fs.f_type) == ext4_magic;
}

void reserve_room(int fd, std::int64_t from, std::int64_t bytes) {
  if (bytes <= 0) return;
  // Even a failed reservation (ENOSPC) may leave some blocks reserved: release_room gives them
  // back.
  retry([&] {
    return fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from), static_cast<off_t>(bytes));
  });
}

int reopen_emptied(const char* name, int fd) {
  struct stat was;
  struct stat now;
  if (fstat(fd, &was) != 0 || !S_ISREG(was.st_mode)) return -1;
  // Without waiting, as the first open: a FIFO put in the table's place meanwhile would hold a
  // plain open until a reader came (and is then refused below). On a regular file the flag
  // changes nothing.
  const int again = retry([&] { return open(name, O_WRONLY | O_NONBLOCK | O_CLOEXEC); });
  if (again < 0) return -1;
  // The same file, not one put in its place since the first open.
  if (fstat(again, &now) != 0 || now.st_dev != was.st_dev || now.st_ino != was.st_ino) {
    close(again);
    return -1;
  }
  return again;
}

void widen_pipe(int fd) {
#ifdef F_SETPIPE_SZ
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  const int now = fcntl(fd, F_GETPIPE_SZ);
  // An unprivileged process may not pass /proc/sys/fs/pipe-max-size (1 MiB by default) or its
  // share of pipe memory: a smaller size is tried then.
  for (int size = 1 << 20; size > now; size /= 2) {
    if (fcntl(fd, F_SETPIPE_SZ, size) >= 0) return;
  }
#else
  (void)fd;
#endif
}

int open_nameless(const char* folder) {
#ifdef O_TMPFILE
  const int fd = retry([&] { return open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); });
  // File systems without such files refuse them with EOPNOTSUPP; a kernel before 3.11 takes
  // the flag for O_DIRECTORY and refuses to open a folder for writing (EISDIR), or the flag
  // itself (EINVAL).
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) return no_nameless;
  return fd;
#else
  (void)folder;
  return no_nameless;
#endif
}

bool fifo_writer_left(int fd) {
  // Linux reports a hang-up on a FIFO opened without waiting only once a writer has come and
  // gone; before any writer came, poll reports nothing.
  struct pollfd q = {fd, POLLIN, 0};
  return retry([&] { return poll(&q, 1, 0); }) > 0 && (q.revents & POLLHUP) != 0;
}

}  // namespace chg
