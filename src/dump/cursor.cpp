#include "dump/cursor.hpp"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "common/fatal.hpp"
#include "common/sysio.hpp"
#include "dump/label_search.hpp"

namespace chg {

namespace {

constexpr std::int64_t window = static_cast<std::int64_t>(std::tuple_size_v<c200>);

// Room kept beside a block for the bytes a search keeps from the one before (a label and the
// 200 columns before it), so that the buffer is not grown at each read.
constexpr std::size_t keep_room = 4096;

}  // namespace

// The buffer's steps. The buffer holds bytes [off, off + len) of the file; every step that
// needs byte p first makes the buffer hold it, keeping the bytes from `keep` on.
struct cursor_buffer {
  static std::int64_t end(const dump_cursor& c) { return c.off + static_cast<std::int64_t>(c.len); }

  static const char* at(const dump_cursor& c, std::int64_t p) { return c.buf.data() + (p - c.off); }

  static std::int64_t offset(const dump_cursor& c, const char* p) {
    return c.off + (p - c.buf.data());
  }

  // Empties the buffer, to be filled from p on. Text offset p of a UTF-16 dump is the unit
  // after the byte-order mark and p units.
  static void move_to(dump_cursor& c, std::int64_t p) {
    const std::int64_t from = c.form == dump_cursor::text::bytes ? p : 2 + 2 * p;
    if (c.fd >= 0 && !seek_to(c.fd, from)) fail(c_read, unit_dump, c.path);
    c.src_at = from;
    c.off = p;
    c.len = 0;
    c.drained = false;
  }

  // Up to n bytes of the file, as they stand; 0 at its end.
  static std::int64_t read_bytes(dump_cursor& c, char* out, std::size_t n) {
    if (c.fd >= 0) {
      std::int64_t k = read_some(c.fd, out, n);
      if (k < 0) fail(c_read, unit_dump, c.path);
      return k;
    }
    const auto left = static_cast<std::int64_t>(c.src.size()) - c.src_at;
    const auto k =
        static_cast<std::size_t>(std::clamp<std::int64_t>(left, 0, static_cast<std::int64_t>(n)));
    if (k == 0) return 0;
    std::memcpy(out, c.src.data() + c.src_at, k);
    c.src_at += static_cast<std::int64_t>(k);
    return static_cast<std::int64_t>(k);
  }

  // Up to n bytes of the text; 0 at its end. A plain dump is its bytes. A UTF-16 dump is read
  // as up to n units, each decoded to one byte; a read that ends inside a unit reads its
  // second byte too, and a unit without one at the end of the file is dropped.
  static std::int64_t read_text(dump_cursor& c, char* out, std::size_t n) {
    if (c.form == dump_cursor::text::bytes) return read_bytes(c, out, n);
    if (c.units.size() < 2 * n) c.units.resize(2 * n);
    char* u = c.units.data();
    std::int64_t k = read_bytes(c, u, 2 * n);
    if (k % 2 != 0) k += read_bytes(c, u + k, 1);
    const auto whole = static_cast<std::size_t>(k / 2);
    const bool le = c.form == dump_cursor::text::utf16le;
    for (std::size_t i = 0; i < whole; ++i) {
      const unsigned b0 = static_cast<unsigned char>(u[2 * i]);
      const unsigned b1 = static_cast<unsigned char>(u[2 * i + 1]);
      const unsigned unit = le ? b0 | (b1 << 8) : (b0 << 8) | b1;
      out[i] = unit < 128 ? static_cast<char>(unit) : '?';
    }
    return static_cast<std::int64_t>(whole);
  }

  // Reads the byte-order mark, if there is one, and stands at the start of the text.
  static void start(dump_cursor& c) {
    char bom[2];
    std::int64_t k = read_bytes(c, bom, 2);
    if (k == 1) k += read_bytes(c, bom + 1, 1);
    if (k == 2 && bom[0] == '\xFF' && bom[1] == '\xFE') c.form = dump_cursor::text::utf16le;
    if (k == 2 && bom[0] == '\xFE' && bom[1] == '\xFF') c.form = dump_cursor::text::utf16be;
    move_to(c, 0);
  }

  // Reads at most one block after the held bytes, dropping those before `keep`; false at the
  // end of the file.
  static bool fill(dump_cursor& c, std::int64_t keep) {
    if (c.drained) return false;
    keep = std::clamp(keep, c.off, end(c));
    auto drop = static_cast<std::size_t>(keep - c.off);
    if (drop > 0) {
      std::memmove(c.buf.data(), c.buf.data() + drop, c.len - drop);
      c.off = keep;
      c.len -= drop;
    }
    if (c.buf.size() - c.len < c.block) c.buf.resize(c.len + c.block);
    const std::int64_t n = read_text(c, c.buf.data() + c.len, c.block);
    if (n == 0) {
      c.drained = true;
      return false;
    }
    c.len += static_cast<std::size_t>(n);
    ++c.fills;
    return true;
  }

  // Makes the buffer hold byte p (keep <= p); false when p is past the end of the file.
  static bool hold(dump_cursor& c, std::int64_t p, std::int64_t keep) {
    // Behind the buffer, or ahead of it with a gap that need not be read.
    if (p < c.off || p > end(c)) move_to(c, keep);
    while (p >= end(c)) {
      if (!fill(c, std::min(keep, end(c)))) return false;
    }
    return true;
  }

  // The offset just past the next line feed at or after p, or the end of the file.
  static std::int64_t skip_line(dump_cursor& c, std::int64_t p) {
    while (hold(c, p, p)) {
      const char* b = at(c, p);
      auto n = static_cast<std::size_t>(end(c) - p);
      const void* lf = std::memchr(b, '\n', n);
      if (lf != nullptr) {
        std::int64_t next = offset(c, static_cast<const char*>(lf)) + 1;
        c.work += next - p;
        return next;
      }
      c.work += static_cast<std::int64_t>(n);
      p = end(c);
    }
    return p;
  }

  // The label search over the held bytes: memchr and memcmp over the buffer rather than a
  // window per line. A hit is checked by looking back for its line's start, at most 200
  // bytes; a line whose window cannot hold the label is then skipped at once.
  static bool find(dump_cursor& c, std::string_view label) {
    const auto n = static_cast<std::int64_t>(label.size());
    std::int64_t s = c.at.pos;  // where the search goes on
    std::int64_t ls = s;        // the start of a line at or before s
    bool skipping = false;      // s lies in a line that cannot hold the label in its window
    bool more = hold(c, s, s);
    while (more) {
      const std::int64_t e = end(c);
      if (skipping) {
        const void* lf = std::memchr(at(c, s), '\n', static_cast<std::size_t>(e - s));
        std::int64_t to = lf != nullptr ? offset(c, static_cast<const char*>(lf)) + 1 : e;
        c.work += to - s;
        s = to;
        if (lf != nullptr) {
          ls = s;
          skipping = false;
        }
      }
      if (!skipping) {
        std::size_t k = find_label({at(c, s), static_cast<std::size_t>(e - s)}, label);
        if (k != std::string_view::npos) {
          const std::int64_t h = s + static_cast<std::int64_t>(k);
          c.work += h + n - s;
          // The label must end within column 200, so its line must start at or after need.
          const std::int64_t need = h + n - window;
          const std::int64_t lo = std::max(ls, need);
          std::int64_t q = h;
          while (q > lo && *at(c, q - 1) != '\n') --q;
          c.work += h - q;
          if (q > lo || q == ls || (q == need && *at(c, q - 1) == '\n')) {
            c.at = {q, q};
            return true;
          }
          s = h;
          skipping = true;
          continue;
        }
        c.work += e - s;
        s = std::max(s, e - (n - 1));
      }
      // Keep what a label that runs over the block's end needs: its first bytes and the 200
      // columns before them.
      more = fill(c, std::min(s, std::max(ls, s - window - n)));
    }
    // No line holds it: the position is the end of the file.
    c.at = {end(c), end(c)};
    return false;
  }
};

namespace {
using cb = cursor_buffer;
}  // namespace

dump_cursor open_dump(const char* name, std::size_t block) {
  dump_cursor c;
  c.path = full_path(name);
  condition cond = c_open;
  c.fd = open_read(name, cond);
  if (c.fd < 0) fail(cond, unit_dump, c.path);
  c.block = std::max<std::size_t>(block, 1);
  c.buf.resize(c.block + keep_room);
  cb::start(c);
  return c;
}

dump_cursor memory_dump(std::string bytes, std::string path, std::size_t block) {
  dump_cursor c;
  c.path = std::move(path);
  c.src = std::move(bytes);
  c.block = std::max<std::size_t>(block, 1);
  c.buf.resize(std::min(c.block, c.src.size()) + keep_room);
  cb::start(c);
  return c;
}

void close_dump(dump_cursor& c) {
  if (c.fd >= 0) close_file(c.fd);
  c.fd = -1;
  c.src = {};
  c.units = {};
  c.buf = {};
  c.off = 0;
  c.len = 0;
  c.drained = true;
}

bool next_line(dump_cursor& c, c200& w) {
  const std::int64_t start = c.at.pos;
  std::int64_t p = start;
  if (!cb::hold(c, p, p)) return false;
  // Copy the line's first 200 bytes, or fewer up to its line feed or the end of the file.
  std::size_t n = 0;
  bool ended = false;  // the line feed or the end of the file was seen
  while (n < w.size()) {
    if (!cb::hold(c, p, start)) {
      ended = true;
      break;
    }
    const char* b = cb::at(c, p);
    std::size_t want = std::min(static_cast<std::size_t>(cb::end(c) - p), w.size() - n);
    const void* lf = std::memchr(b, '\n', want);
    std::size_t take = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - b) : want;
    std::memcpy(w.data() + n, b, take);
    n += take;
    p += static_cast<std::int64_t>(take);
    c.work += static_cast<std::int64_t>(take);
    if (lf) {
      ++p;
      ++c.work;
      // One carriage return before the line feed is not part of the line.
      if (n > 0 && w[n - 1] == '\r') --n;
      ended = true;
      break;
    }
  }
  if (!ended && cb::hold(c, p, start)) {
    if (*cb::at(c, p) == '\n') {
      ++p;
      ++c.work;
      if (w[n - 1] == '\r') --n;
    } else {
      // Columns past 200 are never looked at: skip to the end of the line.
      p = cb::skip_line(c, p);
    }
  }
  std::memset(w.data() + n, ' ', w.size() - n);
  c.at = {p, start};
  return true;
}

void read_line(dump_cursor& c, c200& w) {
  if (!next_line(c, w)) fail(c_eof, unit_dump, c.path);
}

bool find_line(dump_cursor& c, std::string_view label) {
  return cb::find(c, label);
}

void step_back(dump_cursor& c) {
  c.at.pos = c.at.last;
}

void rewind(dump_cursor& c) {
  c.at = {0, 0};
}

mark here(const dump_cursor& c) {
  return c.at;
}

void go_to(dump_cursor& c, mark m) {
  c.at = m;
}

void begin_scan(dump_cursor& c) {
  c.scan = c.scan_line = c.at.pos;
}

int scan_peek(dump_cursor& c, int ahead) {
  std::int64_t p = c.scan + ahead;
  if (!cb::hold(c, p, c.scan)) return -1;
  ++c.work;
  return static_cast<unsigned char>(*cb::at(c, p));
}

void scan_take(dump_cursor& c, int n, bool line_end) {
  c.scan += n;
  if (line_end) c.scan_line = c.scan;
}

void end_scan(dump_cursor& c) {
  c.at = {cb::skip_line(c, c.scan), c.scan_line};
}

std::int64_t examined(const dump_cursor& c) {
  return c.work;
}

std::int64_t fills(const dump_cursor& c) {
  return c.fills;
}

}  // namespace chg
