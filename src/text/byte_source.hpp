// Where a text's bytes come from, read at an offset: the one interface that a file, a stream's
// kept bytes and the UTF-16 decoding over either give the block buffer. A source keeps no
// place of its own, so that the run's passes each read from wherever they are.
#pragma once

#include <cstddef>
#include <cstdint>

namespace chg {

class byte_source {
 public:
  virtual ~byte_source() = default;

  // Up to n bytes from byte `at` on into `out`: fewer only when no more are there yet or at
  // the end, 0 from the end on (and for n == 0). A read that fails is fatal, naming the input
  // as the source was told to.
  virtual std::size_t read_at(std::int64_t at, char* out, std::size_t n) = 0;
};

}  // namespace chg
