/*
 * Formats the number into a scratch buffer first, so that its length is known before the field is
 * written.
 */
#include "common/int_field.hpp"

#include <charconv>
#include <cstring>

namespace chg {

void put_int(char* out, std::int64_t v, int width) {
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, v);
  auto n = static_cast<int>(r.ptr - digits);
  // The minus sign counts: -12 has n = 3, so width 2 gives "**".
  if (n > width) {
    std::memset(out, '*', static_cast<std::size_t>(width));
    return;
  }
  std::memset(out, ' ', static_cast<std::size_t>(width - n));
  std::memcpy(out + (width - n), digits, static_cast<std::size_t>(n));
}

std::string int_field(std::int64_t v, int width) {
  std::string s(static_cast<std::size_t>(width), ' ');
  put_int(s.data(), v, width);
  return s;
}

}  // namespace chg
