// The block buffer: bytes of the dump's text, held by their offsets in it, read from the text
// source a block at a time. It knows nothing of lines or positions: the cursor, the label
// search and the line-field read keep their own offsets and ask it for the bytes there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_source.hpp"

namespace chg {

// Bytes asked of each read: 256 KiB keeps system calls rare, and a jump past the held bytes
// reads little that is not needed.
constexpr std::size_t dump_block = std::size_t{1} << 18;

class block_buffer {
 public:
  // Reads `src` at most `block` bytes at a time (small blocks are there for tests of the
  // buffer's edges).
  explicit block_buffer(text_source src, std::size_t block = dump_block);

  // Closes the source and lets the memory go; nothing more is held or read.
  void close();

  // Full path of the dump, for diagnostics.
  const std::string& path() const { return src_.path(); }

  // Reads one block more after the held bytes; false at the end of the text, with nothing
  // read. What a read keeps, and so what every reader of the buffer relies on:
  // - The held bytes from `keep` on (keep clamped to what is held) stay held, and the new
  //   bytes follow them: held_end() only grows. Bytes before `keep` may be dropped.
  // - Views and pointers into the buffer are good until the next read (read_more, or a
  //   bytes_from that reads): a read may move the bytes it keeps.
  // - Nothing else reads: held_end, held_byte and a bytes_from of a held offset change nothing.
  bool read_more(std::int64_t keep);

  // The held bytes from offset p on, reading when p is not held (a read as above, keeping the
  // bytes from `keep` on, keep <= p); empty when p is the end of the text. An offset behind
  // the held bytes, or past them, empties the buffer and reads on from `keep`.
  std::string_view bytes_from(std::int64_t p, std::int64_t keep) {
    if (p >= off_ && p < held_end()) {
      return {data_ + (p - off_), static_cast<std::size_t>(held_end() - p)};
    }
    return bytes_read_from(p, keep);
  }

  // The offset just past the held bytes.
  std::int64_t held_end() const { return off_ + static_cast<std::int64_t>(len_); }

  // The byte at offset p, which must be held.
  char held_byte(std::int64_t p) const { return data_[p - off_]; }

 private:
  // bytes_from where p is not held.
  std::string_view bytes_read_from(std::int64_t p, std::int64_t keep);
  // Empties the buffer, to be filled from offset p on.
  void empty_at(std::int64_t p);
  // Where in the memory the bytes from offset `off` on go: at off's place within a page, so
  // that each read lands at its offset's place within a page.
  char* place_of(std::int64_t off);

  text_source src_;
  std::size_t block_;
  std::vector<char> store_;  // the memory, with a page to spare for the placing
  char* data_ = nullptr;     // bytes [off_, off_ + len_) of the text
  std::int64_t off_ = 0;
  std::size_t len_ = 0;
  bool text_ended_ = false;  // nothing follows off_ + len_ in the text
};

}  // namespace chg
