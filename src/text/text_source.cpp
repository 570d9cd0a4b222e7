#include "text/text_source.hpp"

#include <utility>

#include "common/fatal.hpp"
#include "os/file.hpp"
#include "os/sysio.hpp"
#include "text/fifo_source.hpp"
#include "text/file_source.hpp"
#include "text/utf16_source.hpp"

namespace chg {

text_source text_source::open(const char* name, std::string path) {
  condition cond = c_open;
  file f(open_read(name, cond));
  if (!f.is_open()) fail(cond, unit_dump, path);
  std::unique_ptr<byte_source> bytes = is_fifo(f.get())
                                           ? fifo_source::after_writer(std::move(f), path)
                                           : file_bytes(std::move(f), path);
  return text_source(std::move(bytes), std::move(path));
}

// The form is the byte-order mark's, read once here: a read of the text then goes straight to
// the bytes, or to their decoding.
text_source::text_source(std::unique_ptr<byte_source> bytes, std::string path)
    : path_(std::move(path)) {
  char bom[2];
  std::size_t k = bytes->read_at(0, bom, 2);
  if (k == 1) k += bytes->read_at(1, bom + 1, 1);
  const bool le = k == 2 && bom[0] == '\xFF' && bom[1] == '\xFE';
  const bool be = k == 2 && bom[0] == '\xFE' && bom[1] == '\xFF';
  text_ = le || be ? utf16_text(std::move(bytes), le) : std::move(bytes);
}

}  // namespace chg
