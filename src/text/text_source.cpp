#include "text/text_source.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "common/fatal.hpp"
#include "common/sysio.hpp"

namespace chg {

text_source text_source::open(const char* name, std::string path) {
  condition cond = c_open;
  file f(open_read(name, cond));
  if (!f.is_open()) fail(cond, unit_dump, path);
  return text_source(std::move(f), std::move(path));
}

text_source::text_source(file f, std::string path) : file_(std::move(f)), path_(std::move(path)) {
  read_byte_order_mark();
}

text_source::text_source(reader read, std::string path)
    : read_(std::move(read)), path_(std::move(path)) {
  read_byte_order_mark();
}

void text_source::close() {
  // A failed close of a file only read loses nothing: there is nothing to report.
  file_.close();
  read_ = nullptr;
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
  if (file_.is_open()) {
    const std::int64_t got = read_some_at(file_.get(), at, out, n);
    if (got < 0) fail(c_read, unit_dump, path_);
    return static_cast<std::size_t>(got);
  }
  return read_ ? read_(at, out, n) : 0;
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
