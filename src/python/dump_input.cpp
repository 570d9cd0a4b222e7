#include "python/dump_input.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <utility>

#include "common/fatal.hpp"
#include "text/text_source.hpp"

namespace chg::python {

namespace {

constexpr int stop_check_ms = 50;

// Up to n bytes of the pipe, waiting for them as long as its writer holds it open and no stop
// is asked for; 0 at its end.
std::size_t read_pipe(const dump_input& in, char* out, std::size_t n) {
  pollfd p{in.fd, POLLIN, 0};
  for (;;) {
    if (in.stop != nullptr && in.stop->load()) throw stopped{};
    const int ready = ::poll(&p, 1, stop_check_ms);
    if (ready < 0 && errno != EINTR) fail(c_read, unit_dump, in.name);
    if (ready <= 0) continue;
    const ssize_t k = ::read(in.fd, out, n);
    if (k >= 0) return static_cast<std::size_t>(k);
    if (errno != EINTR && errno != EAGAIN) fail(c_read, unit_dump, in.name);
  }
}

}  // namespace

dump_cursor open_input(const dump_input& in) {
  if (in.fd < 0) return open_dump(in.path.c_str());
  text_source::stream next = [in](char* out, std::size_t n) { return read_pipe(in, out, n); };
  return dump_cursor(text_source::streamed(std::move(next), in.name));
}

}  // namespace chg::python
