// The separators of the list-directed form, written once for its two reads (the line-field read
// and the slice read): what lies between values and what ends one.
#pragma once

namespace chg {

// A blank between values: a space or a tab.
constexpr bool is_blank(int ch) {
  return ch == ' ' || ch == '\t';
}

// Whether byte ch of a line's text ends a value there: a blank, a comma or a slash, and for a
// number (not a name) also ')'. A line's text holds no line end.
constexpr bool ends_value(int ch, bool name) {
  return is_blank(ch) || ch == ',' || ch == '/' || (!name && ch == ')');
}

// Whether character ch ends a name, or a number: as in a line's text, and also the line end
// ('\n') and the end of the text (-1).
constexpr bool ends_name(int ch) {
  return ch < 0 || ch == '\n' || ends_value(ch, true);
}
constexpr bool ends_number(int ch) {
  return ch < 0 || ch == '\n' || ends_value(ch, false);
}

}  // namespace chg
