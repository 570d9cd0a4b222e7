#include "text/fifo_source.hpp"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "common/fatal.hpp"
#include "os/sysio.hpp"

namespace chg {

fifo_source::fifo_source(file f, std::string path, std::size_t in_memory)
    : fifo_(std::move(f)), path_(std::move(path)), kept_(in_memory) {}

std::unique_ptr<fifo_source> fifo_source::after_writer(file f, std::string path) {
  std::unique_ptr<fifo_source> s(
      new fifo_source(std::move(f), std::move(path), stream_memory_bytes));
  if (!s->await_writer()) fail(c_open, unit_dump, s->path_);
  return s;
}

std::unique_ptr<fifo_source> fifo_source::from_open(file f, std::string path,
                                                    std::size_t in_memory) {
  return std::unique_ptr<fifo_source>(new fifo_source(std::move(f), std::move(path), in_memory));
}

// Waits up to fifo_grace_ms for a process to hold the FIFO open for writing, as reads that do
// not wait tell: true when one does (what it has written already kept), or when one came and
// went (the stream is then empty), false when none came.
bool fifo_source::await_writer() {
  using clock = std::chrono::steady_clock;
  const auto until = clock::now() + std::chrono::milliseconds(fifo_grace_ms);
  char b[4096];
  for (;;) {
    const std::int64_t k = read_fifo_now(fifo_.get(), b, sizeof b);
    if (k > 0) kept_.append(b, static_cast<std::size_t>(k));
    if (k > 0 || k == fifo_nothing_yet || (k == 0 && fifo_writer_left(fifo_.get()))) return true;
    if (k < 0) fail(c_read, unit_dump, path_);
    if (clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::size_t fifo_source::read_at(std::int64_t at, char* out, std::size_t n) {
  if (n == 0) return 0;  // a read of no bytes would look like the stream's end
  while (at >= kept_.size() && !ended_) {
    const std::int64_t gap = at - kept_.size();
    const std::size_t want = gap > 0 ? std::min(n, static_cast<std::size_t>(gap)) : n;
    const std::int64_t k = read_fifo(fifo_.get(), out, want);
    if (k < 0) fail(c_read, unit_dump, path_);
    if (k == 0) {
      ended_ = true;
      break;
    }
    kept_.append(out, static_cast<std::size_t>(k));
    if (gap == 0) return static_cast<std::size_t>(k);
  }
  return kept_.read_at(at, out, n);
}

}  // namespace chg
