// libFuzzer entry: see fuzz_body.hpp.
#include <cstddef>
#include <cstdint>

#include "fuzz_body.hpp"

// Passes each input on unchanged; a finding aborts inside run_one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return chg::fuzz::run_one(data, size);
}
