#include "dump/label_search.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/arrays.hpp"

namespace chg {

namespace {

constexpr std::int64_t window = static_cast<std::int64_t>(std::tuple_size_v<c200>);

// Printable bytes from the rarest to the most common in dumps of proteins in water (counted
// over their block lists and molecule-type sections). The label is found by memchr for its
// rarest byte: for "moltype (" that is 'l', met about 8 times less often than '(', which every
// interaction line holds.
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

std::size_t pivot(std::string_view label) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < label.size(); ++i) {
    if (rank[static_cast<unsigned char>(label[i])] <
        rank[static_cast<unsigned char>(label[best])]) {
      best = i;
    }
  }
  return best;
}

// The first place in [from, to) where the whole label stands, or nullptr.
const char* find_label(const char* from, const char* to, std::string_view label, std::size_t piv) {
  const auto n = label.size();
  if (to - from < static_cast<std::ptrdiff_t>(n)) return nullptr;
  const char* p = from + piv;
  const char* last = to - (n - piv);  // the last place the pivot byte can stand
  while (p <= last) {
    p = static_cast<const char*>(
        std::memchr(p, label[piv], static_cast<std::size_t>(last - p + 1)));
    if (p == nullptr) return nullptr;
    if (std::memcmp(p - piv, label.data(), n) == 0) return p - piv;
    ++p;
  }
  return nullptr;
}

}  // namespace

bool holds(const c200& w, std::string_view label) {
  return find_label(w.data(), w.data() + w.size(), label, pivot(label)) != nullptr;
}

void loclabel(dump_cursor& c, console& con, std::string_view label) {
  const auto n = static_cast<std::int64_t>(label.size());
  const std::size_t piv = pivot(label);
  std::int64_t s = c.pos;   // where the search goes on
  std::int64_t ls = c.pos;  // the start of a line at or before s
  bool skipping = false;    // s lies in a line that cannot hold the label in its window
  if (byte_at(c, s) >= 0) {
    for (;;) {
      // at(p): the byte at file offset p, which the buffer holds.
      auto at = [&c](std::int64_t p) { return c.buf.data() + (p - c.off); };
      auto offset = [&c](const char* p) { return c.off + (p - c.buf.data()); };
      const std::int64_t end = held_end(c);
      if (skipping) {
        const void* lf = std::memchr(at(s), '\n', static_cast<std::size_t>(end - s));
        if (lf != nullptr) {
          ls = s = offset(static_cast<const char*>(lf)) + 1;
          skipping = false;
        } else {
          s = end;
        }
      }
      if (!skipping) {
        if (const char* hit = find_label(at(s), at(end), label, piv)) {
          const std::int64_t h = offset(hit);
          // The label must end within column 200, so its line must start at or after
          // need. Only that far back is looked at: a long line costs one short look.
          const std::int64_t need = h + n - window;
          const std::int64_t lo = std::max(ls, need);
          std::int64_t q = h;
          while (q > lo && *at(q - 1) != '\n') --q;
          if (q > lo || q == ls || (q == need && *at(q - 1) == '\n')) {
            c.pos = c.last = q;
            return;
          }
          s = h;
          skipping = true;
          continue;
        }
        s = std::max(s, end - (n - 1));
      }
      // Keep what a label that runs over the block's end needs: its first bytes and the 200
      // columns before them.
      const std::int64_t keep = std::min(s, std::max(ls, s - window - n));
      if (!fill(c, keep)) break;
    }
  }
  c.pos = c.last = held_end(c);
  std::string_view shown = label.substr(0, label.find_last_not_of(' ') + 1);
  say(con, std::string("Error in finding ").append(shown));
  pause(con);
}

}  // namespace chg
