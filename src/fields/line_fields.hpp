// The line-field read: values taken from the dump's lines at the cursor in list-directed form
// (values split by blanks or commas, empty values, a slash ending the read, repeat counts,
// quoted strings), over line ends where the values go on.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "text/cursor.hpp"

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

}  // namespace chg
