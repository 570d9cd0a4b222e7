#include "text/spill_store.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/fatal.hpp"
#include "os/sysio.hpp"

namespace chg {

namespace {

// The memory's pieces: 1 MiB, or the whole bound when that is smaller.
constexpr std::size_t piece_max = std::size_t{1} << 20;

}  // namespace

// At least 1, so that a bound of 0 can be divided by it and gives no pieces. The bound is cut to
// whole pieces: 2.5 MiB gives two of 1 MiB.
spill_store::spill_store(std::size_t in_memory, std::string folder)
    : piece_(std::clamp<std::size_t>(in_memory, 1, piece_max)),
      pieces_max_(in_memory / piece_),
      folder_(std::move(folder)) {}

void spill_store::append(const char* p, std::size_t n) {
  while (n > 0 && static_cast<std::size_t>(size_) < in_memory()) {
    const auto at = static_cast<std::size_t>(size_);
    // Equal only when the pieces so far are full, so pieces_.back() below is the one holding
    // offset `at`.
    if (at / piece_ == pieces_.size()) pieces_.push_back(std::make_unique<char[]>(piece_));
    const std::size_t k = std::min(n, piece_ - at % piece_);
    std::memcpy(pieces_.back().get() + at % piece_, p, k);
    size_ += static_cast<std::int64_t>(k);
    p += k;
    n -= k;
  }
  if (n > 0) spill(p, n);
}

// A failure is not raised here: the pass that reads these bytes now has them already, and
// only a later pass that asks for them again needs them kept.
void spill_store::spill(const char* p, std::size_t n) {
  if (lost_ < 0 && !spilled_.is_open()) {
    condition cond = c_open;
    bool left = false;
    spilled_ = file(open_scratch(folder_.empty() ? temp_folder() : folder_, path_, cond, left));
    // A file left with a name is told of at once: the run must not end without naming it.
    if (left) fail(cond, unit_spill, path_);
    if (!spilled_.is_open()) lose(cond);
  }
  if (lost_ < 0 && !write_all(spilled_.get(), p, n)) lose(c_write);
  size_ += static_cast<std::int64_t>(n);
}

// Bytes from size_ on are lost. The file stays open for those kept before them.
void spill_store::lose(condition cond) {
  lost_ = size_;
  lost_cond_ = cond;
}

std::size_t spill_store::read_at(std::int64_t at, char* out, std::size_t n) {
  if (at < 0 || at >= size_) return 0;
  n = std::min(n, static_cast<std::size_t>(size_ - at));
  if (lost_ >= 0) {
    // The kept bytes before the lost ones are given first; the next read then asks for a lost
    // one.
    if (at >= lost_) fail(lost_cond_, unit_spill, path_);
    n = std::min(n, static_cast<std::size_t>(lost_ - at));
  }
  std::size_t done = 0;
  while (done < n && static_cast<std::size_t>(at) < in_memory()) {
    const auto a = static_cast<std::size_t>(at);
    const std::size_t k = std::min(n - done, piece_ - a % piece_);
    std::memcpy(out + done, pieces_[a / piece_].get() + a % piece_, k);
    done += k;
    at += static_cast<std::int64_t>(k);
  }
  if (done < n) done += read_spilled(at, out + done, n - done);
  return done;
}

// The n bytes from `at` on, all of them kept in the file: a read that brings fewer would give
// the run a shorter dump than the stream was.
std::size_t spill_store::read_spilled(std::int64_t at, char* out, std::size_t n) {
  // The file's byte 0 is the stream's byte at in_memory().
  const auto base = static_cast<std::int64_t>(in_memory());
  std::size_t done = 0;
  while (done < n) {
    const std::int64_t k = read_some_at(spilled_.get(), at - base, out + done, n - done);
    if (k <= 0) fail(c_read, unit_spill, path_);
    done += static_cast<std::size_t>(k);
    at += k;
  }
  return done;
}

}  // namespace chg
