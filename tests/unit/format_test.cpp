#include <cstdint>
#include <cstring>
#include <string>

#include "common/int_field.hpp"
#include "output/charge_format.hpp"
#include "output/counter.hpp"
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
  test::run_log log;
  for (const auto& cc : cases) {
    char out[13] = {};
    put_charge(out, cc.q);
    log.add(::testing::PrintToString(cc.q), test::differ(std::string(out), std::string(cc.text)));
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
  test::run_log log;
  for (const auto& ic : cases) {
    log.add(std::to_string(ic.v) + " in " + std::to_string(ic.width),
            test::differ(int_field(ic.v, ic.width), std::string(ic.text)));
  }
}

// The index counter from a value, stepped: the atom column (12) and the molecule column (8) it
// shows, through both ways of stepping it. The spare byte holds a mark that must never show.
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
      {99, 1, "         100", "     100"},        // a carry through a 9
      {0, 1000000, "     1000000", " 1000000"},   // through every carry up to 7 digits
      {99999998, 1, "    99999999", "99999999"},  // the widest molecule index
      {99999999, 1, "   100000000", "********"},  // then asterisks
      {99999999, 11, "   100000010", "********"},
      {2147483646, 1, "  2147483647", "********"},   // the largest index of a table
      {99999999999, 1, "100000000000", "********"},  // the counter's last carry
  };
  auto columns = [](counter k, atom_index a) {
    k.d[counter_width - 1] = '#';
    reinterpret_cast<char*>(&a.lo)[sizeof a.lo - 1] = '#';
    char atom[counter_width];
    put_index(atom, a);
    std::uint64_t mf = mol_field(k);
    char mol[sizeof mf];
    std::memcpy(mol, &mf, sizeof mf);
    return std::string(atom, sizeof atom) + "|" + std::string(mol, sizeof mol);
  };
  test::run_log log;
  for (const auto& cc : cases) {
    const std::string where =
        std::to_string(cc.from) + " and " + std::to_string(cc.steps) + " steps";
    const std::string want = std::string(cc.atom) + "|" + cc.mol;
    counter k = zero_counter();
    set(k, cc.from);
    for (int i = 0; i < cc.steps; ++i) step(k);
    log.add(where + ", counter stepped", test::differ(columns(k, load_index(k)), want));
    log.add(where + ", its value", test::differ(value(k), cc.from + cc.steps));

    counter g = zero_counter();
    set(g, cc.from);
    atom_index a = load_index(g);
    for (int i = 0; i < cc.steps; ++i) step(a, g);
    g.units = a.units;
    log.add(where + ", index stepped", test::differ(columns(g, a), want));
  }
}

}  // namespace
}  // namespace chg
