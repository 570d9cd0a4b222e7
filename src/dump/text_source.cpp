#include "dump/text_source.hpp"

#include <utility>

#include "common/fatal.hpp"
#include "common/sysio.hpp"

namespace chg {

text_source text_source::open(const char* name, std::string path) {
  condition cond = c_open;
  int fd = open_read(name, cond);
  if (fd < 0) fail(cond, unit_dump, path);
  return text_source(fd, std::move(path));
}

text_source::text_source(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
  start();
}

text_source::text_source(reader read, std::string path)
    : read_(std::move(read)), path_(std::move(path)) {
  start();
}

text_source::text_source(text_source&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)),
      read_(std::move(o.read_)),
      path_(std::move(o.path_)),
      at_(o.at_),
      moved_(o.moved_),
      form_(o.form_),
      units_(std::move(o.units_)) {}

text_source& text_source::operator=(text_source&& o) noexcept {
  if (this != &o) {
    close();
    fd_ = std::exchange(o.fd_, -1);
    read_ = std::move(o.read_);
    path_ = std::move(o.path_);
    at_ = o.at_;
    moved_ = o.moved_;
    form_ = o.form_;
    units_ = std::move(o.units_);
  }
  return *this;
}

text_source::~text_source() {
  close();
}

void text_source::close() {
  // A failed close of a file only read loses nothing: there is nothing to report.
  if (fd_ >= 0) close_file(fd_);
  fd_ = -1;
  read_ = nullptr;
  units_ = {};
}

// Reads the byte-order mark, if there is one, and stands at the start of the text.
void text_source::start() {
  char bom[2];
  std::size_t k = read_bytes(bom, 2);
  if (k == 1) k += read_bytes(bom + 1, 1);
  if (k == 2 && bom[0] == '\xFF' && bom[1] == '\xFE') form_ = form::utf16le;
  if (k == 2 && bom[0] == '\xFE' && bom[1] == '\xFF') form_ = form::utf16be;
  seek(0);
}

std::size_t text_source::read_bytes(char* out, std::size_t n) {
  std::size_t k = 0;
  if (fd_ >= 0) {
    if (moved_ && !seek_to(fd_, at_)) fail(c_read, unit_dump, path_);
    moved_ = false;
    const std::int64_t got = read_some(fd_, out, n);
    if (got < 0) fail(c_read, unit_dump, path_);
    k = static_cast<std::size_t>(got);
  } else if (read_) {
    k = read_(at_, out, n);
  }
  at_ += static_cast<std::int64_t>(k);
  return k;
}

// A plain dump is its bytes. A UTF-16 dump is read as up to n units, each decoded to one byte;
// a read that ends inside a unit reads its second byte too, and a unit without one at the end
// of the file is dropped.
std::size_t text_source::read(char* out, std::size_t n) {
  if (form_ == form::bytes) return read_bytes(out, n);
  if (units_.size() < 2 * n) units_.resize(2 * n);
  char* u = units_.data();
  std::size_t k = read_bytes(u, 2 * n);
  if (k % 2 != 0) k += read_bytes(u + k, 1);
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

// Text offset p of a UTF-16 dump is the unit after the byte-order mark and p units.
void text_source::seek(std::int64_t p) {
  at_ = form_ == form::bytes ? p : 2 + 2 * p;
  moved_ = true;
}

}  // namespace chg
