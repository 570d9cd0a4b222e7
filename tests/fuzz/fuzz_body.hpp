// One fuzzing run over a dump given as bytes: the program's stages and writer (the fast run)
// against the steps as written (the plain run), with the pauses answered from a few lines of
// input. The two must agree on everything they produce, and every failure must be one the
// utility knows. The input's last byte chooses the fast run's read size (down to one byte, so
// that a read ends on every byte somewhere) and how many lines of input the pauses get.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace chg::fuzz {

// What is wrong with one run: "" when nothing is, else the finding.
std::string check_one(const std::uint8_t* data, std::size_t size);

// Returns 0; aborts on a finding, after saying what it is (the fuzzer's way).
int run_one(const std::uint8_t* data, std::size_t size);

}  // namespace chg::fuzz
