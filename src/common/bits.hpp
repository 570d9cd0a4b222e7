// A value's bytes as another type's: std::bit_cast where the standard library has it, a copy of
// the bytes where it has not (libstdc++ 10, the g++ of Debian 11); the same value either way.
#pragma once

#include <bit>
#include <cstring>
#include <type_traits>

namespace chg {

#if defined(__cpp_lib_bit_cast)
using std::bit_cast;
#else
template <class To, class From>
To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
                std::is_trivially_copyable_v<From>);
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}
#endif

}  // namespace chg
