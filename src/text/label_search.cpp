#include "text/label_search.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace chg {

namespace {

// Printable bytes from the rarest to the most common in dumps of proteins in water (counted
// over their block lists and molecule-type sections). A label is found by memchr for its
// rarest byte: for "moltype (" that is 'l', far rarer than '(', which every interaction line
// holds, and than 'm', with which std::string_view::find starts. In the sections of many small
// types '(' and 'y' are rarer than 'l', but over proteins far more common: 'l' stays the choice
// (bench/label_scan.cpp measures the choices; CONTRIBUTING.md's Speed section has the figures).
constexpr std::string_view rarity =
    "!$%&;<>?@\\^`|~jXKw*Qz#WkF/"
    "M_gYUVZ'f:hRTvbdliOcCEqGxsruJP-NIADoLHBSa\"}{n[]()+m.ypt975836,4=2e10 ";

// Rank of each byte in that order; bytes not in it rank last.
constexpr std::array<std::uint8_t, 256> rank = [] {
  std::array<std::uint8_t, 256> r{};
  r.fill(255);
  for (std::size_t i = 0; i < rarity.size(); ++i) {
    r[static_cast<unsigned char>(rarity[i])] = static_cast<std::uint8_t>(i);
  }
  return r;
}();

// The place in the label of its rarest byte.
std::size_t rarest(std::string_view label) {
  std::size_t best = 0;
  std::uint8_t low = rank[static_cast<unsigned char>(label[0])];
  for (std::size_t i = 1; i < label.size(); ++i) {
    const std::uint8_t r = rank[static_cast<unsigned char>(label[i])];
    if (r < low) {
      low = r;
      best = i;
    }
  }
  return best;
}

// The start of the line that holds a label of `size` bytes found at `hit`, when that line's
// window holds the whole label; -1 when the line starts too far back for that. `known` is a
// line start at or before `hit`. The look-back stops at the earliest start whose window can
// still hold the label, so a hit costs at most 200 bytes of looking back.
std::int64_t line_holding(const block_buffer& b, std::int64_t known, std::int64_t hit,
                          std::int64_t size) {
  const std::int64_t earliest = hit + size - window_width;
  const std::int64_t stop = std::max(known, earliest);
  std::int64_t p = hit;
  while (p > stop && b.held_byte(p - 1) != '\n') --p;
  if (p > stop || p == known) return p;  // after a line feed, or at the known line start
  // At the earliest possible start: a line starts there only after a line feed.
  return b.held_byte(p - 1) == '\n' ? p : -1;
}

// Where a search stands. At each read the search keeps the bytes from `line` on, or from the
// 200 columns and a label's length before `from` when the line starts earlier
// (block_buffer::read_more keeps what it is told to): all that line_holding looks back over.
struct search_state {
  std::int64_t from;          // where the search goes on
  std::int64_t line;          // a line start at or before `from`
  bool rest_of_line = false;  // `from` lies in a line that cannot hold the label
};

// Skips the rest of the line `from` lies in: true at the next line's start, with `held` (the
// held bytes from `from` on) starting there too; false when the held bytes end first, with
// `from` at their end.
bool skip_rest_of_line(const block_buffer& b, search_state& s, std::string_view& held) {
  const std::size_t lf = held.find('\n');
  if (lf == std::string_view::npos) {
    s.from = b.held_end();
    return false;
  }
  s.from += static_cast<std::int64_t>(lf) + 1;
  s.line = s.from;
  s.rest_of_line = false;
  held.remove_prefix(lf + 1);
  return true;
}

// Looks for a line that holds the label in the held bytes from `from` on: its start, or -1
// with `from` where the search goes on once more is read. A hit whose line cannot hold the
// label makes the rest of that line skipped at once, so each byte is looked at a few times at
// most.
std::int64_t look_in_held(block_buffer& b, search_state& s, std::string_view label) {
  const auto size = static_cast<std::int64_t>(label.size());
  std::string_view held = b.bytes_from(s.from, s.from);  // held: this reads nothing
  for (;;) {
    if (s.rest_of_line && !skip_rest_of_line(b, s, held)) return -1;
    const std::size_t k = find_label(held, label);
    if (k == std::string_view::npos) {
      // A label that runs over the end of the held bytes starts in their last size - 1.
      s.from = std::max(s.from, b.held_end() - (size - 1));
      return -1;
    }
    const std::int64_t hit = s.from + static_cast<std::int64_t>(k);
    const std::int64_t start = line_holding(b, s.line, hit, size);
    if (start >= 0) return start;
    s.from = hit;
    s.rest_of_line = true;
    held.remove_prefix(k);
  }
}

}  // namespace

// Finds over the held bytes rather than a window per line; a hit is then checked by
// line_holding.
bool find_line(dump_cursor& c, std::string_view label) {
  block_buffer& b = c.buffer();
  const auto size = static_cast<std::int64_t>(label.size());
  search_state s{c.here().pos, c.here().pos, false};
  for (bool more = !b.bytes_from(s.from, s.from).empty(); more;) {
    const std::int64_t start = look_in_held(b, s, label);
    if (start >= 0) {
      c.go_to({start, start});
      return true;
    }
    // Keep what a label across the end of the held bytes needs: its first bytes and the 200
    // columns before them.
    more = b.read_more(std::min(s.from, std::max(s.line, s.from - window_width - size)));
  }
  // No line holds it: the position is the end of the file.
  c.go_to({b.held_end(), b.held_end()});
  return false;
}

char rarest_byte(std::string_view label) {
  return label[rarest(label)];
}

std::size_t find_label(std::string_view text, std::string_view label) {
  const std::size_t size = label.size();
  if (text.size() < size) return std::string_view::npos;
  const std::size_t pivot = rarest(label);
  const char* p = text.data() + pivot;
  const char* last = text.data() + text.size() - (size - pivot);  // the last place for the pivot
  while (p <= last) {
    p = static_cast<const char*>(
        std::memchr(p, label[pivot], static_cast<std::size_t>(last - p + 1)));
    if (p == nullptr) break;
    // Most hits are false (a small type's section holds many 'l's before the next "moltype ("),
    // and nearly every false one differs from the label at an end: two compares tell, for less
    // than a call of memcmp costs.
    const char* at = p - pivot;
    if (at[0] == label[0] && at[size - 1] == label[size - 1] &&
        std::memcmp(at, label.data(), size) == 0) {
      return static_cast<std::size_t>(at - text.data());
    }
    ++p;
  }
  return std::string_view::npos;
}

bool holds_label(const c200& w, std::string_view label) {
  return find_label({w.data(), w.size()}, label) != std::string_view::npos;
}

void loclabel(dump_cursor& c, console& con, std::string_view label) {
  if (find_line(c, label)) return;
  say(con, std::string("Error in finding ").append(label));
  pause(con);
}

}  // namespace chg
