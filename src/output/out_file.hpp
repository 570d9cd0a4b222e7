// charge.txt while it is written: its descriptor and the one 1 MiB buffer every row goes
// through, handed to the system by write whenever it is full. A failed write or close is the
// fatal error "error during write" naming the file. A file still open when the writer is left
// by a fatal error is closed on the way out without a word: that error is the one reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/file.hpp"

namespace chg {

constexpr std::size_t out_block = std::size_t{1} << 20;  // the buffer's bytes: 1 MiB

class out_file {
 public:
  // Opens `name` for writing, creating it or emptying it, and reserves room for the `bytes`
  // it will hold or widens the pipe it is, where that makes writing them faster (reserve_room,
  // widen_pipe).
  out_file(const char* name, std::int64_t bytes);

  // The free end of the buffer, at least n bytes long (n at most 1 MiB): what the buffer holds
  // is written first when less is free.
  std::span<char> room(std::size_t n) {
    if (out_block - len_ < n) flush();
    return {buf_.get() + len_, out_block - len_};
  }

  // The first n bytes of the room now hold the file's next bytes.
  void commit(std::size_t n) { len_ += n; }

  // Writes what the buffer holds, and empties it.
  void flush();

  // Flushes and closes the file.
  void close();

 private:
  file fd_;
  std::string path_;
  std::unique_ptr<char[]> buf_;
  std::size_t len_ = 0;
  bool reserved_ = false;
};

}  // namespace chg
