#include "dump/label_search.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace chg {

namespace {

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

}  // namespace

std::size_t find_label(std::string_view text, std::string_view label) {
  const std::size_t n = label.size();
  if (text.size() < n) return std::string_view::npos;
  const std::size_t piv = pivot(label);
  const char* p = text.data() + piv;
  const char* last = text.data() + text.size() - (n - piv);  // the last place the pivot can be
  while (p <= last) {
    p = static_cast<const char*>(
        std::memchr(p, label[piv], static_cast<std::size_t>(last - p + 1)));
    if (p == nullptr) break;
    if (std::memcmp(p - piv, label.data(), n) == 0) {
      return static_cast<std::size_t>(p - piv - text.data());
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
