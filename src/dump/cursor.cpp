#include "dump/cursor.hpp"

#include <algorithm>
#include <cstring>

#include "common/fatal.hpp"
#include "common/sysio.hpp"

namespace chg {

namespace {

// Room kept beside a block for the bytes a search keeps from the previous one (a label and the
// 200 columns before it).
constexpr std::size_t keep_room = 4096;

void move_to(dump_cursor& c, std::int64_t p) {
  // A dump held in memory is held whole: there is nowhere else to go.
  if (c.fd < 0 || (p >= c.off && p <= held_end(c))) return;
  if (!seek_to(c.fd, p)) fail(c_read, unit_dump, c.path);
  c.off = p;
  c.len = 0;
  c.drained = false;
}

}  // namespace

dump_cursor open_dump(const char* name, std::size_t block) {
  dump_cursor c;
  c.path = full_path(name);
  int cond = 0;
  c.fd = open_read(name, cond);
  if (c.fd < 0) fail(cond, unit_dump, c.path);
  c.block = std::max<std::size_t>(block, 1);
  c.buf.resize(c.block + keep_room);
  return c;
}

dump_cursor memory_dump(std::string_view bytes, std::string path) {
  dump_cursor c;
  c.path = std::move(path);
  c.buf.assign(bytes.begin(), bytes.end());
  c.len = bytes.size();
  c.drained = true;
  return c;
}

void close_dump(dump_cursor& c) {
  if (c.fd >= 0) close_file(c.fd);
  c.fd = -1;
  c.buf = {};
  c.len = 0;
  c.drained = true;
}

bool fill(dump_cursor& c, std::int64_t keep) {
  if (c.drained) return false;
  keep = std::clamp(keep, c.off, held_end(c));
  auto drop = static_cast<std::size_t>(keep - c.off);
  if (drop > 0) {
    std::memmove(c.buf.data(), c.buf.data() + drop, c.len - drop);
    c.off = keep;
    c.len -= drop;
  }
  if (c.buf.size() - c.len < c.block) c.buf.resize(c.len + c.block);
  std::int64_t n = read_some(c.fd, c.buf.data() + c.len, c.buf.size() - c.len);
  if (n < 0) fail(c_read, unit_dump, c.path);
  if (n == 0) {
    c.drained = true;
    return false;
  }
  c.len += static_cast<std::size_t>(n);
  return true;
}

int byte_at(dump_cursor& c, std::int64_t p, std::int64_t keep) {
  // Behind the buffer, or ahead of it with a gap that need not be read.
  if (p < c.off || p > held_end(c)) move_to(c, keep);
  while (p >= held_end(c)) {
    if (!fill(c, std::min(keep, held_end(c)))) return -1;
  }
  return static_cast<unsigned char>(c.buf[static_cast<std::size_t>(p - c.off)]);
}

std::int64_t skip_line(dump_cursor& c, std::int64_t p) {
  for (;;) {
    if (byte_at(c, p) < 0) return p;
    const char* b = c.buf.data() + (p - c.off);
    auto n = static_cast<std::size_t>(held_end(c) - p);
    if (const void* lf = std::memchr(b, '\n', n)) return p + (static_cast<const char*>(lf) - b) + 1;
    p = held_end(c);
  }
}

bool next_line(dump_cursor& c, c200& w) {
  std::int64_t p = c.pos;
  if (byte_at(c, p) < 0) return false;
  c.last = p;
  // Copy the line's first 200 bytes, or fewer up to its line feed or the end of the file.
  std::size_t n = 0;
  bool ended = false;  // the line feed or the end of the file was seen
  while (n < w.size()) {
    if (byte_at(c, p, c.last) < 0) {
      ended = true;
      break;
    }
    const char* b = c.buf.data() + (p - c.off);
    std::size_t want = std::min(static_cast<std::size_t>(held_end(c) - p), w.size() - n);
    const void* lf = std::memchr(b, '\n', want);
    std::size_t take = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - b) : want;
    std::memcpy(w.data() + n, b, take);
    n += take;
    p += static_cast<std::int64_t>(take);
    if (lf) {
      ++p;
      // One carriage return before the line feed is not part of the line.
      if (n > 0 && w[n - 1] == '\r') --n;
      ended = true;
      break;
    }
  }
  if (!ended) {
    int b = byte_at(c, p, c.last);
    if (b == '\n') {
      ++p;
      if (w[n - 1] == '\r') --n;
    } else if (b >= 0) {
      // Columns past 200 are never looked at: skip to the end of the line.
      p = skip_line(c, p);
    }
  }
  std::memset(w.data() + n, ' ', w.size() - n);
  c.pos = p;
  return true;
}

void read_line(dump_cursor& c, c200& w) {
  if (!next_line(c, w)) fail(c_eof, unit_dump, c.path);
}

void step_back(dump_cursor& c) {
  c.pos = c.last;
}

void rewind(dump_cursor& c) {
  c.pos = 0;
  c.last = 0;
}

}  // namespace chg
