/*
 * Serves a string as a byte source and keeps its tallies in a struct the caller owns. A read first
 * passes the overrun and budget checks, then copies from the wrapped memory source, and is charged
 * last.
 */
#include "counted_source.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace chg::twin {

namespace {

class memory_source final : public byte_source {
 public:
  explicit memory_source(std::string bytes) : bytes_(std::move(bytes)) {}

  std::size_t read_at(std::int64_t at, char* out, std::size_t n) override {
    // Clamped before the cast: a negative offset would otherwise become a huge one and read as the
    // end.
    const auto from = static_cast<std::size_t>(std::max<std::int64_t>(at, 0));
    if (from >= bytes_.size()) return 0;
    const std::size_t k = std::min(n, bytes_.size() - from);
    std::memcpy(out, bytes_.data() + from, k);
    return k;
  }

 private:
  std::string bytes_;
};

class counted_source final : public byte_source {
 public:
  counted_source(std::string bytes, source_counts& counts)
      : size_(static_cast<std::int64_t>(bytes.size())), held_(std::move(bytes)), counts_(counts) {
    // A budget set beforehand stays. For 1000 bytes the default is 64 * 1000 + 65536 = 129536.
    if (counts_.budget == 0) counts_.budget = 64 * size_ + 65536;
  }

  std::size_t read_at(std::int64_t at, char* out, std::size_t n) override {
    source_counts& c = counts_;
    if (!c.overrun.empty()) return 0;
    // Tested before the read, so the last read allowed may carry spent past the budget.
    if (c.spent >= c.budget) {
      c.overrun = "the source read past its budget of " + std::to_string(c.budget) +
                  " bytes (its text holds " + std::to_string(size_) + "), at a read of " +
                  std::to_string(n) + " bytes at offset " + std::to_string(at) +
                  ": a reading that goes back over the same bytes without end?";
      return 0;
    }
    const std::size_t k = held_.read_at(at, out, n);
    // The charge of 1 for an empty read lets a loop polling at the end run out too.
    c.spent += static_cast<std::int64_t>(std::max<std::size_t>(k, 1));
    if (k == 0) return 0;
    ++c.reads;
    c.bytes += static_cast<std::int64_t>(k);
    c.largest = std::max(c.largest, k);
    return k;
  }

 private:
  // Declared before held_, so its size is taken before the string is moved away.
  std::int64_t size_;
  memory_source held_;
  source_counts& counts_;
};

}  // namespace

std::unique_ptr<byte_source> counted_bytes(std::string bytes, source_counts& counts) {
  return std::make_unique<counted_source>(std::move(bytes), counts);
}

}  // namespace chg::twin
