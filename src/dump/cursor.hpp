// The dump cursor: reads the dump's text strictly forward, a line at a time, from a position
// that can go back to the start of the file (rewind), over the line just read (step back), or
// to a place marked earlier. The text is read through one block buffer and positions are
// offsets in the text, so going back costs nothing while the bytes are still held. The cursor
// alone owns its source, its buffer and its position: the label search, the field reader and
// the stages use only the members below.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dump/text_source.hpp"

namespace chg {

// The first 200 characters of a line, blank-padded: all that the label search and the slice
// reads ever look at.
using c200 = std::array<char, 200>;
constexpr std::int64_t window_width = static_cast<std::int64_t>(std::tuple_size_v<c200>);

// Bytes asked of each read: 256 KiB keeps system calls rare, and a jump past the held bytes
// reads little that is not needed.
constexpr std::size_t dump_block = std::size_t{1} << 18;

// A line as it lies in the cursor's buffer: its text without the line end, and where the
// line after it starts. The text is good until the cursor reads again.
struct held_line {
  std::string_view text;
  std::int64_t next = 0;
};

// A place in the dump: the position, and the start of the line read most recently.
struct mark {
  std::int64_t pos = 0;
  std::int64_t last = 0;
  bool operator==(const mark&) const = default;
};

class dump_cursor {
 public:
  // Reads `src` through a buffer filled at most `block` bytes at a time (small blocks are
  // there for tests of the buffer's edges).
  explicit dump_cursor(text_source src, std::size_t block = dump_block);

  dump_cursor(dump_cursor&&) noexcept = default;
  dump_cursor& operator=(dump_cursor&&) noexcept = default;
  dump_cursor(const dump_cursor&) = delete;
  dump_cursor& operator=(const dump_cursor&) = delete;
  ~dump_cursor() = default;  // the source closes its file

  // Closes the file and lets the buffer go; the cursor then reads nothing more.
  void close();

  // Full path of the dump, for diagnostics.
  const std::string& path() const { return src_.path(); }

  // Reads the line at the position into `w` and moves to the next line; false at the end of
  // the file, where there is no line.
  bool next_line(c200& w);

  // As next_line, but the end of the file is a fatal end-of-file error.
  void read_line(c200& w);

  // The line at the position where it lies in the buffer, for a reader that takes it in place
  // of a window: true when its line feed comes within its first 201 bytes (its text, one CR
  // before the line feed dropped, then fits a window whole). Any other line (a longer one, a
  // last line without a line feed, none at the end of the file) is next_line's to read.
  bool short_line(held_line& line) {
    // Nearly always the whole line is held: one memchr over at most 201 bytes.
    const std::int64_t start = at_.pos;
    if (start < off_ || held_end() - start <= window_width) return short_line_read(line);
    const char* p = data_ + (start - off_);
    const auto* lf =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(window_width) + 1));
    if (lf == nullptr) return false;
    std::string_view text(p, static_cast<std::size_t>(lf - p));
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    line = {text, start + (lf - p) + 1};
    return true;
  }

  // Moves past a line that short_line gave, as next_line would have.
  void take(const held_line& line) { at_ = {line.next, at_.pos}; }

  void step_back() { at_.pos = at_.last; }
  void rewind() { at_ = {0, 0}; }
  mark here() const { return at_; }
  void go_to(mark m) { at_ = m; }

  // The held bytes from offset p on, reading from the source when p is not held; empty when p
  // is the end of the file. Bytes before `keep` (keep <= p) may be dropped on the way.
  std::string_view bytes_from(std::int64_t p, std::int64_t keep);

  // Reads one block more after the held bytes, dropping those before `keep`; false at the end
  // of the file, with nothing read. The held bytes then end further on.
  bool read_more(std::int64_t keep);

  // The held bytes from the position on: what has been read of the file and not yet passed.
  std::int64_t held_ahead() const { return std::max<std::int64_t>(held_end() - at_.pos, 0); }

  // The offset just past the held bytes.
  std::int64_t held_end() const { return off_ + static_cast<std::int64_t>(len_); }

  // The byte at offset p, which must be held.
  char held_byte(std::int64_t p) const { return data_[p - off_]; }

  // The offset just past the next line feed at or after p, or the end of the file.
  std::int64_t skip_line(std::int64_t p);

  // A field read goes through the bytes of the line at the position and, where it needs them,
  // of the lines after it. scan_peek gives the byte `ahead` bytes on (-1 past the end of the
  // file); scan_take moves on by n bytes that scan_peek showed, `line_end` when they end a
  // line. end_scan leaves the position at the start of the line after the one the scan
  // stands in.
  void begin_scan() { scan_ = scan_line_ = at_.pos; }
  int scan_peek(int ahead = 0);
  void scan_take(int n, bool line_end) {
    scan_ += n;
    if (line_end) scan_line_ = scan_;
  }
  void end_scan() { at_ = {skip_line(scan_), scan_line_}; }

 private:
  // Makes the buffer hold byte p, keeping the bytes from `keep` on; false when p is past the
  // end of the file.
  bool hold(std::int64_t p, std::int64_t keep);
  // Empties the buffer, to be filled from offset p on.
  void move_to(std::int64_t p);
  // short_line where the held bytes end within the line's first 201: reads on first.
  bool short_line_read(held_line& line);
  // Where in the buffer's memory the bytes from offset `off` on go: at off's place within a
  // page, so that each read lands at its file offset's place within a page.
  char* place_of(std::int64_t off);

  text_source src_;
  std::size_t block_;
  std::vector<char> store_;  // the buffer's memory, with a page to spare for the placing
  char* data_ = nullptr;     // bytes [off_, off_ + len_) of the text
  std::int64_t off_ = 0;
  std::size_t len_ = 0;
  bool drained_ = false;        // nothing follows off_ + len_ in the text
  mark at_;                     // the position and the line read last
  std::int64_t scan_ = 0;       // a field read's next byte
  std::int64_t scan_line_ = 0;  // the start of that byte's line
};

// Opens `name` in the working directory; diagnostics name it by its full path, or by `path`
// when one is given.
dump_cursor open_dump(const char* name, std::size_t block = dump_block, std::string path = {});

// A cursor over `bytes`, named `path` in diagnostics, read through the same buffer as a file.
dump_cursor memory_dump(std::string bytes, std::string path, std::size_t block = dump_block);

}  // namespace chg
