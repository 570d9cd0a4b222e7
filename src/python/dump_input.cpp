/*
 * Picks the dump's source by the sign of `fd`: negative opens the path, otherwise a duplicate
 * descriptor is streamed.
 */
#include "python/dump_input.hpp"

#include <fcntl.h>

#include "common/fatal.hpp"
#include "os/file.hpp"
#include "text/fifo_source.hpp"
#include "text/text_source.hpp"

namespace chg::python {

dump_cursor open_input(const dump_input& in) {
  if (in.fd < 0) return open_dump(in.path.c_str());
  // Close-on-exec: a program started meanwhile inherits no copy of the read end.
  file own(::fcntl(in.fd, F_DUPFD_CLOEXEC, 0));
  if (!own.is_open()) fail(c_open, unit_dump, in.name);
  return dump_cursor(text_source(fifo_source::from_open(std::move(own), in.name), in.name));
}

}  // namespace chg::python
