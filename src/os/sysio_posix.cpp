// The operating-system calls on Linux and other POSIX systems; those of Linux alone are in
// sysio_linux.cpp, and their fallbacks elsewhere in sysio_other_posix.cpp.

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "os/sysio.hpp"
#include "os/sysio_platform.hpp"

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
// wait for a slow peer as usual. A descriptor whose flags cannot be read or set is refused (an
// open failure): left without waiting, a read of a slow FIFO would take "nothing yet" for an
// error.
int open_at_once(const char* name, int flags) {
  const int fd = retry([&] { return open(name, flags | O_NONBLOCK | O_CLOEXEC, 0666); });
  if (fd < 0) return fd;
  const int now = fcntl(fd, F_GETFL);
  if (now < 0 || fcntl(fd, F_SETFL, now & ~O_NONBLOCK) < 0) {
    const int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

}  // namespace

std::string stdin_name() {
  return stream_name(0);
}

std::string stdout_name() {
  return stream_name(1);
}

bool is_terminal(std::FILE* f) {
  const int fd = fileno(f);
  return fd >= 0 && isatty(fd) == 1;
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

namespace {

// The null device reads as an empty file; any other character device (a terminal, /dev/zero,
// /dev/urandom) is no dump, and one that seeks would be read for ever.
bool other_device(const struct stat& st) {
  struct stat null;
  return S_ISCHR(st.st_mode) &&
         !(stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && null.st_rdev == st.st_rdev);
}

}  // namespace

int open_read(const char* name, condition& cond) {
  int fd = open_at_once(name, O_RDONLY);
  if (fd < 0) {
    cond = open_cond(errno);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || other_device(st) ||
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

namespace {

// The end of the last whole line of `line` bytes among those written to `fd` so far, -1 where
// the descriptor has no offset (a pipe). The descriptor's offset is where the writes have come
// to, a short one's included. Only lseek: on_stop calls it too.
off_t whole_lines_end(int fd, off_t line) {
  const off_t here = lseek(fd, 0, SEEK_CUR);
  if (here < 0 || line <= 0) return here;
  return here - here % line;
}

}  // namespace

void release_room(int fd, std::int64_t line) {
  const off_t end = whole_lines_end(fd, static_cast<off_t>(line));
  // A truncation at the file's own size still gives back the blocks reserved past it.
  if (end >= 0) retry([&] { return ftruncate(fd, end); });
}

std::size_t whole_write_max(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) ? std::size_t{PIPE_BUF} : 0;
}

// The signals. Only what a signal handler may call runs in on_stop: lseek, ftruncate, raise.

namespace {

// The descriptor guard_room names, -1 for none, and the table's line length: ints that a
// handler reads whole. guard_room sets the length before the descriptor.
volatile std::sig_atomic_t guarded_fd = -1;
volatile std::sig_atomic_t guarded_line = 0;

// A stop while the table is written: the table is cut at the last whole line the writes gave
// it (a write cut short by the signal may have given part of one), which gives back the room
// reserved past that too (ext4 keeps it until the file is emptied or removed, hidden from
// its size and from `ls`), and the signal, at its default again since it came (SA_RESETHAND),
// is raised once more to end the run as it would have ended without this.
extern "C" void on_stop(int sig) {
  const int fd = guarded_fd;
  if (fd >= 0) {
    const off_t end = whole_lines_end(fd, static_cast<off_t>(guarded_line));
    // Nothing is left to do when the cut fails: its result is not needed.
    [[maybe_unused]] const int cut = end >= 0 ? ftruncate(fd, end) : -1;
  }
  raise(sig);
}

constexpr std::array stop_signals{SIGINT, SIGTERM, SIGHUP};

}  // namespace

void set_up_signals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  struct sigaction stop {};
  stop.sa_handler = on_stop;
  stop.sa_flags = static_cast<int>(SA_RESETHAND);  // the top bit of an int on Linux
  // One stop at a time: a second one waits until the first has cut the table.
  sigemptyset(&stop.sa_mask);
  for (int sig : stop_signals) sigaddset(&stop.sa_mask, sig);
  for (int sig : stop_signals) {
    struct sigaction was {};
    if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_DFL) {
      sigaction(sig, &stop, nullptr);
    }
  }
}

void guard_room(int fd, std::int64_t line) {
  if (fd >= 0) guarded_line = static_cast<std::sig_atomic_t>(line);
  guarded_fd = fd;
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
  if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) k = fifo_nothing_yet;
  if (fcntl(fd, F_SETFL, flags) < 0) return -1;
  return k;
}

std::int64_t read_fifo(int fd, char* p, std::size_t n) {
  return retry([&] { return read(fd, p, io_chunk(n)); });
}

std::string temp_folder() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

int open_scratch(const std::string& folder, std::string& path, condition& cond, bool& left) {
  path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += "chgextract-dump.XXXXXX";
  left = false;
  const int fd = open_nameless(folder.empty() ? "." : folder.c_str());
  if (fd == no_nameless) return open_named_scratch(path, cond, left);
  if (fd < 0) cond = write_open_cond(errno);
  return fd;
}

// A stop between the making and the removal would leave the name: the stop signals wait until
// it is gone. A name that cannot be removed is refused, before a byte of the dump is written.
int open_named_scratch(std::string& path, condition& cond, bool& left) {
  sigset_t stops;
  sigset_t was;
  sigemptyset(&stops);
  for (int sig : stop_signals) sigaddset(&stops, sig);
  left = false;
  if (sigprocmask(SIG_BLOCK, &stops, &was) != 0) {
    cond = c_open;
    return -1;
  }
  std::string made = path;  // mkstemp fills in the Xs
  int fd = mkstemp(made.data());
  cond = fd < 0 ? write_open_cond(errno) : c_open;
  if (fd >= 0) {
    path = made;
    left = unlink(made.c_str()) != 0;
    if (left || fcntl(fd, F_SETFD, FD_CLOEXEC) < 0) {
      close(fd);
      fd = -1;
    }
  }
  sigprocmask(SIG_SETMASK, &was, nullptr);
  return fd;
}

}  // namespace chg
