// The calls sysio_linux.cpp makes with Linux's own interfaces, on the other POSIX systems: there
// nothing is reserved and no pipe is widened.

#include "common/sysio.hpp"

namespace chg {

bool reserve_room(int, std::int64_t) {
  return false;
}

void widen_pipe(int) {}

}  // namespace chg
