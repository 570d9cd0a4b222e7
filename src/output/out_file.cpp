#include "output/out_file.hpp"

#include <algorithm>

#include "common/fatal.hpp"
#include "os/sysio.hpp"
#include "output/table_line.hpp"

namespace chg {

out_file::out_file(const char* name, std::int64_t bytes)
    // Left uninitialised, as make_unique_for_overwrite would (which libstdc++ 10 lacks): every
    // byte is written before it is flushed.
    : path_(full_path(name)), buf_(new char[out_block]), size_(bytes) {
  condition cond = c_open;
  fd_ = file(open_write(name, cond));
  if (!fd_.is_open()) fail(cond, unit_charge, path_);
  // An old table emptied by the open is written through a descriptor of its own, so that its
  // close does not write the whole new table out to the disk in the run's time (xfs, btrfs).
  if (const int again = reopen_emptied(name, fd_.get()); again >= 0) fd_ = file(again);
  reserving_ = room_pays(fd_.get());
  // Named to the stop signals before anything is reserved or written, and until the file is
  // closed.
  guard_room(fd_.get(), static_cast<std::int64_t>(line_len));
  widen_pipe(fd_.get());
  piece_ = whole_write_max(fd_.get()) / line_len * line_len;
}

out_file::~out_file() {
  guard_room(-1, 0);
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

bool out_file::write_buffer() {
  if (piece_ == 0) return write_all(fd_.get(), buf_.get(), len_);
  // The buffer holds whole lines, and so does each piece: a reader of the FIFO that the run
  // leaves, on a failure or a stop, has whole lines.
  for (std::size_t at = 0; at < len_; at += piece_) {
    if (!write_all(fd_.get(), buf_.get() + at, std::min(piece_, len_ - at))) return false;
  }
  return true;
}

void out_file::flush() {
  reserve_ahead();
  if (!write_buffer()) {
    // A write cut short (a full disk, the file-size limit) may end inside a line, and blocks
    // reserved past the end would stay with the file (ext4 keeps them until it is emptied
    // or removed): cut at its last whole line, it holds that and no more.
    release_room(fd_.get(), static_cast<std::int64_t>(line_len));
    fail(c_write, unit_charge, path_);
  }
  written_ += static_cast<std::int64_t>(len_);
  len_ = 0;
}

void out_file::close() {
  flush();
  // A file given fewer bytes than it was opened for keeps no room past them either; every byte
  // it was given stays.
  if (reserving_ && written_ < reserved_) release_room(fd_.get(), 1);
  guard_room(-1, 0);
  if (!fd_.close()) fail(c_write, unit_charge, path_);
}

}  // namespace chg
