// The calls sysio_linux.cpp makes with Linux's own interfaces, on the other POSIX systems: there
// nothing is reserved and no pipe is widened.

#include "common/sysio.hpp"

namespace chg {

bool room_pays(int) {
  return false;
}

void reserve_room(int, std::int64_t, std::int64_t) {}

void widen_pipe(int) {}

}  // namespace chg
