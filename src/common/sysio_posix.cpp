// The operating-system calls on Linux and other POSIX systems.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <cstdlib>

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
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
      (!S_ISFIFO(st.st_mode) && lseek(fd, 0, SEEK_CUR) < 0)) {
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

bool reserve_room(int fd, std::int64_t bytes) {
#ifdef __linux__
  constexpr unsigned long ext4_magic = 0xEF53;  // EXT4_SUPER_MAGIC, shared with ext2 and ext3
  struct stat st;
  struct statfs fs;
  if (bytes <= 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fstatfs(fd, &fs) != 0 ||
      static_cast<unsigned long>(fs.f_type) != ext4_magic) {
    return false;
  }
  // Even a failed reservation (ENOSPC) may leave some blocks reserved.
  retry([&] { return fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)); });
  return true;
#else
  (void)fd;
  (void)bytes;
  return false;
#endif
}

void release_room(int fd) {
  const off_t here = lseek(fd, 0, SEEK_CUR);
  if (here >= 0) retry([&] { return ftruncate(fd, here); });
}

void widen_pipe(int fd) {
#if defined(__linux__) && defined(F_SETPIPE_SZ)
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

// A dump that streams: the FIFO's reads, and the temporary file for what is read again.

bool is_fifo(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

// The descriptor stays blocking for read_fifo: only this one read is made without waiting.
std::int64_t read_fifo_now(int fd, char* p, std::size_t n) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return -1;
  std::int64_t k = retry([&] { return read(fd, p, io_chunk(n)); });
  if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) k = fifo_empty;
  if (fcntl(fd, F_SETFL, flags) < 0) return -1;
  return k;
}

bool fifo_writer_left(int fd) {
#ifdef __linux__
  // Linux reports a hang-up on a FIFO opened without waiting only once a writer has come and
  // gone; before any writer came, poll reports nothing.
  struct pollfd q = {fd, POLLIN, 0};
  return retry([&] { return poll(&q, 1, 0); }) > 0 && (q.revents & POLLHUP) != 0;
#else
  (void)fd;
  return false;
#endif
}

std::int64_t read_fifo(int fd, char* p, std::size_t n) {
  return retry([&] { return read(fd, p, io_chunk(n)); });
}

std::string temp_folder() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

int open_scratch(const std::string& folder, std::string& path, condition& cond) {
  path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += "chgextract-dump.XXXXXX";
  std::string made = path;  // mkstemp fills in the Xs
  const int fd = mkstemp(made.data());
  if (fd < 0) {
    cond = write_open_cond(errno);
    return -1;
  }
  path = made;
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  unlink(made.c_str());
  return fd;
}

}  // namespace chg
