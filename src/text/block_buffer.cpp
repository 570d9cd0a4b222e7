#include "text/block_buffer.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace chg {

namespace {

// Room kept beside a block for the bytes a search keeps from the one before (a label and the
// 200 columns before it), so that the buffer is not grown at each read.
constexpr std::size_t keep_room = 4096;

// The kernel copies a read into memory several times slower when the destination's place
// within a page is a few bytes past the file offset's (CONTRIBUTING.md's Speed section): reads
// are placed to match.
constexpr std::size_t page = 4096;

// Memory for `bytes` of buffer placed anywhere within a page.
std::size_t store_size(std::size_t bytes) {
  return bytes + 2 * page;
}

}  // namespace

block_buffer::block_buffer(text_source src, std::size_t block)
    : src_(std::move(src)), block_(std::max<std::size_t>(block, 1)) {
  store_.resize(store_size(block_ + keep_room));
  data_ = place_of(0);
}

char* block_buffer::place_of(std::int64_t off) {
  const auto at = reinterpret_cast<std::uintptr_t>(store_.data());
  char* first_page = store_.data() + (page - at % page) % page;
  return first_page + static_cast<std::size_t>(off) % page;
}

void block_buffer::close() {
  src_.close();
  store_ = {};
  data_ = nullptr;
  off_ = 0;
  len_ = 0;
  text_ended_ = true;
}

void block_buffer::empty_at(std::int64_t p) {
  off_ = p;
  len_ = 0;
  data_ = place_of(p);
  text_ended_ = false;
}

bool block_buffer::read_more(std::int64_t keep) {
  if (text_ended_) return false;
  keep = std::clamp(keep, off_, held_end());
  const auto drop = static_cast<std::size_t>(keep - off_);
  const std::size_t kept = len_ - drop;
  if (drop > 0 || data_ + len_ + block_ > store_.data() + store_.size()) {
    char* to = place_of(keep);
    if (to + kept + block_ > store_.data() + store_.size()) {
      // More is kept than the room beside a block holds: a larger buffer.
      std::vector<char> larger(store_size(kept + block_));
      std::swap(store_, larger);
      to = place_of(keep);
      std::memcpy(to, data_ + drop, kept);
    } else {
      std::memmove(to, data_ + drop, kept);
    }
    data_ = to;
    off_ = keep;
    len_ = kept;
  }
  const std::size_t n = src_.read_at(held_end(), data_ + len_, block_);
  if (n == 0) {
    text_ended_ = true;
    return false;
  }
  len_ += n;
  return true;
}

std::string_view block_buffer::bytes_read_from(std::int64_t p, std::int64_t keep) {
  // Behind the buffer, or ahead of it with a gap that need not be read.
  if (p < off_ || p > held_end()) empty_at(keep);
  while (p >= held_end()) {
    if (!read_more(std::min(keep, held_end()))) return {};
  }
  return {data_ + (p - off_), static_cast<std::size_t>(held_end() - p)};
}

}  // namespace chg
