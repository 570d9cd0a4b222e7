// Right-aligned integer fields of a fixed width, as the console lines and the charge table use
// them: a number too wide for its field fills the whole field with asterisks.
#pragma once

#include <cstdint>
#include <string>

namespace chg {

// Writes exactly `width` characters at `out`.
void put_int(char* out, std::int64_t v, int width);

// The same field as a string.
std::string int_field(std::int64_t v, int width);

}  // namespace chg
