// The operating-system calls on Windows.

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "os/sysio.hpp"
#include "os/sysio_platform.hpp"

namespace chg {

const char path_separator = '\\';

char* working_dir(char* b, std::size_t n) {
  return _getcwd(b, static_cast<int>(n));
}

namespace {

std::string console_name(DWORD handle, const char* console, const char* other) {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(handle), &mode) ? console : other;
}

}  // namespace

std::string stdin_name() {
  return console_name(STD_INPUT_HANDLE, "CONIN$", "standard input");
}

std::string stdout_name() {
  return console_name(STD_OUTPUT_HANDLE, "CONOUT$", "standard output");
}

bool is_terminal(std::FILE* f) {
  const int fd = _fileno(f);
  return fd >= 0 && _isatty(fd) != 0;
}

bool window_closes_at_exit() {
  DWORD ids[2];
  DWORD mode;
  const DWORD processes = GetConsoleProcessList(ids, 2);
  return window_closes_at_exit(processes,
                               GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0);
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
    const int err = errno;  // before any other call can change it
    cond = write_open_cond(name, err);
    return -1;
  }
  return fd;
}

// ReadFile at the offset an OVERLAPPED names, on the descriptor's handle: Windows' one call
// that reads at an offset without a seek first. The end of the file is ERROR_HANDLE_EOF.
std::int64_t read_some_at(int fd, std::int64_t off, char* p, std::size_t n) {
  // The C runtime gives a descriptor's handle as an integer, whatever tidy says of the cast.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) return -1;
  OVERLAPPED at{};
  const auto u = static_cast<std::uint64_t>(off);
  at.Offset = static_cast<DWORD>(u & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(u >> 32);
  DWORD got = 0;
  if (ReadFile(h, p, static_cast<DWORD>(io_chunk(n)), &got, &at)) return got;
  return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

std::int64_t write_some(int fd, const char* p, std::size_t n) {
  return _write(fd, p, static_cast<unsigned>(n));
}

bool close_file(int fd) {
  return _close(fd) == 0;
}

// On Windows nothing is reserved (no measurement has shown a gain there), and a table is no pipe.
bool room_pays(int) {
  return false;
}

void reserve_room(int, std::int64_t, std::int64_t) {}

// A table cut short by a failed write still ends with a whole line there; a device (NUL) has no
// size to cut, and the failure to cut it is of no matter.
void release_room(int fd, std::int64_t line) {
  const std::int64_t here = _lseeki64(fd, 0, SEEK_CUR);
  if (here > 0 && line > 0) _chsize_s(fd, here - here % line);
}

int reopen_emptied(const char*, int) {
  return -1;
}

std::size_t whole_write_max(int) {
  return 0;
}

void widen_pipe(int) {}

// A failed write fails there already (Windows has no SIGPIPE or SIGXFSZ), and nothing is
// reserved that a stop would have to give back.
void set_up_signals() {}

void guard_room(int, std::int64_t) {}

// Windows has no FIFO in a folder: no dump streams, and nothing is kept in a temporary file.

bool is_fifo(int) {
  return false;
}

std::int64_t read_fifo_now(int, char*, std::size_t) {
  return -1;
}

bool fifo_writer_left(int) {
  return false;
}

std::int64_t read_fifo(int, char*, std::size_t) {
  return -1;
}

std::string temp_folder() {
  return ".";
}

int open_scratch(const std::string&, std::string& path, condition& cond, bool& left) {
  path.clear();
  cond = c_open;
  left = false;
  return -1;
}

int open_named_scratch(std::string& path, condition& cond, bool& left) {
  return open_scratch({}, path, cond, left);
}

}  // namespace chg
