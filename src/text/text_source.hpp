// Where the dump's text comes from: a file, or bytes handed in by a reader (a dump held in
// memory, or the tests' counting sources), or a stream (a FIFO that the dump command fills),
// with the UTF-16 decoding on top. All are read the same way, at an offset: the source keeps no
// place of its own. A stream gives each byte once, front to back, so what it gave is kept
// (spill_store), in memory up to stream_memory bytes and beyond that in a temporary file.
//
// A dump that starts with a UTF-16 byte-order mark (FF FE little-endian, FE FF big-endian, as
// Windows PowerShell 5.1 writes `>` redirections) is read as the text it holds: each code unit
// below 128 is that byte, any other one byte '?', and a lone last byte is dropped. Offsets are
// then offsets in that text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "os/file.hpp"
#include "text/spill_store.hpp"

namespace chg {

// What a stream's source keeps in memory; the rest of what it gave goes to a temporary file.
constexpr std::size_t stream_memory = std::size_t{48} << 20;

// How long a FIFO that no process holds open for writing is waited for: the dump command
// started in the background just before the run may not have opened it yet.
constexpr int fifo_grace_ms = 1500;

class text_source {
 public:
  // Up to n bytes from byte `at` of the input into `out`; 0 at its end.
  using reader = std::function<std::size_t(std::int64_t at, char* out, std::size_t n)>;

  // Up to n more bytes of a stream into `out`, waiting for them if need be; 0 at its end.
  using stream = std::function<std::size_t(char* out, std::size_t n)>;

  // Opens `name` in the working directory for reading; `path` names it in diagnostics. Fails
  // with file not found, permission denied or open failure. A FIFO is read as a stream once a
  // process holds it open for writing; one that none has opened within fifo_grace_ms is an
  // open failure.
  static text_source open(const char* name, std::string path);

  // Test seam: the bytes `read` gives, named `path` in diagnostics.
  text_source(reader read, std::string path);

  // The bytes `next` gives, each asked for once, named `path` in diagnostics; up to `in_memory`
  // of them kept in memory.
  static text_source streamed(stream next, std::string path, std::size_t in_memory = stream_memory);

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
  text_source(file f, stream next, std::string path, std::unique_ptr<spill_store> kept);
  static text_source open_fifo(file f, std::string path);
  void read_byte_order_mark();
  std::size_t read_bytes(std::int64_t at, char* out, std::size_t n);
  std::size_t read_streamed(std::int64_t at, char* out, std::size_t n);

  file file_;                // the file or FIFO, or none when the bytes come from read_ or next_
  reader read_;              // the bytes, for a source that is neither a file nor a stream
  stream next_;              // a stream's bytes not yet given, until its end
  std::string path_;         // full path, for diagnostics
  form form_ = form::bytes;  // how the bytes give the text
  std::vector<char> units_;  // UTF-16: the code units as read, before they are decoded
  // A stream's bytes given so far.
  std::unique_ptr<spill_store> kept_;
};

// Test seams:

// A reader of `bytes`, held in memory.
text_source::reader memory_reader(std::string bytes);

}  // namespace chg
