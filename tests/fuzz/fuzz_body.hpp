// One fuzzing run over a dump given as bytes: the dump reader and both stages, then the
// writer when the table is small, with the pauses answered and every fatal error caught. The
// same dump is read from memory and from a file through a small block buffer; the two must
// agree, and every failure must be one the utility knows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace chg::fuzz {

// Returns 0; aborts on a finding.
int run_one(const std::uint8_t* data, std::size_t size);

}  // namespace chg::fuzz
