// The bytes a stream has given so far, kept so that they can be read again at their offsets:
// the run reads the dump in several passes, each from its start, and a FIFO gives each byte
// once. The first bytes are kept in memory, up to a bound; the rest go to a temporary file
// that no name leads to, made when the first byte past the bound comes. A temporary file that
// cannot be made or written loses the bytes from there on, and that is an error only for a
// read that asks for one of them: a dump that is not read again past that point (the wrong
// file, searched once to its end for a label) ends as the same bytes in a file end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/fatal.hpp"
#include "os/file.hpp"

namespace chg {

class spill_store {
 public:
  // Keeps up to `in_memory` bytes in memory and the rest in a temporary file in `folder` (empty:
  // temp_folder()).
  explicit spill_store(std::size_t in_memory, std::string folder = {});

  // The bytes taken: offsets 0 to size() - 1 of the stream, lost ones included.
  std::int64_t size() const { return size_; }

  // Takes the n bytes at p as the stream's next ones, and keeps them unless the temporary file
  // cannot be made or written; the first such failure is recorded, and these bytes and all
  // after them are lost.
  void append(const char* p, std::size_t n);

  // Up to n kept bytes from offset `at` on into `out`: fewer only where the kept bytes end or
  // the lost ones begin, 0 from size() on. A read of a lost byte raises the failure that lost it,
  // on unit 12, named by the temporary file's path: open failure (or permission denied), error
  // during write. A failing read of the temporary file is fatal too (error during read).
  std::size_t read_at(std::int64_t at, char* out, std::size_t n);

 private:
  std::size_t in_memory() const { return pieces_max_ * piece_; }
  void spill(const char* p, std::size_t n);
  void lose(condition cond);
  std::size_t read_spilled(std::int64_t at, char* out, std::size_t n);

  // The memory in pieces that never move: growing one block of memory would copy it and hold
  // both copies for a moment.
  std::size_t piece_;
  std::size_t pieces_max_;
  std::vector<std::unique_ptr<char[]>> pieces_;
  std::int64_t size_ = 0;
  std::string folder_;
  std::string path_;               // the temporary file's name, for diagnostics
  file spilled_;                   // bytes from in_memory() on, at their offset less in_memory()
  std::int64_t lost_ = -1;         // the offset of the first byte lost, -1 while none is
  condition lost_cond_ = c_write;  // why it was lost
};

}  // namespace chg
