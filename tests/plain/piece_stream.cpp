#include "piece_stream.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>

namespace chg::twin {

namespace {

// Waits until the pipe holds no byte unread: false when its reading end was closed, or after
// 60 s of waiting.
bool drained(int fd) {
  using clock = std::chrono::steady_clock;
  const auto until = clock::now() + std::chrono::seconds(60);
  for (int turn = 0;; ++turn) {
    int unread = 0;
    if (ioctl(fd, FIONREAD, &unread) != 0) return false;
    if (unread == 0) return true;
    struct pollfd q = {fd, 0, 0};
    if (poll(&q, 1, 0) < 0 || (q.revents & POLLERR) != 0) return false;
    if (clock::now() >= until) return false;
    // The reader is at work between its reads: a short spin, then short sleeps.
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
  for (std::size_t at = 0, turn = 0; at < bytes_.size(); ++turn) {
    std::size_t k = std::min(sizes_[turn % sizes_.size()], bytes_.size() - at);
    for (; k > 0;) {
      const auto put = write(fd, bytes_.data() + at, k);
      if (put <= 0) return;
      at += static_cast<std::size_t>(put);
      k -= static_cast<std::size_t>(put);
    }
    if (!drained(fd)) return;
  }
}

}  // namespace chg::twin
