/*
 * Wraps memory_reader so that each read is charged against a budget and tallied in the caller's
 * source_counts, held by reference.
 */
#include "counted_source.hpp"

#include <algorithm>
#include <utility>

namespace chg::twin {

text_source::reader counted_reader(std::string bytes, source_counts& counts) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  // A budget set by the caller stands; 0 becomes, for 1000 bytes, 64 * 1000 + 65536 = 129536.
  if (counts.budget == 0) counts.budget = 64 * size + 65536;
  return [held = memory_reader(std::move(bytes)), size, &counts](std::int64_t at, char* out,
                                                                 std::size_t n) -> std::size_t {
    if (!counts.overrun.empty()) return 0;
    if (counts.spent >= counts.budget) {
      counts.overrun = "the source read past its budget of " + std::to_string(counts.budget) +
                       " bytes (its text holds " + std::to_string(size) + "), at a read of " +
                       std::to_string(n) + " bytes at offset " + std::to_string(at) +
                       ": a reading that goes back over the same bytes without end?";
      return 0;
    }
    const std::size_t k = held(at, out, n);
    // An empty read costs one, so a loop asking again at the text's end also runs out of budget.
    counts.spent += static_cast<std::int64_t>(std::max<std::size_t>(k, 1));
    if (k == 0) return 0;
    ++counts.reads;
    counts.bytes += static_cast<std::int64_t>(k);
    counts.largest = std::max(counts.largest, k);
    return k;
  };
}

}  // namespace chg::twin
