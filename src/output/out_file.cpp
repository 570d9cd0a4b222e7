#include "output/out_file.hpp"

#include <algorithm>

#include "common/fatal.hpp"
#include "os/sysio.hpp"

namespace chg {

out_file::out_file(const char* name, std::int64_t bytes)
    // Left uninitialised, as make_unique_for_overwrite would (which libstdc++ 10 lacks): every
    // byte is written before it is flushed.
    : path_(full_path(name)), buf_(new char[out_block]), size_(bytes) {
  condition cond = c_open;
  fd_ = file(open_write(name, cond));
  if (!fd_.is_open()) fail(cond, unit_charge, path_);
  reserving_ = room_pays(fd_.get());
  // Named to the stop signals before anything is reserved, and until the file is closed.
  if (reserving_) guard_room(fd_.get());
  widen_pipe(fd_.get());
}

out_file::~out_file() {
  if (reserving_) guard_room(-1);
}

void out_file::reserve_ahead() {
  const std::int64_t end = written_ + static_cast<std::int64_t>(len_);
  if (!reserving_ || end <= reserved_ || reserved_ >= size_) return;
  // One step ahead of the writes, not the whole table at once: what a run killed outright
  // leaves reserved past the table's end is at most that step.
  const std::int64_t to = std::min(size_, std::max(end, written_ + room_step));
  reserve_room(fd_.get(), reserved_, to - reserved_);
  reserved_ = to;
}

void out_file::flush() {
  reserve_ahead();
  if (!write_all(fd_.get(), buf_.get(), len_)) {
    // Blocks reserved past the end of a table cut short would stay with the file (ext4 keeps
    // them until it is emptied or removed): given back, it holds on disk what it holds.
    if (reserving_) release_room(fd_.get());
    fail(c_write, unit_charge, path_);
  }
  written_ += static_cast<std::int64_t>(len_);
  len_ = 0;
}

void out_file::close() {
  flush();
  // A file given fewer bytes than it was opened for keeps no room past them either.
  if (reserving_ && written_ < reserved_) release_room(fd_.get());
  if (reserving_) guard_room(-1);
  if (!fd_.close()) fail(c_write, unit_charge, path_);
}

}  // namespace chg
