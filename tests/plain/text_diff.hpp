// Where two texts part, as a failing test or the fuzzer says it: the first line that differs,
// with its number, as it stands in each text, so that a fault in a table of a million lines
// reads in three.
#pragma once

#include <string>
#include <string_view>

namespace chg::twin {

// "" when the texts are the same; else "line N:" and the line in each, under the names given.
// Lines are shown up to 160 characters, control characters escaped; a line that ends the text
// without a line feed says so, and a text that has ended shows "(end of text)".
std::string line_difference(std::string_view expected, std::string_view actual,
                            std::string_view expected_name = "expected",
                            std::string_view actual_name = "actual");

}  // namespace chg::twin
