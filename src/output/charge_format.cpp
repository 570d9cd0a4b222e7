#include "output/charge_format.hpp"

#include <charconv>
#include <cstring>

namespace chg {

void put_charge(char* out, double q) {
  // A negative zero is a zero; to_chars would print its sign.
  if (q == 0) q = 0;
  // DBL_MAX has 309 integer digits: room for any double in fixed form.
  char text[400];
  auto r = std::to_chars(text, text + sizeof text, q, std::chars_format::fixed, 6);
  auto n = static_cast<std::size_t>(r.ptr - text);
  if (r.ec != std::errc() || n > static_cast<std::size_t>(charge_width)) {
    std::memset(out, '*', charge_width);
    return;
  }
  std::memset(out, ' ', charge_width - n);
  std::memcpy(out + (charge_width - n), text, n);
}

}  // namespace chg
