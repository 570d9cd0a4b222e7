#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/bits.hpp"
#include "output/charge_format.hpp"
#include "output/counter.hpp"
#include "test_util.hpp"

namespace chg {
namespace {

// The column through to_chars (where the library has it) and through the program's own
// rounding, on each case.
TEST(ChargeFormat, TwelveColumnsSixDecimals) {
  const double inf = std::numeric_limits<double>::infinity();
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
      {9999.9999996, "10000.000000"},
      {-9999.9999996, "************"},  // rounds down to -10000.000000: 13 columns
      {inf, "         inf"},            // no charge the dump gives, as to_chars writes it
      {-inf, "        -inf"},
      {std::numeric_limits<double>::quiet_NaN(), "         nan"},
  };
  test::run_log log;
  for (const auto& cc : cases) {
    char out[13] = {};
    put_charge(out, cc.q);
    log.add(::testing::PrintToString(cc.q), test::differ(std::string(out), std::string(cc.text)));
    put_charge_own_rounding(out, cc.q);
    log.add(::testing::PrintToString(cc.q) + ", own rounding",
            test::differ(std::string(out), std::string(cc.text)));
  }
}

std::string column(void (*put)(char*, double), double q) {
  char out[charge_width];
  put(out, q);
  return {out, sizeof out};
}

#if defined(__GLIBC__)
// glibc's printf, which rounds from the exact binary value too.
void put_printf(char* out, double q) {
  if (q == 0) q = 0;
  char text[400];  // DBL_MAX has 309 integer digits
  const int n = std::snprintf(text, sizeof text, "%12.6f", q);
  if (n > charge_width) {
    std::memset(out, '*', charge_width);
  } else {
    std::memcpy(out, text, charge_width);
  }
}
#endif

// The program's own rounding against put_charge (std::to_chars where the library has it; else
// put_charge is the own rounding, and the comparison is with glibc's printf alone): every
// exact tie below 2 (an odd multiple of 1/128: no other double lies halfway between two
// millionths), random ties up to the widest that fits, the widths' edges, the bounds of the
// own rounding's shifts, each with its neighbours and with either sign, and random doubles.
TEST(ChargeFormat, OwnRoundingAgainstLibrary) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> xs;
  auto around = [&](double x) {
    double d = x;
    for (int i = 0; i < 3; ++i) d = std::nextafter(d, -inf);
    for (int i = 0; i < 7; ++i, d = std::nextafter(d, inf)) {
      xs.push_back(d);
      xs.push_back(-d);
    }
  };
  for (int c = 1; c < 256; c += 2) around(c / 128.0);
  std::mt19937_64 random(20261226);
  for (int i = 0; i < 2000; ++i) around(static_cast<double>(random() % 6400000 * 2 + 1) / 128);
  for (double x : {0.0, 12799999 / 128.0, 1279999 / 128.0, 99999.9999995, 9999.9999995, 1e5, 1e4,
                   0.0000005, 0.0000015, 0.9999995, 0x1p-24, 0x1p-21, 0x1p16, 0x1p17,
                   std::numeric_limits<double>::min(), std::numeric_limits<double>::max()}) {
    around(x);
  }
  std::uniform_real_distribution<double> wide(-1e5, 1e5), power(-9, 5.1);
  for (int i = 0; i < 100000; ++i) {
    xs.push_back(chg::bit_cast<double>(random()));
    xs.push_back(wide(random));
    xs.push_back((i % 2 == 0 ? -1 : 1) * std::pow(10.0, power(random)));
  }
  test::run_log to_chars_log;
  [[maybe_unused]] test::run_log printf_log;
  for (double x : xs) {
    char where[40];
    std::snprintf(where, sizeof where, "%.17g", x);
    const std::string own = column(put_charge_own_rounding, x);
    const std::string lib = column(put_charge, x);
    to_chars_log.add(where, own == lib ? "" : "put_charge '" + lib + "', own '" + own + "'");
#if defined(__GLIBC__)
    const std::string printed = column(put_printf, x);
    printf_log.add(where, own == printed ? "" : "printf '" + printed + "', own '" + own + "'");
#endif
  }
}

// The index counter from a value, stepped: the atom column (12) and the molecule column (8) it
// shows, through each way of stepping it: the counter alone, the atom index kept in registers,
// the molecule column kept in a register. The counter's spare byte holds a mark that must never
// show.
TEST(Counter, StepsAndCarries) {
  const struct {
    std::int64_t from;
    int steps;
    const char* atom;
    const char* mol;
  } cases[] = {
      {0, 0, "           0", "       0"},  // as the counter starts
      {0, 1, "           1", "       1"},
      {8, 1, "           9", "       9"},
      {9, 1, "          10", "      10"},         // the first carry, into a blank
      {19, 1, "          20", "      20"},        // a carry into a digit
      {89, 1, "          90", "      90"},        // the last carry into the tens alone
      {99, 1, "         100", "     100"},        // a carry through a 9
      {0, 1000000, "     1000000", " 1000000"},   // through every carry up to 7 digits
      {99999998, 1, "    99999999", "99999999"},  // the widest molecule index
      {99999999, 1, "   100000000", "********"},  // then asterisks
      {99999999, 11, "   100000010", "********"},
      {2147483646, 1, "  2147483647", "********"},   // the largest index of a table
      {99999999999, 1, "100000000000", "********"},  // the counter's last carry
  };
  auto marked = [](std::int64_t v) {
    counter k = zero_counter();
    set(k, v);
    k.d[counter_width - 1] = '#';
    return k;
  };
  auto atom_column = [](const atom_index& a) {
    char atom[counter_width];
    put_index(atom, a);
    return std::string(atom, sizeof atom);
  };
  auto mol_column = [](std::uint64_t w) {
    char mol[sizeof w];
    std::memcpy(mol, &w, sizeof w);
    return std::string(mol, sizeof mol);
  };
  auto columns = [&](const counter& k) {
    return atom_column(load_index(k)) + "|" + mol_column(mol_field(k));
  };
  test::run_log log;
  for (const auto& cc : cases) {
    const std::string where =
        std::to_string(cc.from) + " and " + std::to_string(cc.steps) + " steps";
    const std::string want = std::string(cc.atom) + "|" + cc.mol;
    counter k = marked(cc.from);
    for (int i = 0; i < cc.steps; ++i) step(k);
    log.add(where + ", counter stepped", test::differ(columns(k), want));
    log.add(where + ", its value", test::differ(value(k), cc.from + cc.steps));

    counter g = marked(cc.from);
    atom_index a = load_index(g);
    for (int i = 0; i < cc.steps; ++i) step(a, g);
    log.add(where + ", index stepped", test::differ(atom_column(a), std::string(cc.atom)));
    put_back(g, a);
    g.d[counter_width - 1] = '#';
    log.add(where + ", index put back", test::differ(columns(g), want));

    // The molecule column in a register, for the values that stay within its 8 digits.
    if (cc.from + cc.steps > mol_max) continue;
    counter m = marked(cc.from);
    int units = m.units;
    std::uint64_t w = mol_word(m, units);
    for (int i = 0; i < cc.steps; ++i) step_mol(w, units, m);
    log.add(where + ", molecule stepped", test::differ(mol_column(w), std::string(cc.mol)));
    put_mol_word(m, w, units);
    m.d[counter_width - 1] = '#';
    log.add(where + ", molecule put back", test::differ(columns(m), want));
  }
}

}  // namespace
}  // namespace chg
