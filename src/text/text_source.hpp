// Where the dump's text comes from: a source of bytes (a file, or a stream such as a FIFO that
// the dump command fills), picked once when the dump is opened, and named by its path in
// diagnostics. The text is read at an offset, as its bytes are: the source keeps no place of
// its own.
//
// A dump that starts with a UTF-16 byte-order mark (FF FE little-endian, FE FF big-endian, as
// Windows PowerShell 5.1 writes `>` redirections) is read as the text it holds (utf16_source):
// offsets are then offsets in that text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "text/byte_source.hpp"

namespace chg {

class text_source {
 public:
  // Opens `name` in the working directory for reading; `path` names it in diagnostics. Fails
  // with file not found, permission denied or open failure. A FIFO is read as a stream once a
  // process holds it open for writing (fifo_source::after_writer); one that none has opened
  // within fifo_grace_ms is an open failure.
  static text_source open(const char* name, std::string path);

  // The text that `bytes` hold, named `path` in diagnostics: their UTF-16 text when they start
  // with its byte-order mark, else the bytes themselves. A stream handed in as a descriptor
  // comes as fifo_source::from_open.
  text_source(std::unique_ptr<byte_source> bytes, std::string path);

  // Up to n bytes of the text from offset p on; 0 at its end, and once closed. A failing read
  // is fatal (error during read).
  std::size_t read_at(std::int64_t p, char* out, std::size_t n) {
    return text_ ? text_->read_at(p, out, n) : 0;
  }

  // Closes the file or stream and lets what it kept go: the source then gives no text.
  void close() { text_.reset(); }

  const std::string& path() const { return path_; }

 private:
  std::unique_ptr<byte_source> text_;  // the bytes, or their decoding; none once closed
  std::string path_;                   // full path, for diagnostics
};

}  // namespace chg
