#include "numbers/number_parser.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/bits.hpp"
#include "fields/slice_fields.hpp"
#include "numbers/decimal_to_double.hpp"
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
    // A million digits: 4/9 and 1, within 10^-1000000.
    {std::string(1000000, '4') + "e-1000000", conv::ok, 4.0 / 9.0},
    {"." + std::string(1000000, '9'), conv::ok, 1.0},
    // Exponents of many digits: leading zeros, a shift behind the point that brings a large
    // exponent back, and exponents beyond 64 bits.
    {"1e000000000000000000000000000005", conv::ok, 1e5},
    {far_point + "1010", conv::ok, 1e9},
    {far_point + "10010", conv::range, 0},
    {"1e18446744073709551616", conv::range, 0},
    {"-1e-18446744073709551616", conv::ok, -0.0},
    {"0e99999999999999999999", conv::ok, 0},
    // The range's edges and their neighbours: the smallest normal, the smallest subnormal and
    // half of it (2.4703282292062327208...e-324: below it is zero), the largest double and the
    // halfway to 2^1024 (1.7976931348623158079...e308: from it on, beyond the range).
    {"2.2250738585072014e-308", conv::ok, 2.2250738585072014e-308},
    {"2.2250738585072011e-308", conv::ok, 2.2250738585072009e-308},
    {"4.9e-324", conv::ok, 4.9e-324},
    {"-4.9e-324", conv::ok, -4.9e-324},
    {"9.9e-324", conv::ok, 9.9e-324},
    {"2.4703282292062328e-324", conv::ok, 4.9e-324},
    {"2.4703282292062327e-324", conv::ok, 0},
    {"-2.4703282292062327e-324", conv::ok, -0.0},
    {"1e-324", conv::ok, 0},
    {"1e-400", conv::ok, 0},
    {"-1e-400", conv::ok, -0.0},
    {"1.7976931348623157e308", conv::ok, 1.7976931348623157e308},
    {"1.7976931348623158e308", conv::ok, 1.7976931348623157e308},
    {"-1.79769313486231580793e308", conv::ok, -1.7976931348623157e308},
    {"1.79769313486231580794e308", conv::range, 0},
    {"1.7976931348623159e308", conv::range, 0},
    {"0.00017976931348623157e312", conv::ok, 1.7976931348623157e308},
    {"1e308", conv::ok, 1e308},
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

// A double's bits: equal bits are the same value, -0 is not 0, and a mismatch shows exactly.
std::uint64_t bits(double x) {
  return chg::bit_cast<std::uint64_t>(x);
}

// A double as a number and as its bits: "1.0000000000000002 (0x3ff0000000000001)".
std::string shown(double x) {
  char s[64];
  std::snprintf(s, sizeof s, "%.17g (0x%016llx)", x, static_cast<unsigned long long>(bits(x)));
  return s;
}

std::string shown(conv c) {
  switch (c) {
    case conv::ok:
      return "ok";
    case conv::syntax:
      return "syntax";
    case conv::range:
      return "range";
    case conv::end:
      return "end";
  }
  return "conv " + std::to_string(static_cast<int>(c));
}

// A conversion's result: what it says and the target after it (untouched, 42, unless ok).
struct result {
  conv c = conv::ok;
  double v = 42;
};

result wanted(conv c, double v) {
  return {c, c == conv::ok ? v : 42};
}

// "" where `got` is `want`, bit for bit; else both, as numbers and as bits.
std::string differs(const result& got, const result& want) {
  if (got.c == want.c && bits(got.v) == bits(want.v)) return "";
  return "gives " + shown(got.c) + ", " + shown(got.v) + "; wants " + shown(want.c) + ", " +
         shown(want.v);
}

// A text as a row is named in a failure: quoted, and where it is long its two ends and its
// length.
std::string row(std::string_view text) {
  if (text.size() <= 100) return "\"" + std::string(text) + "\"";
  return "\"" + std::string(text.substr(0, 60)) + "..." +
         std::string(text.substr(text.size() - 30)) + "\" (" + std::to_string(text.size()) +
         " bytes)";
}

using conversion = conv (*)(std::string_view, const number_parts&, double&);

// The general conversions, without the fast path before them: the exact one everywhere, the
// library's where it has one.
std::vector<std::pair<const char*, conversion>> general_conversions() {
  std::vector<std::pair<const char*, conversion>> all = {{"exact", decimal_to_double}};
  if (has_library_real) all.emplace_back("library", library_real);
  return all;
}

result convert_with(conversion convert, std::string_view text, const number_parts& p) {
  result r;
  r.c = convert(text, p, r.v);
  return r;
}

result to_real_of(std::string_view token) {
  result r;
  r.c = to_real(token, r.v);
  return r;
}

// Every conversion of the token `text`, into the log as a run each: to_real, and each general
// conversion on its own where its form is right (a form fault wants conv::syntax).
void check_conversions(test::run_log& log, const std::string& text, const result& want,
                       std::string_view detail = "") {
  const std::string name = row(text);
  log.add(name + ", to_real", differs(to_real_of(text), want), detail);
  const number_parts p = scan_token(text);
  if (p.fault != form_fault::none) {
    log.add(name, want.c == conv::syntax ? "" : "the scan finds a form fault", detail);
    return;
  }
  for (auto [label, convert] : general_conversions()) {
    log.add(name + ", " + label, differs(convert_with(convert, text, p), want), detail);
  }
}

TEST(NumberParser, Reals) {
  test::run_log log;
  for (const real_case& rc : real_cases) {
    check_conversions(log, rc.token, wanted(rc.want, rc.value));
  }
}

// A value read in place is followed by more text, which may look like more of a number: the
// conversions of a scan (to_real's, as the line fields use it, and each general one on its
// own) read only the value, as far as its scan took it.
TEST(NumberParser, GeneralConversionsReadOnlyTheValue) {
  const std::string values[] = {
      "1.5",
      "-0.25",
      "7.",
      "1.23e5",
      "4D-3",
      "12345678901234567890.5",
      "0.1000000000000000055511151231257827021181583404541015625",
      "0." + std::string(320, '0') + "4941",  // a subnormal
      "0." + std::string(323, '0') + "2",     // rounds to zero
      "0." + std::string(400, '0') + "1",     // all but zero
      "1" + std::string(400, '0') + ".",      // beyond the range
      halfway_above_1,
      halfway_above_1 + std::string(900, '0') + "1",
  };
  const char* const after[] = {"+3",   "-3",     "+9",      ".5", "+",  "-", ".",
                               ".9e9", "+1e400", "-1e-400", ",5", ")7", " 9"};
  test::run_log log;
  for (const std::string& value : values) {
    const number_parts alone = scan_token(value);
    ASSERT_EQ(alone.fault, form_fault::none) << value;
    for (const char* tail : after) {
      const std::string text = value + tail;
      const number_parts p = scan_number(text);
      const std::string name = row(text);
      if (p.fault != form_fault::none || p.length != value.size()) {
        log.add(name, "the scan takes " + std::to_string(p.length) + " bytes");
        continue;
      }
      auto conversions = general_conversions();
      conversions.emplace_back("to_real", static_cast<conversion>(to_real));
      for (auto [label, convert] : conversions) {
        log.add(name + ", " + label,
                differs(convert_with(convert, text, p), convert_with(convert, value, alone)));
      }
    }
  }
}

// An integer in base 10^9 limbs, least significant first: the exact decimal form of a point
// between two doubles.
struct decimal {
  std::vector<std::uint32_t> limb;
};

void times(decimal& d, std::uint32_t m) {
  std::uint64_t carry = 0;
  for (std::uint32_t& l : d.limb) {
    const std::uint64_t t = std::uint64_t{l} * m + carry;
    l = static_cast<std::uint32_t>(t % 1000000000);
    carry = t / 1000000000;
  }
  for (; carry != 0; carry /= 1000000000) {
    d.limb.push_back(static_cast<std::uint32_t>(carry % 1000000000));
  }
}

std::string digits_of(const decimal& d) {
  std::string s = std::to_string(d.limb.back());
  for (std::size_t i = d.limb.size() - 1; i-- > 0;) {
    const std::string l = std::to_string(d.limb[i]);
    s += std::string(9 - l.size(), '0') + l;
  }
  return s;
}

// One less, as digits (a leading zero may remain).
std::string decrement(std::string s) {
  std::size_t i = s.size();
  while (s[--i] == '0') s[i] = '9';
  --s[i];
  return s;
}

// The exact digits and power of ten of the point halfway between x (finite, not negative) and
// the next double up: for x = m 2^e, (2m + 1) 2^(e - 1), that is (2m + 1) 5^(1 - e) 10^(e - 1)
// where e - 1 is negative.
std::pair<std::string, int> halfway(double x) {
  const std::uint64_t b = bits(x);
  const std::uint64_t fraction = b & ((std::uint64_t{1} << 52) - 1);
  const int biased = static_cast<int>(b >> 52);
  const std::uint64_t m = biased == 0 ? fraction : fraction | std::uint64_t{1} << 52;
  const int e = (biased == 0 ? -1074 : biased - 1075) - 1;
  const std::uint64_t odd = 2 * m + 1;
  decimal d{{static_cast<std::uint32_t>(odd % 1000000000)}};
  if (odd >= 1000000000) d.limb.push_back(static_cast<std::uint32_t>(odd / 1000000000));
  for (int k = 0; k < std::abs(e); ++k) times(d, e > 0 ? 2 : 5);
  return {digits_of(d), std::min(e, 0)};
}

// `digits` with `more` appended, as digits x 10^e: its value is digits x 10^e where `more`
// is all zeros.
std::string exponent_form(std::string sign, const std::string& digits, int e,
                          const std::string& more = "") {
  return sign.append(digits).append(more).append("e").append(
      std::to_string(e - static_cast<int>(more.size())));
}

// A double as every conversion should give it: beyond the largest, conv::range.
result nearest_is(double x) {
  return std::isinf(x) ? wanted(conv::range, 0) : wanted(conv::ok, x);
}

// Exactly halfway between two adjacent doubles, written with all its digits (up to 767), goes
// to the even one; a little above, the upper; a little below, the lower. Over the whole range:
// zero and the smallest subnormal, subnormals, the normal edge, both sides of 1, the largest
// double (whose upper neighbour is beyond the range), and random doubles. A little below is
// also the halfway point's digits less one, followed by hundreds of nines: the 800 kept digits
// rounded up in place of the sticky digit would make it a tie, which goes to an odd x's even
// neighbour above. Rows of 800, 801 and 802 digits put the sticky digit at its edge.
TEST(NumberParser, HalfwayBetweenDoubles) {
  const double max = std::numeric_limits<double>::max();
  const double min_normal = std::numeric_limits<double>::min();
  std::vector<double> xs = {0,
                            4.9e-324,
                            9.9e-324,
                            1.5e-323,
                            std::nextafter(min_normal, 0.0),
                            min_normal,
                            std::nextafter(1.0, 0.0),
                            1,
                            std::nextafter(1.0, 2.0),
                            0.1,
                            1e23,
                            std::nextafter(max, 0.0),
                            max};
  std::mt19937_64 random(20261225);
  for (int i = 0; i < 300; ++i) {
    const std::uint64_t below_inf = std::uint64_t{0x7ff} << 52;
    xs.push_back(chg::bit_cast<double>(random() % below_inf));
    xs.push_back(chg::bit_cast<double>(random() % (std::uint64_t{1} << 52)));  // subnormal
  }
  test::run_log log;
  for (double x : xs) {
    const auto [digits, e] = halfway(x);
    const double up = chg::bit_cast<double>(bits(x) + 1);  // infinite above the largest
    const double even = bits(x) % 2 == 0 ? x : up;
    const std::string below = decrement(digits);
    // The digits to append to have 800, the digits kept.
    const std::size_t to_800 = 800 - digits.size();
    const std::string where = "halfway above " + shown(x);
    const auto check = [&](const std::string& text, double want) {
      check_conversions(log, text, nearest_is(want), where);
    };
    check(exponent_form("", digits, e), even);
    std::string point = "+";  // +d.ddd, then a D exponent
    point += digits[0];
    point += '.';
    point.append(digits, 1);
    point += 'D';
    check(point + std::to_string(e + static_cast<int>(digits.size()) - 1), even);
    check(exponent_form("", digits, e, std::string(900, '0')), even);
    check(exponent_form("", digits, e, "000001"), up);
    check(exponent_form("", digits, e, std::string(900, '0') + "1"), up);
    check(exponent_form("", digits, e, std::string(to_800, '0') + "1"), up);
    check(exponent_form("", digits, e, std::string(to_800 + 1, '0') + "1"), up);
    check(exponent_form("", below, e, "9"), x);
    check(exponent_form("-", below, e, "9"), -x);
    check(exponent_form("", below, e, std::string(900, '9')), x);
    check(exponent_form("-", below, e, std::string(900, '9')), -x);
    check(exponent_form("", below, e, std::string(to_800, '9')), x);
    check(exponent_form("", below, e, std::string(to_800 + 1, '9')), x);
    check(exponent_form("", below, e, std::string(to_800 + 2, '9')), x);
  }
}

// Random digit strings of up to 40 digits and some of hundreds, with a point anywhere and
// exponents across the range and beyond: the exact conversion against strtod (the C library's,
// correctly rounded on the platforms the unit tests run on), and against std::from_chars where
// the library has it.
TEST(NumberParser, ExactConversionOnRandomDigits) {
  std::mt19937_64 random(7);
  test::run_log log;
  for (int i = 0; i < 20000; ++i) {
    const std::size_t n = 1 + random() % (i % 16 == 0 ? 900 : 40);
    std::string text = random() % 2 == 0 ? "-" : "";
    const std::size_t point = random() % (n + 2);  // n + 1: none
    for (std::size_t k = 0; k < n; ++k) {
      if (k == point) text += '.';
      // Runs of zeros and nines, where the rounding decisions lie.
      const unsigned kind = static_cast<unsigned>(random() % 4);
      text += kind == 0 ? '0' : kind == 1 ? '9' : static_cast<char>('0' + random() % 10);
    }
    if (point == n) text += '.';
    if (random() % 8 != 0) {
      text += 'e';
      text += std::to_string(static_cast<int>(random() % 740) - 370);
    }
    const number_parts p = scan_token(text);
    if (p.fault != form_fault::none) {
      log.add(row(text), "a form fault");
      continue;
    }
    const result want = nearest_is(std::strtod(text.c_str(), nullptr));
    for (auto [label, convert] : general_conversions()) {
      log.add(row(text) + ", " + label, differs(convert_with(convert, text, p), want));
    }
  }
}

// What the dump form's conversion does with `text`: "" where it takes the text only as far as
// the scan takes a value, and then gives what the general conversions give, or leaves the text
// (and the target) alone, as it must where `must_take` is false.
std::string dump_form_fault(const std::string& text, bool must_take) {
  double v = 42;
  const std::size_t n = dump_form_real(text, v);
  if (n == 0) {
    if (must_take) return "not taken";
    return bits(v) == bits(42) ? "" : "not taken, but the target set to " + shown(v);
  }
  const std::string value = text.substr(0, n);
  const number_parts p = scan_token(value);
  if (p.fault != form_fault::none) return "takes " + std::to_string(n) + " bytes, not a value";
  for (auto [label, convert] : general_conversions()) {
    const result r = convert_with(convert, value, p);
    if (!differs({conv::ok, v}, r).empty()) {
      return "gives " + shown(v) + "; the " + label + " conversion " + shown(r.c) + ", " +
             shown(r.v);
    }
  }
  return "";
}

// The dump's form of a charge, converted directly: every digit at every position, both signs
// and every exponent, against the general conversions; then texts near the form (each byte
// replaced, dropped or doubled, the text cut short), which it must leave to the scan or take
// only as far as the scan takes a value, with the value the general conversions give.
TEST(NumberParser, DumpFormAgreesWithTheGeneralConversion) {
  test::run_log log;
  auto check = [&log](const std::string& text, bool must_take) {
    log.add(row(text), dump_form_fault(text, must_take));
  };
  std::mt19937_64 random(11);
  std::vector<std::string> forms;
  for (const char* sign : {"", "-"}) {
    for (int e = -99; e <= 99; ++e) {
      for (int position = 0; position < 6; ++position) {
        for (char digit = '0'; digit <= '9'; ++digit) {
          std::string text = sign;
          for (int k = 0; k < 6; ++k) {
            text += k == position ? digit : static_cast<char>('0' + random() % 10);
            if (k == 0) text += '.';
          }
          text += e < 0 || (e == 0 && digit % 2 == 0) ? "e-" : "e+";  // -00 and +00 both
          text += static_cast<char>('0' + std::abs(e) / 10);
          text += static_cast<char>('0' + std::abs(e) % 10);
          // Its six digits and a power of ten from -22 to 22 are the fast path's.
          check(text, std::abs(e - 5) <= 22);
          if (random() % 16 == 0) forms.push_back(text);
        }
      }
    }
  }
  for (const std::string& form : forms) {
    for (std::size_t i = 0; i <= form.size(); ++i) {
      check(form.substr(0, i), false);
      if (i == form.size()) break;
      for (char ch : std::string("05.eEdQ+- ,x")) {
        std::string changed = form;
        changed[i] = ch;
        check(changed, false);
        check(std::string(form).insert(i, 1, ch), false);
      }
      check(std::string(form).erase(i, 1), false);
    }
    check("+" + form, false);
    check(form + "7", false);
  }
}

// An atom line's charge in the dump's form is taken only where a separator follows it: a longer
// value, or a stray byte after it, goes the general way.
TEST(NumberParser, DumpFormOfACharge) {
  struct {
    const char* line;
    conv want;
    double value;
  } cases[] = {
      {"m= 1.6e+01, q=-8.47600e-01, mB= 1.6e+01", conv::ok, -0.8476},
      {"q= 8.47600e-01)", conv::ok, 0.8476},
      {"q= 8.47600e-01", conv::ok, 0.8476},
      {"q= 8.47600e-012, ", conv::ok, 8.476e-12},
      {"q= 8.47600e-0125", conv::ok, 8.476e-125},
      {"q= 8.47600e-01.5", conv::syntax, 0},
      {"q= 8.47600e-01x", conv::syntax, 0},
      {"q= 8.47600e-01=", conv::syntax, 0},
  };
  test::run_log log;
  for (const auto& cc : cases) {
    result got;
    got.c = try_read_charge(cc.line, got.v);
    log.add(row(cc.line), differs(got, wanted(cc.want, cc.value)));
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
  test::run_log log;
  for (const auto& ic : cases) {
    std::int32_t v = 42;
    const conv c = to_int(ic.token, v);
    const std::int32_t want = ic.want == conv::ok ? ic.value : 42;
    log.add(row(ic.token), c == ic.want && v == want
                               ? ""
                               : "gives " + shown(c) + ", " + std::to_string(v) + "; wants " +
                                     shown(ic.want) + ", " + std::to_string(want));
  }
}

std::string shown(form_fault f) {
  switch (f) {
    case form_fault::none:
      return "none";
    case form_fault::no_digits:
      return "no_digits";
    case form_fault::no_exponent_digits:
      return "no_exponent_digits";
    case form_fault::stray:
      return "stray";
  }
  return "form_fault " + std::to_string(static_cast<int>(f));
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
  test::run_log log;
  for (const auto& sc : cases) {
    const number_parts p = scan_number(sc.text);
    log.add(row(sc.text), p.length == sc.length && p.fault == sc.fault
                              ? ""
                              : "takes " + std::to_string(p.length) + " bytes, fault " +
                                    shown(p.fault) + "; wants " + std::to_string(sc.length) + ", " +
                                    shown(sc.fault));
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
  test::run_log log;
  auto parts = [](std::uint64_t mantissa, std::size_t digits, std::int64_t exponent) {
    return std::to_string(mantissa) + " (" + std::to_string(digits) + " digits) e" +
           std::to_string(exponent);
  };
  for (const auto& sc : cases) {
    p = scan_number(sc.text);
    const std::string got = parts(p.mantissa, p.digits, p.exponent);
    const std::string want = parts(sc.mantissa, sc.digits, sc.exponent);
    log.add(row(sc.text), got == want ? "" : "gives " + got + "; wants " + want);
  }
}

}  // namespace
}  // namespace chg
