/*
 * Finds the first byte where two texts part, backs up to the start of its line, and prints that
 * line from each text, one under the other with the names padded to align.
 */
#include "text_diff.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace chg::twin {

namespace {

constexpr std::size_t shown = 160;

// The line of `text` that begins at `from`, escaped and cut to `shown` characters.
std::string line_at(std::string_view text, std::size_t from) {
  if (from >= text.size()) return "(end of text)";
  const std::size_t end = text.find('\n', from);
  const std::string_view line = text.substr(from, end == std::string_view::npos ? end : end - from);
  std::string s = "[";
  for (char ch : line.substr(0, shown)) {
    // The cast keeps bytes from 0x80 on as they are; as a signed char they would be negative and
    // be escaped too.
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02x", static_cast<unsigned char>(ch));
      s += esc;
    } else {
      s += ch;
    }
  }
  s += line.size() > shown ? "...]" : "]";
  if (end == std::string_view::npos) s += " (no line feed)";
  return s;
}

}  // namespace

std::string line_difference(std::string_view expected, std::string_view actual,
                            std::string_view expected_name, std::string_view actual_name) {
  if (expected == actual) return "";
  const auto parted = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  const auto at = static_cast<std::size_t>(parted.first - expected.begin());
  const std::string_view same = expected.substr(0, at);
  // Both texts agree up to `at`, so this one offset starts the line in each.
  const std::size_t line_start =
      same.rfind('\n') == std::string_view::npos ? 0 : same.rfind('\n') + 1;
  const auto number = std::count(same.begin(), same.end(), '\n') + 1;
  std::string name_a(expected_name), name_b(actual_name);
  const std::size_t width = std::max(name_a.size(), name_b.size());
  name_a.resize(width, ' ');
  name_b.resize(width, ' ');
  return "line " + std::to_string(number) + ":\n  " + name_a + " " + line_at(expected, line_start) +
         "\n  " + name_b + " " + line_at(actual, line_start);
}

}  // namespace chg::twin
