#include "dump/label_search.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace chg {

namespace {

// Printable bytes from the rarest to the most common in dumps of proteins in water (counted
// over their block lists and molecule-type sections). A label is found by memchr for its
// rarest byte: for "moltype (" that is 'l', met about 8 times less often than '(', which every
// interaction line holds, and than 'm', with which std::string_view::find starts
// (bench/label_scan.cpp measures the difference). In the sections of many small types (L4 of
// bench/make_inputs.sh) '(' and 'y' are 3 times rarer than 'l', but over proteins 8 and 12
// times more common: 'l' stays the choice.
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
std::int64_t line_holding(const dump_cursor& c, std::int64_t known, std::int64_t hit,
                          std::int64_t size) {
  const std::int64_t earliest = hit + size - window_width;
  const std::int64_t stop = std::max(known, earliest);
  std::int64_t p = hit;
  while (p > stop && c.held_byte(p - 1) != '\n') --p;
  if (p > stop || p == known) return p;  // after a line feed, or at the known line start
  // At the earliest possible start: a line starts there only after a line feed.
  return c.held_byte(p - 1) == '\n' ? p : -1;
}

}  // namespace

// Finds over the held bytes rather than a window per line: a hit is then checked
// by line_holding, and a line whose window cannot hold the label is skipped at once, so each
// byte is looked at a few times at most.
bool find_line(dump_cursor& c, std::string_view label) {
  const auto size = static_cast<std::int64_t>(label.size());
  std::int64_t from = c.here().pos;  // where the search goes on
  std::int64_t line = from;          // a line start at or before `from`
  bool rest_of_line = false;         // `from` lies in a line that cannot hold the label
  std::string_view held = c.bytes_from(from, from);  // the held bytes from `from` on
  while (!held.empty()) {
    if (rest_of_line) {
      const std::size_t lf = held.find('\n');
      if (lf == std::string_view::npos) {
        from = c.held_end();
      } else {
        from += static_cast<std::int64_t>(lf) + 1;
        line = from;
        rest_of_line = false;
        held.remove_prefix(lf + 1);
      }
    }
    if (!rest_of_line) {
      const std::size_t k = find_label(held, label);
      if (k != std::string_view::npos) {
        const std::int64_t hit = from + static_cast<std::int64_t>(k);
        const std::int64_t start = line_holding(c, line, hit, size);
        if (start >= 0) {
          c.go_to({start, start});
          return true;
        }
        from = hit;
        rest_of_line = true;
        held.remove_prefix(k);
        continue;
      }
      // A label that runs over the end of the held bytes starts in their last size - 1.
      from = std::max(from, c.held_end() - (size - 1));
    }
    // Keep what such a label needs: its first bytes and the 200 columns before them.
    if (!c.read_more(std::min(from, std::max(line, from - window_width - size)))) break;
    held = c.bytes_from(from, from);
  }
  // No line holds it: the position is the end of the file.
  c.go_to({c.held_end(), c.held_end()});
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
    // Most hits are false (a small type's section holds some 60 'l's before the next
    // "moltype ("), and nearly every false one differs from the label at an end: two compares
    // tell, where a call of memcmp costs some 30 instructions.
    const char* at = p - pivot;
    if (at[0] == label[0] && at[size - 1] == label[size - 1] &&
        std::memcmp(at, label.data(), size) == 0) {
      return static_cast<std::size_t>(at - text.data());
    }
    ++p;
  }
  return std::string_view::npos;
}

bool holds(const c200& w, std::string_view label) {
  return find_label({w.data(), w.size()}, label) != std::string_view::npos;
}

void loclabel(dump_cursor& c, console& con, std::string_view label) {
  if (find_line(c, label)) return;
  std::string_view shown = label.substr(0, label.find_last_not_of(' ') + 1);
  say(con, std::string("Error in finding ").append(shown));
  pause(con);
}

}  // namespace chg
