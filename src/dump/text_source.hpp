// Where the dump's text comes from: a file, or bytes handed in by a reader (a dump held in
// memory, or the tests' counting sources), with the UTF-16 decoding on top. The source gives
// "up to n bytes of the text" from a place it can be moved to; the cursor does the rest.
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

namespace chg {

class text_source {
 public:
  // Up to n bytes from byte `at` of the input into `out`; 0 at its end.
  using reader = std::function<std::size_t(std::int64_t at, char* out, std::size_t n)>;

  // Opens `name` in the working directory for reading; `path` names it in diagnostics. Fails
  // with file not found, permission denied or open failure.
  static text_source open(const char* name, std::string path);

  // The bytes `read` gives, named `path` in diagnostics.
  text_source(reader read, std::string path);

  text_source(text_source&& o) noexcept;
  text_source& operator=(text_source&& o) noexcept;
  text_source(const text_source&) = delete;
  text_source& operator=(const text_source&) = delete;
  ~text_source();

  // Up to n bytes of the text from the current place on; 0 at its end. A failing read of the
  // file is fatal (error during read).
  std::size_t read(char* out, std::size_t n);

  // Moves to offset p of the text.
  void seek(std::int64_t p);

  // Closes the file; the source then gives no more text.
  void close();

  const std::string& path() const { return path_; }

 private:
  enum class form { bytes, utf16le, utf16be };

  text_source(int fd, std::string path);
  void start();
  std::size_t read_bytes(char* out, std::size_t n);

  int fd_ = -1;              // the file, or -1 when the bytes come from read_
  reader read_;              // the bytes, for a source that is not a file
  std::string path_;         // full path, for diagnostics
  std::int64_t at_ = 0;      // the byte the next read starts at
  bool moved_ = false;       // the file's own offset is not at_ yet
  form form_ = form::bytes;  // how the bytes give the text
  std::vector<char> units_;  // UTF-16: the code units as read, before they are decoded
};

}  // namespace chg
