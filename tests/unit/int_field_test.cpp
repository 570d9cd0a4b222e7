// The fixed-width integer fields of the table's columns.
#include "common/int_field.hpp"

#include <cstdint>
#include <string>

#include "test_util.hpp"

namespace chg {
namespace {

// The minus sign takes a column too: in width 5, -9999 just fits, while -10000 needs six and
// becomes five asterisks.
TEST(IntField, RightAlignedOrAsterisks) {
  struct {
    std::int64_t v;
    int width;
    // Exactly `width` characters, leading blanks included, because the whole string is compared.
    const char* text;
  } cases[] = {
      {0, 5, "    0"},
      {1960, 5, " 1960"},
      {-5, 5, "   -5"},
      {99999, 5, "99999"},
      {100000, 5, "*****"},
      {-9999, 5, "-9999"},
      {-10000, 5, "*****"},
      {2147483647, 10, "2147483647"},
      {-2147483648LL, 10, "**********"},
  };
  test::run_log log;
  for (const auto& ic : cases) {
    // The width is part of the row's name, as the cases mix widths 5 and 10.
    log.add(std::to_string(ic.v) + " in " + std::to_string(ic.width),
            test::differ(int_field(ic.v, ic.width), std::string(ic.text)));
  }
}

}  // namespace
}  // namespace chg
