// The slice reads: one value in list-directed form from a slice of a line, which is the whole
// text of the read: the bracketed count of an atom-count line, and the charge after "q=".
#pragma once

#include <cstdint>
#include <string_view>

#include "numbers/number_parser.hpp"
#include "text/cursor.hpp"

namespace chg {

// One value from the slice. An empty value (a comma or slash first, or r* alone) leaves the
// target as it was. Reads are named by what they do on a failure: read_* raise the fatal error
// on the slice's unit (end-of-file, syntax or conversion errors); try_read_* return it as a
// conv (running out of the slice before a value is conv::end) and leave the target as it was.
void read_int(std::string_view slice, std::int32_t& v);
void read_real(std::string_view slice, double& v);
conv try_read_int(std::string_view slice, std::int32_t& v);
conv try_read_real(std::string_view slice, double& v);

// The count of an atom-count line: the integer between the first "(" and the first ")" of a
// line's text of at most 200 columns as it stands in the buffer, or of its window (the
// window's blank padding never lies between the two).
void read_count(std::string_view text, std::int32_t& v);

// The charge of an atom line: the real after the first "q=" of the window (from column 2
// without one). try_read_charge is for a read that must be able to back off.
void read_charge(const c200& w, double& v);
conv try_read_charge(std::string_view text, double& v);
inline conv try_read_charge(const c200& w, double& v) {
  return try_read_charge(std::string_view(w.data(), w.size()), v);
}

// Test seams:

// read_count of a window.
inline void read_count(const c200& w, std::int32_t& v) {
  read_count(std::string_view(w.data(), w.size()), v);
}

// The slice read_charge and try_read_charge read from a window, or from a line's text of at
// most 200 columns as it stands in the buffer: the same slice, without the window's blank
// padding.
std::string_view charge_slice(std::string_view text);
inline std::string_view charge_slice(const c200& w) {
  return charge_slice(std::string_view(w.data(), w.size()));
}

}  // namespace chg
