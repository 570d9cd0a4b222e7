#include "dump/number_parser.hpp"

#include <string>

#include "test_util.hpp"

namespace chg {
namespace {

// Number forms as the dump may write them, and what each gives as a real.
struct real_case {
  const char* token;
  conv want;
  double value;
};

const real_case real_cases[] = {
    {"0", conv::ok, 0},
    {"-0", conv::ok, -0.0},
    {"+5", conv::ok, 5},
    {"1.25", conv::ok, 1.25},
    {"1.25e2", conv::ok, 125},
    {"1.25E+2", conv::ok, 125},
    {"1.25d2", conv::ok, 125},
    {"1.25D-2", conv::ok, 0.0125},
    {"1.25q2", conv::ok, 125},
    {"1.25Q2", conv::ok, 125},
    {"-.5", conv::ok, -0.5},
    {"5.e1", conv::ok, 50},
    {"0.1", conv::ok, 0.1},
    // More digits than a double holds exactly: the exact conversion, not a rounded quotient.
    {"923939.5385945212840", conv::ok, 923939.5385945212840},
    {"76550321682.30567235", conv::ok, 76550321682.30567235},
    {"7083340984143366.6", conv::ok, 7083340984143366.6},
    // 19 integer digits and a power of ten: rounding the digits first, then scaling, is off.
    {"3201677803204209739e-8", conv::ok, 3201677803204209739e-8},
    {"2346746835001474299e11", conv::ok, 2346746835001474299e11},
    // Powers of ten just past the exact ones (10^22 is the last a double holds).
    {"1e22", conv::ok, 1e22},
    {"1e23", conv::ok, 1e23},
    {"3e-23", conv::ok, 3e-23},
    {"000000000000000000000000000000000000000000000000000000000000000000000001.5", conv::ok, 1.5},
    {"2.2250738585072014e-308", conv::ok, 2.2250738585072014e-308},
    {"4.9e-324", conv::ok, 4.9e-324},
    {"1e-400", conv::ok, 0},
    {"1.7976931348623157e308", conv::ok, 1.7976931348623157e308},
    {"1e309", conv::range, 0},
    {"-1e309", conv::range, 0},
    {"", conv::syntax, 0},
    {".", conv::syntax, 0},
    {"+", conv::syntax, 0},
    {"e5", conv::syntax, 0},
    {"1e", conv::syntax, 0},
    {"1e+", conv::syntax, 0},
    {"1.2.3", conv::syntax, 0},
    {"1+5", conv::syntax, 0},
    {"--1", conv::syntax, 0},
    {"1f5", conv::syntax, 0},
    {"inf", conv::syntax, 0},
    {"nan", conv::syntax, 0},
    {"0x10", conv::syntax, 0},
    {"1,5", conv::syntax, 0},
    {" 1", conv::syntax, 0},
};

TEST(NumberParser, Reals) {
  for (const real_case& rc : real_cases) {
    SCOPED_TRACE(rc.token);
    double v = 42;
    EXPECT_EQ(to_real(rc.token, v), rc.want);
    if (rc.want == conv::ok) {
      EXPECT_EQ(v, rc.value);
    }
  }
}

TEST(NumberParser, Integers) {
  struct {
    const char* token;
    conv want;
    std::int32_t value;
  } cases[] = {
      {"2147483647", conv::ok, 2147483647},
      {"-2147483648", conv::ok, -2147483647 - 1},
      {"00000000000000000000000000000042", conv::ok, 42},
      {"2147483648", conv::range, 0},
      {"-2147483649", conv::range, 0},
      {"99999999999999999999999", conv::range, 0},
      {"2147483647.9", conv::ok, 2147483647},
      {"-2147483648.9", conv::ok, -2147483647 - 1},
      {"2147483648.0", conv::range, 0},
      {"-0.9", conv::ok, 0},
      {"1d9", conv::ok, 1000000000},
      {"1e10", conv::range, 0},
      {"12a", conv::syntax, 0},
  };
  for (const auto& ic : cases) {
    SCOPED_TRACE(ic.token);
    std::int32_t v = 42;
    EXPECT_EQ(to_int(ic.token, v), ic.want);
    if (ic.want == conv::ok) {
      EXPECT_EQ(v, ic.value);
    }
  }
}

}  // namespace
}  // namespace chg
