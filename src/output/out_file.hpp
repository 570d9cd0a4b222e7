// charge.txt while it is written: its descriptor and the one 1 MiB buffer every row goes
// through, handed to the system by write whenever it is full. A failed write or close is the
// fatal error "error during write" naming the file. A file still open when the writer is left
// by a fatal error is closed on the way out without a word: that error is the one reported.
// A table cut short, by a failed write or a stop, is truncated at its last whole line, so that
// no reader takes a torn line for a charge; a FIFO, where nothing written can be taken back, is
// given whole lines at a time only, each write all or nothing (whole_write_max). Where
// reserving room pays (room_pays), the file's blocks are reserved a step at a time ahead of the
// writes; the cut gives them back, and a run killed outright (SIGKILL, a power cut) keeps at
// most one step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "os/file.hpp"

namespace chg {

constexpr std::size_t out_block = std::size_t{1} << 20;  // the buffer's bytes: 1 MiB

// How far ahead of the writes the file's room is reserved: 64 MiB, so that writing a 1 GB table
// takes 16 reservations.
constexpr std::int64_t room_step = std::int64_t{64} << 20;

class out_file {
 public:
  // Opens `name` for writing, creating it or emptying it, for the `bytes` it will hold, in lines
  // of line_len bytes: their room is reserved as they are written, or the pipe it is widened,
  // where that makes writing them faster (room_pays, widen_pipe).
  out_file(const char* name, std::int64_t bytes);
  ~out_file();

  out_file(const out_file&) = delete;
  out_file& operator=(const out_file&) = delete;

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
  // Reserves the next step of room where the buffer's bytes would pass what is reserved.
  void reserve_ahead();

  // Writes what the buffer holds, in whole-line pieces of at most piece_ bytes when piece_ is
  // set; false on an error.
  bool write_buffer();

  file fd_;
  std::string path_;
  std::unique_ptr<char[]> buf_;
  std::size_t len_ = 0;
  std::int64_t size_;          // the bytes the file will hold
  std::int64_t written_ = 0;   // the bytes handed to the system
  std::int64_t reserved_ = 0;  // the room reserved from the start of the file
  std::size_t piece_ = 0;      // the most bytes one write hands on, 0 for any count
  bool reserving_ = false;
};

}  // namespace chg
