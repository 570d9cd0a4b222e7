// The dump cursor: reads dump.txt strictly forward, a line at a time, from a position that can
// go back to the start of the file (rewind) or over the line just read (step back). The file
// is read through one large block buffer and positions are byte offsets, so rewinding and
// stepping back cost nothing while the bytes are still held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/arrays.hpp"

namespace chg {

// Bytes asked of each read: 256 KiB keeps system calls rare, and a jump past the held bytes
// reads little that is not needed.
constexpr std::size_t dump_block = std::size_t{1} << 18;

struct dump_cursor {
  int fd = -1;            // -1: the whole dump is held in buf
  std::string path;       // full path, for diagnostics
  std::vector<char> buf;  // bytes [off, off + len) of the file
  std::size_t block = dump_block;
  std::int64_t off = 0;
  std::size_t len = 0;
  bool drained = false;   // nothing follows off + len in the file
  std::int64_t pos = 0;   // start of the current line
  std::int64_t last = 0;  // start of the line read most recently
};

// Opens `name` in the working directory for reading; fails with file not found, permission
// denied or open failure. `block` is there for tests of the buffer's edges.
dump_cursor open_dump(const char* name, std::size_t block = dump_block);

// A cursor over bytes held in memory, named `path` in diagnostics.
dump_cursor memory_dump(std::string_view bytes, std::string path);

void close_dump(dump_cursor& c);

// Reads the line at the position into `w` and moves to the next line; false at the end of the
// file, where there is no line.
bool next_line(dump_cursor& c, c200& w);

// As next_line, but the end of the file is a fatal end-of-file error.
void read_line(dump_cursor& c, c200& w);

void step_back(dump_cursor& c);
void rewind(dump_cursor& c);

// The byte at offset p, or -1 past the end of the file. Bytes before `keep` (at most p) may be
// dropped from the buffer.
int byte_at(dump_cursor& c, std::int64_t p, std::int64_t keep);
inline int byte_at(dump_cursor& c, std::int64_t p) {
  return byte_at(c, p, p);
}

// Reads more of the file into the buffer, dropping the bytes before `keep`; false at the end.
bool fill(dump_cursor& c, std::int64_t keep);

// The offset just past the next line feed at or after p, or the end of the file.
std::int64_t skip_line(dump_cursor& c, std::int64_t p);

inline std::int64_t held_end(const dump_cursor& c) {
  return c.off + static_cast<std::int64_t>(c.len);
}

}  // namespace chg
