// The label search measured: every place a label stands in a whole dump held in memory, found
// by the program's find_label and by the ways it was chosen over:
//   find_label  memchr for the label's rarest byte, the label's first and last bytes compared
//               at each hit before the whole label (the program's search)
//   whole       memchr for the rarest byte, the whole label compared at each hit
//   second      memchr for the rarest byte, the label's second rarest byte compared at each hit
//               before the whole label
//   find        std::string_view::find (memchr for the first byte)
// then, for each byte of a label, how often the dump holds it and how long find_label's way
// takes with that byte for memchr: what the rarity table's choice costs on this dump.
// Prints milliseconds, medians of 9 runs.
//
// usage: label_scan DUMP...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "stages/labels.hpp"
#include "text/label_search.hpp"

namespace {

constexpr std::size_t npos = std::string_view::npos;

// memchr for label[pivot]; at each hit, `probe(at)` (at: where the label would start) before
// the whole label.
template <class Probe>
std::size_t find_by(std::string_view text, std::string_view label, std::size_t pivot, Probe probe) {
  const std::size_t size = label.size();
  if (text.size() < size) return npos;
  const char* p = text.data() + pivot;
  const char* last = text.data() + text.size() - (size - pivot);
  while (p <= last) {
    p = static_cast<const char*>(
        std::memchr(p, label[pivot], static_cast<std::size_t>(last - p + 1)));
    if (p == nullptr) break;
    const char* at = p - pivot;
    if (probe(at) && std::memcmp(at, label.data(), size) == 0) {
      return static_cast<std::size_t>(at - text.data());
    }
    ++p;
  }
  return npos;
}

std::size_t pivot_of(std::string_view label) {
  return label.find(chg::rarest_byte(label));
}

// The place of the label's second rarest byte: the rarest of what is left without the rarest;
// the rarest itself when the label holds no other byte.
std::size_t second_of(std::string_view label) {
  std::string rest(label);
  std::erase(rest, chg::rarest_byte(label));
  return rest.empty() ? pivot_of(label) : label.find(chg::rarest_byte(rest));
}

std::size_t whole(std::string_view text, std::string_view label) {
  return find_by(text, label, pivot_of(label), [](const char*) { return true; });
}

std::size_t second(std::string_view text, std::string_view label) {
  const std::size_t s = second_of(label);
  return find_by(text, label, pivot_of(label), [&](const char* at) { return at[s] == label[s]; });
}

// find_label's way with the byte at `pivot` for memchr.
std::size_t ends_by(std::string_view text, std::string_view label, std::size_t pivot) {
  const std::size_t end = label.size() - 1;
  return find_by(text, label, pivot,
                 [&](const char* at) { return at[0] == label[0] && at[end] == label[end]; });
}

std::size_t find(std::string_view text, std::string_view label) {
  return text.find(label);
}

template <class Find>
double median_ms(std::string_view text, std::string_view label, Find how, long& hits) {
  std::vector<double> ms;
  for (int run = 0; run < 9; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    hits = 0;
    for (std::size_t at = 0;;) {
      const std::size_t k = how(text.substr(at), label);
      if (k == npos) break;
      ++hits;
      at += k + label.size();
    }
    const auto t1 = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

int disagree(std::string_view label) {
  std::fprintf(stderr, "the searches disagree on \"%.*s\"\n", static_cast<int>(label.size()),
               label.data());
  return 1;
}

constexpr std::string_view labels[] = {chg::label::type_start, chg::label::atom_count,
                                       chg::label::molecule_count, chg::label::block_type};

int scan(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  std::printf("%s: %zu bytes\n", path, text.size());
  std::printf("%-12s %8s %13s %9s %9s %9s\n", "label", "hits", "find_label_ms", "whole_ms",
              "second_ms", "find_ms");
  long found[std::size(labels)] = {};
  for (std::size_t n = 0; n < std::size(labels); ++n) {
    const std::string_view label = labels[n];
    long& hits = found[n];
    long other = 0;
    const double fast = median_ms(text, label, chg::find_label, hits);
    double ms[3];
    int i = 0;
    for (auto how : {whole, second, find}) {
      ms[i++] = median_ms(text, label, how, other);
      if (other != hits) return disagree(label);
    }
    std::printf("%-12.*s %8ld %13.2f %9.2f %9.2f %9.2f\n", static_cast<int>(label.size()),
                label.data(), hits, fast, ms[0], ms[1], ms[2]);
  }
  std::printf("%-12s %4s %10s %9s\n", "label", "byte", "in_dump", "ends_ms");
  for (std::size_t n = 0; n < std::size(labels); ++n) {
    const std::string_view label = labels[n];
    for (std::size_t pivot = 0; pivot < label.size(); ++pivot) {
      if (label.find(label[pivot]) != pivot) continue;  // each byte once
      long hits = 0;
      const double ms = median_ms(
          text, label,
          [pivot](std::string_view t, std::string_view l) { return ends_by(t, l, pivot); }, hits);
      if (hits != found[n]) return disagree(label);
      std::printf("%-12.*s  '%c'%s %10ld %9.2f\n", static_cast<int>(label.size()), label.data(),
                  label[pivot], label[pivot] == chg::rarest_byte(label) ? "*" : " ",
                  static_cast<long>(std::count(text.begin(), text.end(), label[pivot])), ms);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: label_scan DUMP...\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    if (i > 1) std::printf("\n");
    if (scan(argv[i]) != 0) return 1;
  }
  return 0;
}
