#include "dump/cursor.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "common/fatal.hpp"
#include "common/sysio.hpp"

namespace chg {

namespace {

// Room kept beside a block for the bytes a search keeps from the one before (a label and the
// 200 columns before it), so that the buffer is not grown at each read.
constexpr std::size_t keep_room = 4096;

// The kernel copies a read into memory 3 to 4 times slower when the destination's place within
// a page is a few bytes past the file offset's (measured on Linux, x86-64): reads are placed
// to match.
constexpr std::size_t page = 4096;

// Memory for `bytes` of buffer placed anywhere within a page.
std::size_t store_size(std::size_t bytes) {
  return bytes + 2 * page;
}

}  // namespace

dump_cursor::dump_cursor(text_source src, std::size_t block)
    : src_(std::move(src)), block_(std::max<std::size_t>(block, 1)) {
  store_.resize(store_size(block_ + keep_room));
  data_ = place_of(0);
}

char* dump_cursor::place_of(std::int64_t off) {
  const auto at = reinterpret_cast<std::uintptr_t>(store_.data());
  char* first_page = store_.data() + (page - at % page) % page;
  return first_page + static_cast<std::size_t>(off) % page;
}

dump_cursor open_dump(const char* name, std::size_t block, std::string path) {
  if (path.empty()) path = full_path(name);
  return dump_cursor(text_source::open(name, std::move(path)), block);
}

dump_cursor memory_dump(std::string bytes, std::string path, std::size_t block) {
  auto held = std::make_shared<const std::string>(std::move(bytes));
  auto read = [held](std::int64_t at, char* out, std::size_t n) -> std::size_t {
    const auto from = static_cast<std::size_t>(std::max<std::int64_t>(at, 0));
    if (from >= held->size()) return 0;
    const std::size_t k = std::min(n, held->size() - from);
    std::memcpy(out, held->data() + from, k);
    return k;
  };
  return dump_cursor(text_source(std::move(read), std::move(path)), block);
}

void dump_cursor::close() {
  src_.close();
  store_ = {};
  data_ = nullptr;
  off_ = 0;
  len_ = 0;
  drained_ = true;
}

void dump_cursor::move_to(std::int64_t p) {
  src_.seek(p);
  off_ = p;
  len_ = 0;
  data_ = place_of(p);
  drained_ = false;
}

bool dump_cursor::read_more(std::int64_t keep) {
  if (drained_) return false;
  keep = std::clamp(keep, off_, held_end());
  const auto drop = static_cast<std::size_t>(keep - off_);
  const std::size_t kept = len_ - drop;
  if (drop > 0 || data_ + len_ + block_ > store_.data() + store_.size()) {
    char* to = place_of(keep);
    if (to + kept + block_ > store_.data() + store_.size()) {
      // More is kept than the room beside a block holds: a larger buffer.
      std::vector<char> larger(store_size(kept + block_));
      std::swap(store_, larger);
      to = place_of(keep);
      std::memcpy(to, data_ + drop, kept);
    } else {
      std::memmove(to, data_ + drop, kept);
    }
    data_ = to;
    off_ = keep;
    len_ = kept;
  }
  const std::size_t n = src_.read(data_ + len_, block_);
  if (n == 0) {
    drained_ = true;
    return false;
  }
  len_ += n;
  return true;
}

bool dump_cursor::hold(std::int64_t p, std::int64_t keep) {
  // Behind the buffer, or ahead of it with a gap that need not be read.
  if (p < off_ || p > held_end()) move_to(keep);
  while (p >= held_end()) {
    if (!read_more(std::min(keep, held_end()))) return false;
  }
  return true;
}

std::string_view dump_cursor::bytes_from(std::int64_t p, std::int64_t keep) {
  if (!hold(p, keep)) return {};
  return {data_ + (p - off_), static_cast<std::size_t>(held_end() - p)};
}

std::int64_t dump_cursor::skip_line(std::int64_t p) {
  for (std::string_view b = bytes_from(p, p); !b.empty(); b = bytes_from(p, p)) {
    const std::size_t lf = b.find('\n');
    if (lf != std::string_view::npos) return p + static_cast<std::int64_t>(lf) + 1;
    p = held_end();
  }
  return p;
}

bool dump_cursor::next_line(c200& w) {
  const std::int64_t start = at_.pos;
  std::int64_t p = start;
  // Copy the line's first 200 bytes, or fewer up to its line feed or the end of the file.
  std::size_t n = 0;
  bool ended = false;  // the line feed or the end of the file was seen
  while (n < w.size()) {
    const std::string_view b = bytes_from(p, start);
    if (b.empty()) {
      if (p == start) return false;
      ended = true;
      break;
    }
    const std::string_view want = b.substr(0, w.size() - n);
    const std::size_t lf = want.find('\n');
    const std::size_t take = lf == std::string_view::npos ? want.size() : lf;
    std::memcpy(w.data() + n, want.data(), take);
    n += take;
    p += static_cast<std::int64_t>(take);
    if (lf != std::string_view::npos) {
      ++p;
      // One carriage return before the line feed is not part of the line.
      if (n > 0 && w[n - 1] == '\r') --n;
      ended = true;
      break;
    }
  }
  if (!ended) {
    const std::string_view b = bytes_from(p, start);
    if (!b.empty() && b[0] == '\n') {
      ++p;
      if (w[n - 1] == '\r') --n;
    } else if (!b.empty()) {
      // Columns past 200 are never looked at: skip to the end of the line.
      p = skip_line(p);
    }
  }
  std::memset(w.data() + n, ' ', w.size() - n);
  at_ = {p, start};
  return true;
}

bool dump_cursor::short_line_read(held_line& line) {
  const std::int64_t start = at_.pos;
  const auto most = static_cast<std::size_t>(window_width) + 1;  // the text and its line feed
  std::string_view b = bytes_from(start, start);
  while (b.size() < most && b.find('\n') == std::string_view::npos && read_more(start)) {
    b = bytes_from(start, start);
  }
  const std::size_t lf = b.substr(0, most).find('\n');
  if (lf == std::string_view::npos) return false;
  std::string_view text = b.substr(0, lf);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  line = {text, start + static_cast<std::int64_t>(lf) + 1};
  return true;
}

void dump_cursor::read_line(c200& w) {
  if (!next_line(w)) fail(c_eof, unit_dump, path());
}

int dump_cursor::scan_peek(int ahead) {
  const std::int64_t p = scan_ + ahead;
  if (!hold(p, scan_)) return -1;
  return static_cast<unsigned char>(held_byte(p));
}

}  // namespace chg
