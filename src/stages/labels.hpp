// The labels the stages look for, each written once: the searches and the read-ahead that
// must agree with them take them from here.
#pragma once

#include <string_view>

namespace chg::label {

// Each count label is named for the count its line holds.
constexpr std::string_view block_count = "#molblock";      // the block list's count line
constexpr std::string_view molecule_count = "#molecules";  // a block's molecule-count line
constexpr std::string_view block_type = "moltype";         // a block's type line
constexpr std::string_view type_start = "moltype (";       // a molecule-type section's first line
constexpr std::string_view atom_count = "atom (";          // a type's atom-count line

}  // namespace chg::label
