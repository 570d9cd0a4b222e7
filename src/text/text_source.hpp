// Where the dump's text comes from: a file, or bytes handed in by a reader (a dump held in
// memory, or the tests' counting sources), with the UTF-16 decoding on top. Both are read the
// same way, at an offset: the source keeps no place of its own.
//
// A dump that starts with a UTF-16 byte-order mark (FF FE little-endian, FE FF big-endian, as
// Windows PowerShell 5.1 writes `>` redirections) is read as the text it holds: each code unit
// below 128 is that byte, any other one byte '?', and a lone last byte is dropped. Offsets are
// then offsets in that text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/file.hpp"

namespace chg {

class text_source {
 public:
  // Up to n bytes from byte `at` of the input into `out`; 0 at its end.
  using reader = std::function<std::size_t(std::int64_t at, char* out, std::size_t n)>;

  // Opens `name` in the working directory for reading; `path` names it in diagnostics. Fails
  // with file not found, permission denied or open failure.
  static text_source open(const char* name, std::string path);

  // Test seam: the bytes `read` gives, named `path` in diagnostics.
  text_source(reader read, std::string path);

  text_source(text_source&&) noexcept = default;
  text_source& operator=(text_source&&) noexcept = default;
  text_source(const text_source&) = delete;
  text_source& operator=(const text_source&) = delete;
  ~text_source() = default;  // the file closes itself

  // Up to n bytes of the text from offset p on; 0 at its end. A failing read of the file is
  // fatal (error during read).
  std::size_t read_at(std::int64_t p, char* out, std::size_t n);

  // Closes the file; the source then gives no more text.
  void close();

  const std::string& path() const { return path_; }

 private:
  enum class form { bytes, utf16le, utf16be };

  text_source(file f, std::string path);
  void read_byte_order_mark();
  std::size_t read_bytes(std::int64_t at, char* out, std::size_t n);

  file file_;                // the file, or none when the bytes come from read_
  reader read_;              // the bytes, for a source that is not a file
  std::string path_;         // full path, for diagnostics
  form form_ = form::bytes;  // how the bytes give the text
  std::vector<char> units_;  // UTF-16: the code units as read, before they are decoded
};

// Test seams:

// A reader of `bytes`, held in memory.
text_source::reader memory_reader(std::string bytes);

}  // namespace chg
