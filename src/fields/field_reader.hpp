// The field reader: values taken from the dump's lines in list-directed form (values split by
// blanks or commas, empty values, a slash ending the read, repeat counts, quoted strings), and
// from a slice of a line window (the bracketed count, the charge after "q=").
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "text/cursor.hpp"
#include "numbers/number_parser.hpp"

namespace chg {

// A name field: read and then ignored.
using c80 = std::array<char, 80>;

// One target of a line-field read: a name or an integer.
struct target {
  c80* name = nullptr;
  std::int32_t* value = nullptr;
};

inline target name_target(c80& n) {
  return {&n, nullptr};
}
inline target int_target(std::int32_t& v) {
  return {nullptr, &v};
}

// Reads values into the targets from the line at the position and, where it runs out, the
// lines after it; the position then is the start of the line after the last one used. An
// empty value or a slash leaves a target as it was. Fails with end-of-file, syntax or
// conversion errors on the dump's unit.
void read_fields(dump_cursor& c, std::span<const target> targets);
inline void read_fields(dump_cursor& c, std::initializer_list<target> targets) {
  read_fields(c, std::span<const target>(targets.begin(), targets.size()));
}

// A slice read: one value from the slice, which is the whole text of the read. An empty value
// (a comma or slash first, or r* alone) leaves the target as it was. Reads are named by what
// they do on a failure: read_* raise the fatal error on the slice's unit (end-of-file, syntax
// or conversion errors); try_read_* return it as a conv (running out of the slice before a
// value is conv::end) and leave the target as it was.
void read_int(std::string_view slice, std::int32_t& v);
void read_real(std::string_view slice, double& v);
conv try_read_int(std::string_view slice, std::int32_t& v);
conv try_read_real(std::string_view slice, double& v);

// The count of an atom-count line: the integer between the first "(" and the first ")" of the
// window, or of a line's text of at most 200 columns as it stands in the buffer (the window's
// blank padding never lies between the two).
void read_count(std::string_view text, std::int32_t& v);
inline void read_count(const c200& w, std::int32_t& v) {
  read_count(std::string_view(w.data(), w.size()), v);
}

// The charge of an atom line: the real after the first "q=" of the window (from column 2
// without one). try_read_charge is for a read that must be able to back off.
void read_charge(const c200& w, double& v);
conv try_read_charge(std::string_view text, double& v);
inline conv try_read_charge(const c200& w, double& v) {
  return try_read_charge(std::string_view(w.data(), w.size()), v);
}

// The slice read_charge reads from a window, or from a line's text of at most 200 columns as
// it stands in the buffer: the same slice, without the window's blank padding.
std::string_view charge_slice(std::string_view text);
inline std::string_view charge_slice(const c200& w) {
  return charge_slice(std::string_view(w.data(), w.size()));
}

}  // namespace chg
