#include "dump/number_parser.hpp"

#include <cmath>
#include <string>

#include "test_util.hpp"

namespace chg {
namespace {

// Number forms as the dump may write them, and what each gives as a real.
struct real_case {
  std::string token;
  conv want;
  double value;
};

// Digits far behind the point, then an exponent of more digits than the point's shift.
const std::string far_point = "0." + std::string(1000, '0') + "1e";

// 1 + 2^-53, exactly.
const std::string halfway_above_1 = "1.00000000000000011102230246251565404236316680908203125";

const real_case real_cases[] = {
    {"0", conv::ok, 0},
    {"-0", conv::ok, -0.0},
    {"-0.0e-5", conv::ok, -0.0},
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
    {"-8.34000e-01", conv::ok, -0.834},
    // More digits than a double holds exactly: the exact conversion, not a rounded quotient.
    {"923939.5385945212840", conv::ok, 923939.5385945212840},
    {"76550321682.30567235", conv::ok, 76550321682.30567235},
    {"7083340984143366.6", conv::ok, 7083340984143366.6},
    // 19 integer digits and a power of ten: rounding the digits first, then scaling, is off.
    {"3201677803204209739e-8", conv::ok, 3201677803204209739e-8},
    {"2346746835001474299e11", conv::ok, 2346746835001474299e11},
    // 15 significant digits at the largest exact powers; 16 digits above 2^53, where the
    // digits alone round.
    {"999999999999999e22", conv::ok, 999999999999999e22},
    {"-999999999999999e-22", conv::ok, -999999999999999e-22},
    {"000.000999999999999999e25", conv::ok, 999999999999999e7},
    {".9999999999999999", conv::ok, .9999999999999999},
    {"9238546279933505q-3", conv::ok, 9238546279933505e-3},
    // Powers of ten just past the exact ones (10^22 is the last a double holds).
    {"1e22", conv::ok, 1e22},
    {"1e23", conv::ok, 1e23},
    {"+1e23", conv::ok, 1e23},
    {"-1Q23", conv::ok, -1e23},
    {"6e23", conv::ok, 6e23},
    {"3e-23", conv::ok, 3e-23},
    {"-30.Q-23", conv::ok, -30e-23},
    {"000000000000000000000000000000000000000000000000000000000000000000000001.5", conv::ok, 1.5},
    // 20 and more significant digits, where the mantissa holds the first 19.
    {"12345678901234567890", conv::ok, 12345678901234567890.0},
    {"99999999999999999999e-20", conv::ok, 99999999999999999999e-20},
    {"0.000000000000000000001234567890123456789012", conv::ok, 1.234567890123456789012e-21},
    {"-123456789012345678901234567890e-30", conv::ok, -123456789012345678901234567890e-30},
    {"00000000001234567890123456789", conv::ok, 1234567890123456789.0},
    // Exactly halfway between 1 and the next double: ties go to the even one; a nonzero digit
    // far beyond the digits that can matter still lifts it.
    {halfway_above_1, conv::ok, 1.0},
    {halfway_above_1 + std::string(1000, '0') + "1", conv::ok, 1.0000000000000002},
    {halfway_above_1 + std::string(1000, '0') + "e0", conv::ok, 1.0},
    // Exponents of many digits: leading zeros, a shift behind the point that brings a large
    // exponent back, and exponents beyond 64 bits.
    {"1e000000000000000000000000000005", conv::ok, 1e5},
    {far_point + "1010", conv::ok, 1e9},
    {far_point + "10010", conv::range, 0},
    {"1e18446744073709551616", conv::range, 0},
    {"-1e-18446744073709551616", conv::ok, -0.0},
    {"0e99999999999999999999", conv::ok, 0},
    {"2.2250738585072014e-308", conv::ok, 2.2250738585072014e-308},
    {"4.9e-324", conv::ok, 4.9e-324},
    {"1e-400", conv::ok, 0},
    {"-1e-400", conv::ok, -0.0},
    {"1.7976931348623157e308", conv::ok, 1.7976931348623157e308},
    {"1e309", conv::range, 0},
    {"-1e309", conv::range, 0},
    {"", conv::syntax, 0},
    {".", conv::syntax, 0},
    {"+", conv::syntax, 0},
    {"-.e1", conv::syntax, 0},
    {"e5", conv::syntax, 0},
    {"1e", conv::syntax, 0},
    {"1e+", conv::syntax, 0},
    {"1.5D", conv::syntax, 0},
    {"1.2.3", conv::syntax, 0},
    {"1+5", conv::syntax, 0},
    {"--1", conv::syntax, 0},
    {"1f5", conv::syntax, 0},
    {"1.5x", conv::syntax, 0},
    {"1e5x", conv::syntax, 0},
    {"inf", conv::syntax, 0},
    {"nan", conv::syntax, 0},
    {"0x10", conv::syntax, 0},
    {"1,5", conv::syntax, 0},
    {" 1", conv::syntax, 0},
    {"1 ", conv::syntax, 0},
};

TEST(NumberParser, Reals) {
  for (const real_case& rc : real_cases) {
    SCOPED_TRACE(rc.token.substr(0, 80));
    double v = 42;
    EXPECT_EQ(to_real(rc.token, v), rc.want);
    if (rc.want == conv::ok) {
      EXPECT_EQ(v, rc.value);
      EXPECT_EQ(std::signbit(v), std::signbit(rc.value));
    } else {
      EXPECT_EQ(v, 42);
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
      {"+7", conv::ok, 7},
      {"-0", conv::ok, 0},
      {"00000000000000000000000000000042", conv::ok, 42},
      {"2147483648", conv::range, 0},
      {"-2147483649", conv::range, 0},
      {"99999999999999999999999", conv::range, 0},
      {"10000000000", conv::range, 0},
      {"10000000000000000000", conv::range, 0},
      {"-99999999999999999999", conv::range, 0},
      {"0001000000000000000000", conv::range, 0},
      {"00000000000000000000000000002147483647", conv::ok, 2147483647},
      {"21474836470000000000000e-13", conv::ok, 2147483647},
      {"-2147483648999999000000000e-15", conv::ok, -2147483647 - 1},
      {"2147483647.9", conv::ok, 2147483647},
      {"-2147483648.9", conv::ok, -2147483647 - 1},
      {"2147483648.0", conv::range, 0},
      {"-0.9", conv::ok, 0},
      {"1d9", conv::ok, 1000000000},
      {"1e10", conv::range, 0},
      {"1e309", conv::range, 0},
      {"12a", conv::syntax, 0},
      {"1e", conv::syntax, 0},
      {"-", conv::syntax, 0},
      {"", conv::syntax, 0},
      {"1 ", conv::syntax, 0},
  };
  for (const auto& ic : cases) {
    SCOPED_TRACE(ic.token);
    std::int32_t v = 42;
    EXPECT_EQ(to_int(ic.token, v), ic.want);
    EXPECT_EQ(v, ic.want == conv::ok ? ic.value : 42);
  }
}

// The scan stops at the first byte that cannot continue the value, or at the fault: a read in
// place judges the byte there.
TEST(NumberParser, ScanStopsWhereTheValueEnds) {
  struct {
    const char* text;
    std::size_t length;
    form_fault fault;
  } cases[] = {
      {"-3.00000e-01, mB= 1.6", 12, form_fault::none},
      {"12)", 2, form_fault::none},
      {"5.e1/", 4, form_fault::none},
      {"1.2.3", 3, form_fault::none},
      {"2*5", 1, form_fault::none},
      {"1x", 1, form_fault::none},
      {"", 0, form_fault::no_digits},
      {"+,", 1, form_fault::no_digits},
      {"-.e5", 2, form_fault::no_digits},
      {"1e,", 2, form_fault::no_exponent_digits},
      {"1.5D-)", 5, form_fault::no_exponent_digits},
  };
  for (const auto& sc : cases) {
    SCOPED_TRACE(sc.text);
    number_parts p = scan_number(sc.text);
    EXPECT_EQ(p.length, sc.length);
    EXPECT_EQ(p.fault, sc.fault);
  }
  EXPECT_EQ(scan_token("1x").fault, form_fault::stray);
  EXPECT_EQ(scan_token("1e").fault, form_fault::no_exponent_digits);
  EXPECT_EQ(scan_token("1.5").fault, form_fault::none);
}

TEST(NumberParser, ScanParts) {
  // Leading zeros are not significant; the point and the exponent both scale the digits.
  number_parts p = scan_number("-000120.0300e+2,");
  EXPECT_TRUE(p.negative);
  EXPECT_TRUE(p.real);
  EXPECT_EQ(p.mantissa, 1200300u);
  EXPECT_EQ(p.digits, 7u);
  EXPECT_EQ(p.exponent, -2);
  EXPECT_EQ(p.length, 15u);
  // The mantissa holds the first 19 significant digits, and its power of ten makes it the value
  // cut there; the count goes on.
  struct {
    const char* text;
    std::uint64_t mantissa;
    std::size_t digits;
    std::int64_t exponent;
  } cases[] = {
      {"0012345678901234567890123", 1234567890123456789u, 23, 4},
      {"99999999999999999999", 9999999999999999999u, 20, 1},
      {"1234567890.1234567890123e-3", 1234567890123456789u, 23, -12},
      {"0.0000000000000000000001234567890123456789", 1234567890123456789u, 19, -40},
      {"1234567890123456789.000", 1234567890123456789u, 22, 0},
  };
  for (const auto& sc : cases) {
    SCOPED_TRACE(sc.text);
    p = scan_number(sc.text);
    EXPECT_EQ(p.mantissa, sc.mantissa);
    EXPECT_EQ(p.digits, sc.digits);
    EXPECT_EQ(p.exponent, sc.exponent);
  }
}

}  // namespace
}  // namespace chg
