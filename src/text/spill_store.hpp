// The bytes a stream has given so far, kept so that they can be read again at their offsets:
// the run reads the dump in several passes, each from its start, and a FIFO gives each byte
// once. The first bytes are kept in memory, up to a bound; the rest go to a temporary file
// that no name leads to, made when the first byte past the bound comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os/file.hpp"

namespace chg {

class spill_store {
 public:
  // Keeps up to `in_memory` bytes in memory and the rest in a temporary file in `folder` (empty:
  // temp_folder()).
  explicit spill_store(std::size_t in_memory, std::string folder = {});

  // The bytes kept: offsets 0 to size() - 1 of the stream.
  std::int64_t size() const { return size_; }

  // Keeps the n bytes at p as the stream's next ones. A temporary file that cannot be made or
  // written is fatal, on unit 12, named by its path: open failure (or permission denied), error
  // during write.
  void append(const char* p, std::size_t n);

  // Up to n kept bytes from offset `at` on into `out`: fewer only where the kept bytes end, 0
  // from size() on. A failing read of the temporary file is fatal (error during read).
  std::size_t read_at(std::int64_t at, char* out, std::size_t n);

 private:
  std::size_t in_memory() const { return pieces_max_ * piece_; }
  void spill(const char* p, std::size_t n);
  std::size_t read_spilled(std::int64_t at, char* out, std::size_t n);

  // The memory in pieces that never move: growing one block of memory would copy it and hold
  // both copies for a moment.
  std::size_t piece_;
  std::size_t pieces_max_;
  std::vector<std::unique_ptr<char[]>> pieces_;
  std::int64_t size_ = 0;
  std::string folder_;
  std::string path_;  // the temporary file's name, for diagnostics
  file spilled_;      // bytes from in_memory() on, at their offset less in_memory()
};

}  // namespace chg
