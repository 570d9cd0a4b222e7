#include "common/sysio.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#include "common/fatal.hpp"

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace chg {

namespace {

#ifdef _WIN32
constexpr char separator = '\\';
char* working_dir(char* b, std::size_t n) {
  return _getcwd(b, static_cast<int>(n));
}
#else
constexpr char separator = '/';
char* working_dir(char* b, std::size_t n) {
  return getcwd(b, n);
}
#endif

condition open_cond(int err) {
  if (err == ENOENT) return c_not_found;
  if (err == EACCES || err == EPERM) return c_perm;
  return c_open;
}

// "File not found" is for the dump that went away; a table that cannot be created where its
// name points (a link into a folder that does not exist) is an open failure like any other.
condition write_open_cond(int err) {
  return err == ENOENT ? c_open : open_cond(err);
}

}  // namespace

bool file_present(const char* name) {
  struct stat st;
  return stat(name, &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string full_path(std::string_view name) {
  std::vector<char> dir(4096);
  while (working_dir(dir.data(), dir.size()) == nullptr) {
    if (errno != ERANGE || dir.size() > (1u << 20)) return std::string(name);
    dir.resize(dir.size() * 2);
  }
  std::string path(dir.data());
  if (path.empty() || path.back() != separator) path += separator;
  path += name;
  return path;
}

#ifdef _WIN32

std::string stdin_name() {
  DWORD mode;
  if (GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) return "CONIN$";
  return "standard input";
}

std::string stdout_name() {
  DWORD mode;
  if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return "CONOUT$";
  return "standard output";
}

void guard_std_streams() {
  // A stream the process was started without reads as empty and writes nowhere, as on Linux.
  if (_get_osfhandle(0) == -1) std::freopen("NUL", "r", stdin);
  if (_get_osfhandle(1) == -1) std::freopen("NUL", "w", stdout);
  if (_get_osfhandle(2) == -1) std::freopen("NUL", "w", stderr);
}

int open_read(const char* name, condition& cond) {
  int fd = _open(name, _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    cond = open_cond(errno);
    return -1;
  }
  if (_lseeki64(fd, 0, SEEK_CUR) < 0) {
    _close(fd);
    cond = c_open;
    return -1;
  }
  return fd;
}

int open_write(const char* name, condition& cond) {
  int fd = _open(name, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) {
    struct stat st;
    // Windows reports a directory in the way as "access denied"; name it as elsewhere.
    cond = (stat(name, &st) == 0 && S_ISDIR(st.st_mode)) ? c_open : write_open_cond(errno);
    return -1;
  }
  return fd;
}

std::int64_t read_some(int fd, char* p, std::size_t n) {
  unsigned chunk = n > (1u << 30) ? (1u << 30) : static_cast<unsigned>(n);
  return _read(fd, p, chunk);
}

bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    unsigned chunk = n > (1u << 30) ? (1u << 30) : static_cast<unsigned>(n);
    int k = _write(fd, p, chunk);
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

bool seek_to(int fd, std::int64_t off) {
  return _lseeki64(fd, off, SEEK_SET) == off;
}

bool close_file(int fd) {
  return _close(fd) == 0;
}

#else

namespace {

std::string stream_name(int fd) {
  if (isatty(fd)) {
    if (const char* t = ttyname(fd)) return t;
  }
  return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
}

}  // namespace

std::string stdin_name() {
  return stream_name(0);
}

std::string stdout_name() {
  return stream_name(1);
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
  // O_NONBLOCK keeps a FIFO without a writer from hanging the open; it is cleared below.
  int fd;
  do fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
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
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int open_write(const char* name, condition& cond) {
  // O_NONBLOCK keeps a FIFO without a reader from hanging the open (it fails with ENXIO
  // instead); it is cleared below, so that writes wait for a slow reader as usual.
  int fd;
  do fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    cond = write_open_cond(errno);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::int64_t read_some(int fd, char* p, std::size_t n) {
  if (n > (std::size_t{1} << 30)) n = std::size_t{1} << 30;
  for (;;) {
    ssize_t k = read(fd, p, n);
    if (k >= 0 || errno != EINTR) return k;
  }
}

bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t k = write(fd, p, n > (std::size_t{1} << 30) ? (std::size_t{1} << 30) : n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

bool seek_to(int fd, std::int64_t off) {
  return lseek(fd, static_cast<off_t>(off), SEEK_SET) == static_cast<off_t>(off);
}

bool close_file(int fd) {
  return close(fd) == 0 || errno == EINTR;
}

#endif

}  // namespace chg
