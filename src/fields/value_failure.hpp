// A value's failed conversion as the fatal error it is, for both reads of the list-directed
// form: a value out of range is a conversion error, a read that ran out an end-of-file error,
// anything else a syntax error.
#pragma once

#include <string_view>

#include "common/fatal.hpp"
#include "numbers/scan.hpp"

namespace chg {

[[noreturn]] inline void raise(conv r, int unit, std::string_view file) {
  fail(r == conv::range ? c_conv : r == conv::end ? c_eof : c_syntax, unit, file);
}

}  // namespace chg
