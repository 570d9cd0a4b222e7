// The separators of the list-directed form, written once for its two reads (the line-field read
// and the slice read): what lies between values and what ends one.
#pragma once

namespace chg {

// A blank between values: a space or a tab.
constexpr bool is_blank(int ch) {
  return ch == ' ' || ch == '\t';
}

// Whether character ch ends a name: a blank, a comma, a slash, the line end ('\n') or the end of
// the text (-1).
constexpr bool ends_name(int ch) {
  return ch < 0 || is_blank(ch) || ch == ',' || ch == '/' || ch == '\n';
}

// Whether it ends a number: the same, and also ')'.
constexpr bool ends_number(int ch) {
  return ends_name(ch) || ch == ')';
}

// The same for byte b of a line's text, which holds no line end: taken unsigned, so that no byte
// stands for the end of the text.
constexpr bool ends_value(char b, bool name) {
  const int ch = static_cast<unsigned char>(b);
  return name ? ends_name(ch) : ends_number(ch);
}

}  // namespace chg
