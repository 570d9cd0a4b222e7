// The tests' source of a dump's bytes held in memory (the program has none): it counts what its
// reads bring, for the tests of linear time, and it stops a reading that would go on without end (a
// buffer that keeps too little reads the same bytes again and again): past its budget it gives no
// more bytes, so that the reading meets the end of the text at once, and it says where it stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "text/byte_source.hpp"

namespace chg::twin {

// What a counting source was asked for: the reads that brought bytes, the bytes they brought
// (each time they were read), and the most any one read brought. Taken outside the cursor, so
// that a loop the cursor adds cannot forget to count.
struct source_counts {
  std::int64_t reads = 0;
  std::int64_t bytes = 0;
  std::size_t largest = 0;
  // What the source gives before it stops: bytes, with an empty read counted as one. 0 when
  // made: the source sets it to 64 times its bytes and 64 KiB, far past what any reading of
  // the text makes (the tests of linear time hold it to 8 times).
  std::int64_t budget = 0;
  std::int64_t spent = 0;
  std::string overrun;  // "" while within the budget; else the read it stopped at
};

// The bytes of `bytes`, counted into `counts`, which must outlive the source.
std::unique_ptr<byte_source> counted_bytes(std::string bytes, source_counts& counts);

}  // namespace chg::twin
