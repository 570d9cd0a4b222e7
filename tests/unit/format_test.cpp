#include <string>

#include "common/int_field.hpp"
#include "output/charge_format.hpp"
#include "test_util.hpp"

namespace chg {
namespace {

TEST(ChargeFormat, TwelveColumnsSixDecimals) {
  struct {
    double q;
    const char* text;
  } cases[] = {
      {0.5, "    0.500000"},
      {-0.3, "   -0.300000"},
      {0.3, "    0.300000"},
      {-0.8476, "   -0.847600"},
      {0.0078125, "    0.007812"},  // an exact tie goes to the even digit
      {0.0234375, "    0.023438"},
      {0.0000005, "    0.000000"},  // just below the tie in binary
      {-1e-9, "   -0.000000"},      // negative, rounds to zero: keeps its sign
      {-0.0, "    0.000000"},       // a negative zero is a zero
      {0.0, "    0.000000"},
      {99999.999999, "99999.999999"},
      {99999.9999996, "************"},  // rounds up to 100000.000000: 13 columns
      {123456.0, "************"},
      {-9999.999999, "-9999.999999"},
      {-10000.0, "************"},
      {1e300, "************"},
      {-1.7976931348623157e308, "************"},
  };
  for (const auto& cc : cases) {
    char out[13] = {};
    put_charge(out, cc.q);
    EXPECT_EQ(std::string(out), cc.text) << cc.q;
  }
}

TEST(IntField, RightAlignedOrAsterisks) {
  struct {
    std::int64_t v;
    int width;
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
  for (const auto& ic : cases) EXPECT_EQ(int_field(ic.v, ic.width), ic.text) << ic.v;
}

}  // namespace
}  // namespace chg
