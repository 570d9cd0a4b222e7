/*
 * Sorts failed opens into conditions, completes file names for diagnostics and writes buffers out
 * whole. The error number is passed in, so a later system call that changes errno cannot alter the
 * verdict.
 */
#include "os/sysio.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "os/sysio_platform.hpp"

namespace chg {

condition open_cond(int err) {
  if (err == ENOENT) return c_not_found;
  if (err == EACCES || err == EPERM) return c_perm;
  return c_open;
}

condition write_open_cond(int err) {
  // A file to be created cannot itself be missing: ENOENT here means its path is.
  return err == ENOENT ? c_open : open_cond(err);
}

condition write_open_cond(const char* name, int err) {
  struct stat st;
  // A directory is an open failure whatever `err` says, even EACCES.
  return (stat(name, &st) == 0 && S_ISDIR(st.st_mode)) ? c_open : write_open_cond(err);
}

bool window_closes_at_exit(unsigned long processes, bool input_is_console) {
  return processes == 1 && input_is_console;
}

bool file_present(const char* name) {
  struct stat st;
  return stat(name, &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string full_path(std::string_view name) {
  // A name from the root (on Windows, also one from a drive) is its own full path: a caller
  // from another language names files anywhere.
  const bool from_root = !name.empty() && (name[0] == '/' || name[0] == path_separator);
  if (from_root || (path_separator == '\\' && name.size() > 1 && name[1] == ':')) {
    return std::string(name);
  }
  std::vector<char> dir(4096);
  while (working_dir(dir.data(), dir.size()) == nullptr) {
    // Only ERANGE is worth a larger buffer; the last one tried is 2 MiB.
    if (errno != ERANGE || dir.size() > (1u << 20)) return std::string(name);
    dir.resize(dir.size() * 2);
  }
  std::string path(dir.data());
  // In the root, "/" and "a" give "/a", not "//a".
  if (path.empty() || path.back() != path_separator) path += path_separator;
  path += name;
  return path;
}

bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    std::int64_t k = write_some(fd, p, io_chunk(n));
    // A count of 0 ends it too, or the loop would never finish.
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

}  // namespace chg
