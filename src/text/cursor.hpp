// The dump cursor: reads the dump's text a line at a time, forward from a position that can
// go back to the start of the file (rewind) or to a place marked earlier (here, go_to). The
// text comes through the cursor's block buffer, and positions are offsets in the text, so
// going back costs nothing while the bytes are still held. The cursor owns the buffer and the
// position; the label search and the line-field read read the buffer through buffer() from the
// position on, and move the position when they are done.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "text/block_buffer.hpp"
#include "text/line_end.hpp"
#include "text/text_source.hpp"

namespace chg {

// The first 200 characters of a line, blank-padded: all that the label search and the slice
// reads ever look at.
using c200 = std::array<char, 200>;
constexpr std::int64_t window_width = static_cast<std::int64_t>(std::tuple_size_v<c200>);

// A line as it lies in the cursor's buffer: its text without the line end, and where the
// line after it starts. The text is good until the buffer reads again.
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
  // Reads `src` through a buffer filled at most `block` bytes at a time.
  explicit dump_cursor(text_source src, std::size_t block = dump_block);

  // Closes the file and lets the buffer go; the cursor then reads nothing more.
  void close() { buf_.close(); }

  // Full path of the dump, for diagnostics.
  const std::string& path() const { return buf_.path(); }

  // Reads the line at the position into `w` and moves to the next line; false at the end of
  // the file, where there is no line.
  bool next_line(c200& w);

  // As next_line, but the end of the file is a fatal end-of-file error.
  void read_line(c200& w);

  // Tries to give the line at the position where it lies in the buffer, for a reader that
  // takes it in place of a window: true when its line feed comes within its first 201 bytes
  // (its text, one CR before the line feed dropped, then fits a window whole). Any other line
  // (a longer one, a last line without a line feed, none at the end of the file) is
  // next_line's to read. The position stays.
  bool try_held_line(held_line& line) {
    // Nearly always the whole line is held: one memchr over at most 201 bytes.
    const std::int64_t start = at_.pos;
    const std::string_view b = buf_.bytes_from(start, start);
    if (b.size() <= static_cast<std::size_t>(window_width)) return try_held_line_read(line);
    const char* p = b.data();
    const auto* lf =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(window_width) + 1));
    if (lf == nullptr) return false;
    line = {line_text({p, static_cast<std::size_t>(lf - p)}), start + (lf - p) + 1};
    return true;
  }

  // Moves past a line that try_held_line gave, as next_line would have.
  void move_past(const held_line& line) { at_ = {line.next, at_.pos}; }

  // Moves to the start of the line after the one that starts at `start` and holds offset p
  // (p >= start), with that line as the one read last: where a read that went through the
  // line's bytes up to p leaves the position.
  void move_past_line(std::int64_t p, std::int64_t start);

  void rewind() { at_ = {0, 0}; }
  mark here() const { return at_; }
  void go_to(mark m) { at_ = m; }

  // The held bytes from the position on: what has been read of the file and not yet passed.
  std::int64_t held_ahead() const { return std::max<std::int64_t>(buf_.held_end() - at_.pos, 0); }

  // The buffer, for the readers that look through its bytes from the position on.
  block_buffer& buffer() { return buf_; }

 private:
  // try_held_line where the held bytes do not reach past the line's first 201: reads on first.
  bool try_held_line_read(held_line& line);

  block_buffer buf_;
  mark at_;  // the position and the line read last
};

// Opens `name` in the working directory; diagnostics name it by its full path, or by `path`
// when one is given.
dump_cursor open_dump(const char* name, std::size_t block = dump_block, std::string path = {});

}  // namespace chg
