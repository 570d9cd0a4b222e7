#include "output/out_file.hpp"

#include "common/fatal.hpp"
#include "common/sysio.hpp"

namespace chg {

out_file::out_file(const char* name)
    : path_(full_path(name)), buf_(std::make_unique_for_overwrite<char[]>(out_block)) {
  condition cond = c_open;
  fd_ = file(open_write(name, cond));
  if (!fd_.is_open()) fail(cond, unit_charge, path_);
}

void out_file::drain() {
  if (!write_all(fd_.get(), buf_.get(), len_)) fail(c_write, unit_charge, path_);
  len_ = 0;
}

void out_file::close() {
  drain();
  if (!fd_.close()) fail(c_write, unit_charge, path_);
}

}  // namespace chg
