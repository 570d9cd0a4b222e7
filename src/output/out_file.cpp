#include "output/out_file.hpp"

#include "common/fatal.hpp"
#include "common/sysio.hpp"

namespace chg {

out_file::out_file(const char* name, std::int64_t bytes)
    // Left uninitialised, as make_unique_for_overwrite would (which libstdc++ 10 lacks): every
    // byte is written before it is drained.
    : path_(full_path(name)), buf_(new char[out_block]) {
  condition cond = c_open;
  fd_ = file(open_write(name, cond));
  if (!fd_.is_open()) fail(cond, unit_charge, path_);
  reserved_ = reserve_room(fd_.get(), bytes);
  widen_pipe(fd_.get());
}

void out_file::drain() {
  if (!write_all(fd_.get(), buf_.get(), len_)) {
    // Blocks reserved past the end of a table cut short would stay with the file (ext4 keeps
    // them until it is emptied or removed): given back, it holds on disk what it holds.
    if (reserved_) release_room(fd_.get());
    fail(c_write, unit_charge, path_);
  }
  len_ = 0;
}

void out_file::close() {
  drain();
  if (!fd_.close()) fail(c_write, unit_charge, path_);
}

}  // namespace chg
