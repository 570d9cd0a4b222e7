// The dump cursor: reads dump.txt strictly forward, a line at a time, from a position that can
// go back to the start of the file (rewind), over the line just read (step back), or to a
// place marked earlier. The file is read through one block buffer and positions are byte
// offsets, so going back costs nothing while the bytes are still held. The cursor alone reads
// and writes its buffer and its position: the label search, the field reader and the stages
// use only the operations below.
//
// A dump that starts with a UTF-16 byte-order mark (FF FE little-endian, FE FF big-endian, as
// Windows PowerShell 5.1 writes `>` redirections) is read as the text it holds: each code unit
// below 128 is that byte, any other one byte '?', and a lone last byte is dropped. Positions
// are then offsets in that text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace chg {

// The first 200 characters of a line, blank-padded: all that the label search and the slice
// reads ever look at.
using c200 = std::array<char, 200>;

// Bytes asked of each read: 256 KiB keeps system calls rare, and a jump past the held bytes
// reads little that is not needed.
constexpr std::size_t dump_block = std::size_t{1} << 18;

// A place in the dump: the position, and the start of the line read most recently.
struct mark {
  std::int64_t pos = 0;
  std::int64_t last = 0;
  bool operator==(const mark&) const = default;
};

class dump_cursor {
 public:
  std::string path;  // full path, for diagnostics

 private:
  int fd = -1;            // -1: the bytes come from src
  std::string src;        // the dump, for a cursor over memory
  std::vector<char> buf;  // bytes [off, off + len) of the file
  std::size_t block = dump_block;
  std::int64_t off = 0;
  std::size_t len = 0;
  bool drained = false;        // nothing follows off + len in the file
  mark at;                     // the position and the line read last
  std::int64_t scan = 0;       // a field read's next byte
  std::int64_t scan_line = 0;  // the start of that byte's line
  std::int64_t work = 0;       // bytes examined, for the tests of linear time
  std::int64_t fills = 0;      // reads that brought bytes, for the tests of small blocks
  std::int64_t src_at = 0;     // a cursor over memory: the next byte of src to read
  enum class text { bytes, utf16le, utf16be };
  text form = text::bytes;  // how the file's bytes give the text
  std::vector<char> units;  // UTF-16: the code units as read, before they are decoded

  friend dump_cursor open_dump(const char*, std::size_t);
  friend dump_cursor memory_dump(std::string, std::string, std::size_t);
  friend void close_dump(dump_cursor&);
  friend bool next_line(dump_cursor&, c200&);
  friend bool find_line(dump_cursor&, std::string_view);
  friend void step_back(dump_cursor&);
  friend void rewind(dump_cursor&);
  friend mark here(const dump_cursor&);
  friend void go_to(dump_cursor&, mark);
  friend void begin_scan(dump_cursor&);
  friend int scan_peek(dump_cursor&, int);
  friend void scan_take(dump_cursor&, int, bool);
  friend void end_scan(dump_cursor&);
  friend std::int64_t examined(const dump_cursor&);
  friend std::int64_t fills(const dump_cursor&);
  friend struct cursor_buffer;  // the buffer's own steps, in cursor.cpp
};

// Opens `name` in the working directory for reading; fails with file not found, permission
// denied or open failure. Each read asks for at most `block` bytes (small blocks are there for
// tests of the buffer's edges).
dump_cursor open_dump(const char* name, std::size_t block = dump_block);

// A cursor over `bytes`, named `path` in diagnostics, read through the same buffer as a file.
dump_cursor memory_dump(std::string bytes, std::string path, std::size_t block = dump_block);

void close_dump(dump_cursor& c);

// Reads the line at the position into `w` and moves to the next line; false at the end of the
// file, where there is no line.
bool next_line(dump_cursor& c, c200& w);

// As next_line, but the end of the file is a fatal end-of-file error.
void read_line(dump_cursor& c, c200& w);

// Moves to the start of the first line, at or after the position, whose first 200 columns
// hold `label`; false, with the position at the end of the file, when no line holds it.
bool find_line(dump_cursor& c, std::string_view label);

void step_back(dump_cursor& c);
void rewind(dump_cursor& c);

mark here(const dump_cursor& c);
void go_to(dump_cursor& c, mark m);

// A field read goes through the bytes of the line at the position and, where it needs them,
// of the lines after it. scan_peek gives the byte `ahead` bytes on (-1 past the end of the
// file); scan_take moves on by n bytes that scan_peek showed, `line_end` when they end a line.
// end_scan leaves the position at the start of the line after the one the scan stands in.
void begin_scan(dump_cursor& c);
int scan_peek(dump_cursor& c, int ahead = 0);
void scan_take(dump_cursor& c, int n, bool line_end);
void end_scan(dump_cursor& c);

// Bytes the cursor has looked at so far, counting each look: what a linear-time test bounds.
std::int64_t examined(const dump_cursor& c);

// Reads that brought bytes into the buffer so far, at most one block each: what shows that a
// small block really splits the input.
std::int64_t fills(const dump_cursor& c);

}  // namespace chg
