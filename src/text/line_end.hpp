// Where a line's text ends: at its line feed, less one carriage return right before it, which
// belongs to the line end (CR LF). Any other CR is a byte of the text. Every read of a line
// takes its end from here.
#pragma once

#include <cstddef>
#include <string_view>

namespace chg {

// Whether byte b, right before a line feed, is the CR of a CR LF line end.
constexpr bool line_end_cr(int b) {
  return b == '\r';
}

// The size of a line's text, from its n bytes before the line feed.
constexpr std::size_t text_size(const char* before_lf, std::size_t n) {
  return n > 0 && line_end_cr(before_lf[n - 1]) ? n - 1 : n;
}

// A line's text, from its bytes before the line feed.
constexpr std::string_view line_text(std::string_view before_lf) {
  return {before_lf.data(), text_size(before_lf.data(), before_lf.size())};
}

}  // namespace chg
