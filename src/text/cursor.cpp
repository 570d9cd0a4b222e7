#include "text/cursor.hpp"

#include <cstring>
#include <utility>

#include "common/fatal.hpp"
#include "os/sysio.hpp"

namespace chg {

dump_cursor::dump_cursor(text_source src, std::size_t block) : buf_(std::move(src), block) {}

dump_cursor open_dump(const char* name, std::size_t block, std::string path) {
  if (path.empty()) path = full_path(name);
  return dump_cursor(text_source::open(name, std::move(path)), block);
}

namespace {

// The offset just past the next line feed at or after p, or the end of the file.
std::int64_t line_after(block_buffer& buf, std::int64_t p) {
  for (std::string_view b = buf.bytes_from(p, p); !b.empty(); b = buf.bytes_from(p, p)) {
    const std::size_t lf = b.find('\n');
    if (lf != std::string_view::npos) return p + static_cast<std::int64_t>(lf) + 1;
    p = buf.held_end();
  }
  return p;
}

// Copies the first 200 bytes of the line that starts at `start` into w, or fewer, up to its
// line feed or the end of the file: n bytes from p on, with p moved past them and past the
// line feed (one CR before it not copied). True when the line feed or the end of the file
// came first.
bool copy_to_window(block_buffer& buf, std::int64_t start, c200& w, std::int64_t& p,
                    std::size_t& n) {
  while (n < w.size()) {
    const std::string_view b = buf.bytes_from(p, start);
    if (b.empty()) return true;
    const std::string_view want = b.substr(0, w.size() - n);
    const std::size_t lf = want.find('\n');
    const std::size_t take = lf == std::string_view::npos ? want.size() : lf;
    std::memcpy(w.data() + n, want.data(), take);
    n += take;
    p += static_cast<std::int64_t>(take);
    if (lf != std::string_view::npos) {
      ++p;
      n = text_size(w.data(), n);
      return true;
    }
  }
  return false;
}

// Moves p past the end of a line whose first 200 bytes filled the window: its line feed right
// after them (one CR before it, in column 200, then dropped from the window's n bytes), or the
// rest of the line: columns past 200 are never looked at.
void end_full_line(block_buffer& buf, std::int64_t start, c200& w, std::int64_t& p,
                   std::size_t& n) {
  const std::string_view b = buf.bytes_from(p, start);
  if (b.empty()) return;
  if (b[0] != '\n') {
    p = line_after(buf, p);
    return;
  }
  ++p;
  n = text_size(w.data(), n);
}

}  // namespace

void dump_cursor::move_past_line(std::int64_t p, std::int64_t start) {
  at_ = {line_after(buf_, p), start};
}

bool dump_cursor::next_line(c200& w) {
  const std::int64_t start = at_.pos;
  std::int64_t p = start;
  std::size_t n = 0;
  if (!copy_to_window(buf_, start, w, p, n)) end_full_line(buf_, start, w, p, n);
  if (p == start) return false;  // the end of the file: no line
  std::memset(w.data() + n, ' ', w.size() - n);
  at_ = {p, start};
  return true;
}

bool dump_cursor::try_held_line_read(held_line& line) {
  const std::int64_t start = at_.pos;
  const auto most = static_cast<std::size_t>(window_width) + 1;  // the text and its line feed
  std::string_view b = buf_.bytes_from(start, start);
  while (b.size() < most && b.find('\n') == std::string_view::npos && buf_.read_more(start)) {
    b = buf_.bytes_from(start, start);
  }
  const std::size_t lf = b.substr(0, most).find('\n');
  if (lf == std::string_view::npos) return false;
  line = {line_text(b.substr(0, lf)), start + static_cast<std::int64_t>(lf) + 1};
  return true;
}

void dump_cursor::read_line(c200& w) {
  if (!next_line(w)) fail(c_eof, unit_dump, path());
}

}  // namespace chg
