// The limits of the dump's numbers: counts and indices are signed 32-bit.
#pragma once

#include <cstdint>

namespace chg {

// The largest count or index a dump may give or add up to.
constexpr std::int64_t int32_max = 2147483647;

}  // namespace chg
