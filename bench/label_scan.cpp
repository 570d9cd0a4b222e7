// The label search's byte choice, measured: every line holding a label found in a whole dump
// held in memory, by memchr for the label's rarest byte (as the program searches) and by
// std::string_view::find (memchr for the first byte). Prints milliseconds, medians of 9.
//
// usage: label_scan DUMP
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dump/label_search.hpp"
#include "dump/labels.hpp"

namespace {

template <class Find>
double median_ms(std::string_view text, std::string_view label, Find find, long& hits) {
  std::vector<double> ms;
  for (int run = 0; run < 9; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    hits = 0;
    for (std::size_t at = 0;;) {
      const std::size_t k = find(text.substr(at), label);
      if (k == std::string_view::npos) break;
      ++hits;
      at += k + label.size();
    }
    const auto t1 = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: label_scan DUMP\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  std::printf("%-12s %8s %12s %12s %7s\n", "label", "hits", "rarest_ms", "find_ms", "ratio");
  for (std::string_view label :
       {chg::label::type_start, chg::label::atom_count, chg::label::molecule_count}) {
    long a = 0;
    long b = 0;
    const double rare = median_ms(text, label, chg::find_label, a);
    const double plain = median_ms(
        text, label, [](std::string_view t, std::string_view l) { return t.find(l); }, b);
    if (a != b) {
      std::fprintf(stderr, "the two searches disagree on \"%.*s\"\n",
                   static_cast<int>(label.size()), label.data());
      return 1;
    }
    std::printf("%-12.*s %8ld %12.2f %12.2f %7.2f\n", static_cast<int>(label.size()), label.data(),
                a, rare, plain, plain / rare);
  }
  std::printf("%zu bytes\n", text.size());
  return 0;
}
