// A stream in pieces of uneven sizes, as a FIFO's reads bring what its writer has written so
// far: a pipe that a thread fills a piece at a time, each once the one before has been read
// whole, so that every read of it ends where a piece ends or sooner, the same on every run. On
// Linux the pipe holds one page, and a piece larger than that comes a page at a time. POSIX
// only.
#pragma once

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "os/file.hpp"

namespace chg::twin {

// The pieces' sizes, taken in turn: their ends fall on every kind of byte.
inline const std::vector<std::size_t> uneven_pieces = {1, 4093, 2, 65536, 7, 300, 3};

class piece_stream {
 public:
  // Starts the thread that writes `bytes` in pieces of `sizes` (in turn) and then closes its
  // end. It stops early once the reading end is closed, and gives up, closing its end so that
  // the reading meets the stream's end, when a piece lies unread for 60 s.
  explicit piece_stream(std::string bytes, std::vector<std::size_t> sizes = uneven_pieces);
  piece_stream(const piece_stream&) = delete;
  piece_stream& operator=(const piece_stream&) = delete;
  // Waits for the thread: close the reading end first.
  ~piece_stream();

  // The pipe's reading end; taken once.
  file reading_end() { return std::move(read_); }

 private:
  void feed(int fd);

  std::string bytes_;
  std::vector<std::size_t> sizes_;
  file read_;
  std::thread writer_;
};

}  // namespace chg::twin
