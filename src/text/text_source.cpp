#include "text/text_source.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

#include "common/fatal.hpp"
#include "os/sysio.hpp"

namespace chg {

namespace {

// Waits up to fifo_grace_ms for a process to hold the FIFO open for writing, as reads that do
// not wait tell: true when one does (what it has written already kept), or when one came and
// went (the stream is then empty), false when none came.
bool await_writer(int fd, spill_store& kept, const std::string& path) {
  using clock = std::chrono::steady_clock;
  const auto until = clock::now() + std::chrono::milliseconds(fifo_grace_ms);
  char b[4096];
  for (;;) {
    const std::int64_t k = read_fifo_now(fd, b, sizeof b);
    if (k > 0) kept.append(b, static_cast<std::size_t>(k));
    if (k > 0 || k == fifo_empty || (k == 0 && fifo_writer_left(fd))) return true;
    if (k < 0) fail(c_read, unit_dump, path);
    if (clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

text_source text_source::open(const char* name, std::string path) {
  condition cond = c_open;
  file f(open_read(name, cond));
  if (!f.is_open()) fail(cond, unit_dump, path);
  if (is_fifo(f.get())) return open_fifo(std::move(f), std::move(path));
  return text_source(std::move(f), std::move(path));
}

// A FIFO without a writer is refused as it was before FIFOs were read: an open failure, after
// the grace, before the first line of the dump is looked for.
text_source text_source::open_fifo(file f, std::string path) {
  auto kept = std::make_unique<spill_store>(stream_memory);
  if (!await_writer(f.get(), *kept, path)) fail(c_open, unit_dump, path);
  const int fd = f.get();
  stream next = [fd, path](char* out, std::size_t n) -> std::size_t {
    const std::int64_t k = read_fifo(fd, out, n);
    if (k < 0) fail(c_read, unit_dump, path);
    return static_cast<std::size_t>(k);
  };
  return text_source(std::move(f), std::move(next), std::move(path), std::move(kept));
}

text_source text_source::streamed(stream next, std::string path, std::size_t in_memory) {
  return text_source(file(), std::move(next), std::move(path),
                     std::make_unique<spill_store>(in_memory));
}

text_source::text_source(file f, std::string path) : file_(std::move(f)), path_(std::move(path)) {
  read_byte_order_mark();
}

text_source::text_source(reader read, std::string path)
    : read_(std::move(read)), path_(std::move(path)) {
  read_byte_order_mark();
}

text_source::text_source(file f, stream next, std::string path, std::unique_ptr<spill_store> kept)
    : file_(std::move(f)), next_(std::move(next)), path_(std::move(path)), kept_(std::move(kept)) {
  read_byte_order_mark();
}

void text_source::close() {
  // A failed close of a file only read loses nothing: there is nothing to report. A FIFO's
  // writer meets the closed end at its next write (a broken pipe).
  file_.close();
  read_ = nullptr;
  next_ = nullptr;
  kept_.reset();
  units_ = {};
}

// Reads the byte-order mark, if there is one.
void text_source::read_byte_order_mark() {
  char bom[2];
  std::size_t k = read_bytes(0, bom, 2);
  if (k == 1) k += read_bytes(1, bom + 1, 1);
  if (k == 2 && bom[0] == '\xFF' && bom[1] == '\xFE') form_ = form::utf16le;
  if (k == 2 && bom[0] == '\xFE' && bom[1] == '\xFF') form_ = form::utf16be;
}

std::size_t text_source::read_bytes(std::int64_t at, char* out, std::size_t n) {
  if (kept_) return read_streamed(at, out, n);
  if (file_.is_open()) {
    const std::int64_t got = read_some_at(file_.get(), at, out, n);
    if (got < 0) fail(c_read, unit_dump, path_);
    return static_cast<std::size_t>(got);
  }
  return read_ ? read_(at, out, n) : 0;
}

// A stream's bytes at `at` come from what it gave, or are asked of it: those up to `at` kept on
// the way, those from `at` on read straight into `out` and kept from there. A stream at its end
// gives no more, as a file cut there.
std::size_t text_source::read_streamed(std::int64_t at, char* out, std::size_t n) {
  if (n == 0) return 0;  // a read of no bytes would look like the stream's end
  while (at >= kept_->size() && next_) {
    const std::int64_t gap = at - kept_->size();
    const std::size_t want = gap > 0 ? std::min(n, static_cast<std::size_t>(gap)) : n;
    const std::size_t k = next_(out, want);
    if (k == 0) {
      next_ = nullptr;
      break;
    }
    kept_->append(out, k);
    if (gap == 0) return k;
  }
  return kept_->read_at(at, out, n);
}

// A plain dump is its bytes. A UTF-16 dump is read as up to n units, each decoded to one byte:
// text offset p is the unit after the byte-order mark and p units. A read that ends inside a
// unit reads its second byte too, and a unit without one at the end of the file is dropped.
std::size_t text_source::read_at(std::int64_t p, char* out, std::size_t n) {
  if (form_ == form::bytes) return read_bytes(p, out, n);
  const std::int64_t at = 2 + 2 * p;
  if (units_.size() < 2 * n) units_.resize(2 * n);
  char* u = units_.data();
  std::size_t k = read_bytes(at, u, 2 * n);
  if (k % 2 != 0) k += read_bytes(at + static_cast<std::int64_t>(k), u + k, 1);
  const std::size_t whole = k / 2;
  const bool le = form_ == form::utf16le;
  for (std::size_t i = 0; i < whole; ++i) {
    const unsigned b0 = static_cast<unsigned char>(u[2 * i]);
    const unsigned b1 = static_cast<unsigned char>(u[2 * i + 1]);
    const unsigned unit = le ? b0 | (b1 << 8) : (b0 << 8) | b1;
    out[i] = unit < 128 ? static_cast<char>(unit) : '?';
  }
  return whole;
}

text_source::reader memory_reader(std::string bytes) {
  auto held = std::make_shared<const std::string>(std::move(bytes));
  return [held](std::int64_t at, char* out, std::size_t n) -> std::size_t {
    const auto from = static_cast<std::size_t>(std::max<std::int64_t>(at, 0));
    if (from >= held->size()) return 0;
    const std::size_t k = std::min(n, held->size() - from);
    std::memcpy(out, held->data() + from, k);
    return k;
  };
}

}  // namespace chg
