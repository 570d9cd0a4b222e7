#include "piece_stream.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <utility>

namespace chg::twin {

namespace {

using clock = std::chrono::steady_clock;

// How long a piece may lie unread before the writer gives up.
constexpr auto patience = std::chrono::seconds(60);

// Makes the pipe hold one page: it is then full while any byte of a piece lies unread, and
// writable once the piece has been read whole, so that the writer can sleep until then (Linux).
bool one_page(int fd) {
#ifdef F_SETPIPE_SZ
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 && fcntl(fd, F_SETPIPE_SZ, static_cast<int>(page)) == page;
#else
  (void)fd;
  return false;
#endif
}

// Waits until a pipe of one page holds no byte unread, as it then becomes writable: false when
// its reading end was closed, or after `patience`.
bool page_drained(int fd) {
  struct pollfd q = {fd, POLLOUT, 0};
  int ready;
  do {
    ready = poll(&q, 1, static_cast<int>(std::chrono::milliseconds(patience).count()));
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (q.revents & POLLERR) == 0 && (q.revents & POLLOUT) != 0;
}

// The same for a pipe of any size, asked how much it holds, in a short spin and then short
// sleeps.
bool drained(int fd) {
  const auto until = clock::now() + patience;
  for (int turn = 0;; ++turn) {
    int unread = 0;
    if (ioctl(fd, FIONREAD, &unread) != 0) return false;
    if (unread == 0) return true;
    struct pollfd q = {fd, 0, 0};
    if (poll(&q, 1, 0) < 0 || (q.revents & POLLERR) != 0) return false;
    if (clock::now() >= until) return false;
    if (turn < 100) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }
}

}  // namespace

piece_stream::piece_stream(std::string bytes, std::vector<std::size_t> sizes)
    : bytes_(std::move(bytes)), sizes_(std::move(sizes)) {
  int ends[2];
  if (pipe(ends) != 0) std::abort();
  read_ = file(ends[0]);
  writer_ = std::thread([this, w = ends[1]] { feed(w); });
}

piece_stream::~piece_stream() {
  writer_.join();
}

void piece_stream::feed(int fd) {
  // A write after the reader has closed its end fails (a broken pipe) instead of ending the
  // test program: the signal is held back in this thread, and dropped with it.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  file w(fd);
  const bool page_pipe = one_page(fd);
  for (std::size_t at = 0, turn = 0; at < bytes_.size(); ++turn) {
    std::size_t k = std::min(sizes_[turn % sizes_.size()], bytes_.size() - at);
    for (; k > 0;) {
      const auto put = write(fd, bytes_.data() + at, k);
      if (put <= 0) return;
      at += static_cast<std::size_t>(put);
      k -= static_cast<std::size_t>(put);
    }
    if (!(page_pipe ? page_drained(fd) : drained(fd))) return;
  }
}

}  // namespace chg::twin
