#include "text/file_source.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/fatal.hpp"
#include "os/sysio.hpp"

namespace chg {

namespace {

class file_source final : public byte_source {
 public:
  file_source(file f, std::string path) : file_(std::move(f)), path_(std::move(path)) {}

  std::size_t read_at(std::int64_t at, char* out, std::size_t n) override {
    const std::int64_t got = read_some_at(file_.get(), at, out, n);
    if (got < 0) fail(c_read, unit_dump, path_);
    return static_cast<std::size_t>(got);
  }

 private:
  // Closed with the source, without a word: a failed close of a file only read loses nothing.
  file file_;
  std::string path_;
};

}  // namespace

std::unique_ptr<byte_source> file_bytes(file f, std::string path) {
  return std::make_unique<file_source>(std::move(f), std::move(path));
}

}  // namespace chg
