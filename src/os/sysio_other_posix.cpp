// The calls sysio_linux.cpp makes with Linux's own interfaces, on the other POSIX systems: there
// nothing is reserved, an emptied table is not opened again, no pipe is widened, a FIFO's
// writer that came and went is not told from one still to come, and a temporary file has a name
// for a moment.

#include "os/sysio.hpp"
#include "os/sysio_platform.hpp"

namespace chg {

bool room_pays(int) {
  return false;
}

void reserve_room(int, std::int64_t, std::int64_t) {}

int reopen_emptied(const char*, int) {
  return -1;
}

void widen_pipe(int) {}

bool fifo_writer_left(int) {
  return false;
}

int open_nameless(const char*) {
  return no_nameless;
}

}  // namespace chg
