#include "text/utf16_source.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace chg {

namespace {

class utf16_source final : public byte_source {
 public:
  utf16_source(std::unique_ptr<byte_source> units, bool little_endian)
      : units_(std::move(units)), le_(little_endian) {}

  // Up to n units, each decoded to one byte. A read that ends inside a unit reads its second
  // byte too, and a unit without one at the end of the bytes is dropped.
  std::size_t read_at(std::int64_t p, char* out, std::size_t n) override {
    const std::int64_t at = 2 + 2 * p;
    if (raw_.size() < 2 * n) raw_.resize(2 * n);
    char* u = raw_.data();
    std::size_t k = units_->read_at(at, u, 2 * n);
    if (k % 2 != 0) k += units_->read_at(at + static_cast<std::int64_t>(k), u + k, 1);
    const std::size_t whole = k / 2;
    for (std::size_t i = 0; i < whole; ++i) {
      const unsigned b0 = static_cast<unsigned char>(u[2 * i]);
      const unsigned b1 = static_cast<unsigned char>(u[2 * i + 1]);
      const unsigned unit = le_ ? b0 | (b1 << 8) : (b0 << 8) | b1;
      out[i] = unit < 128 ? static_cast<char>(unit) : '?';
    }
    return whole;
  }

 private:
  std::unique_ptr<byte_source> units_;
  bool le_;
  std::vector<char> raw_;  // the code units as read, before they are decoded
};

}  // namespace

std::unique_ptr<byte_source> utf16_text(std::unique_ptr<byte_source> units, bool little_endian) {
  return std::make_unique<utf16_source>(std::move(units), little_endian);
}

}  // namespace chg
