#include <cmath>
#include <string>

#include "fields/line_fields.hpp"
#include "fields/slice_fields.hpp"
#include "test_util.hpp"
#include "text/cursor.hpp"

namespace chg {
namespace {

// Line fields read as name, name, integer. The targets start as "N1", "N2" and 7, so that a
// target an empty value or a slash leaves alone shows. `next` is the line the cursor is on
// afterwards. A case with a condition expects that fatal error instead.
struct fields_case {
  std::string bytes;
  std::string n1, n2;
  std::int32_t v;
  std::string next;
  int cond = 0;
};

const fields_case fields_cases[] = {
    // The dump's own lines.
    {"   #molblock                      = 5\nnext", "#molblock", "=", 5, "next"},
    {"      #molecules                     = 900  more words\nnext", "#molecules", "=", 900,
     "next"},
    {"      moltype              = 1 \"SOL\"\nnext", "moltype", "=", 1, "next"},
    // Separators: commas, blanks, tabs, and line ends between values.
    {"a,b,3\nnext", "a", "b", 3, "next"},
    {"a , b ,\t3\nnext", "a", "b", 3, "next"},
    {"a\tb\t3\nnext", "a", "b", 3, "next"},
    {"a\n\n  b\n3 4\nnext", "a", "b", 3, "next"},
    {"a,\n,3\nnext", "a", "N2", 3, "next"},
    {"a b\r\n3\r\nnext", "a", "b", 3, "next"},
    {"\ra\rb c 4\nnext", "a\rb", "c", 4, "next"},
    // Empty values and the slash.
    {"a,,3\nnext", "a", "N2", 3, "next"},
    {",b,3\nnext", "N1", "b", 3, "next"},
    {" , , ,\nnext", "N1", "N2", 7, "next"},
    {"a b /\nnext", "a", "b", 7, "next"},
    {"a/b 3\nnext", "a", "N2", 7, "next"},
    {"/\nnext", "N1", "N2", 7, "next"},
    // Repeat counts.
    {"2*x 5\nnext", "x", "x", 5, "next"},
    {"a 2*\nnext", "a", "N2", 7, "next"},
    {"3*9\nnext", "9", "9", 9, "next"},
    {"a b 0*3\nnext", "", "", 0, "", c_syntax},
    // A repeat count is an integer like any other: at most 32 bits.
    {"a 2147483647*9\nnext", "a", "9", 9, "next"},
    {"a 2147483648*9\nnext", "", "", 0, "", c_conv},
    {"a 0000000000002*9\nnext", "a", "9", 9, "next"},
    // A repeated value that a name and an integer both take: the integer sees all its digits.
    {"a 2*" + std::string(100, '0') + "7\nnext", "a", std::string(80, '0'), 7, "next"},
    // Names: up to the next separator; an equals sign is an ordinary character.
    {"#molblock=5 x 3\nnext", "#molblock=5", "x", 3, "next"},
    {"#molblock= 5\n6\nnext", "#molblock=", "5", 6, "next"},
    {std::string(90, 'n') + " b 3\nnext", std::string(80, 'n'), "b", 3, "next"},
    {"a) b) 3)\nnext", "a)", "b)", 3, "next"},
    // Quoted strings.
    {"'it''s' \"b\" 3\nnext", "it's", "b", 3, "next"},
    {"'ab\ncd' x 4\nnext", "abcd", "x", 4, "next"},
    {"'" + std::string(90, 'q') + "' b 3\nnext", std::string(80, 'q'), "b", 3, "next"},
    // A carriage return after the closing mark separates it from the next value, as a blank.
    {"\"name\"\r= 3\nnext", "name", "=", 3, "next"},
    {"'a'\rb 3\nnext", "a", "b", 3, "next"},
    {"x 'a'\r\r\n3\nnext", "x", "a", 3, "next"},
    {"'a'b x 3\n", "", "", 0, "", c_syntax},
    {"'abc\n", "", "", 0, "", c_eof},
    // Integers, also from a real form cut toward zero.
    {"a b +12\nnext", "a", "b", 12, "next"},
    {"a b -2147483648\nnext", "a", "b", -2147483647 - 1, "next"},
    {"a b 2.9\nnext", "a", "b", 2, "next"},
    {"a b -2.9\nnext", "a", "b", -2, "next"},
    {"a b 1e3\nnext", "a", "b", 1000, "next"},
    {"a b 1.5D1\nnext", "a", "b", 15, "next"},
    {"a b 25q-1\nnext", "a", "b", 2, "next"},
    {"a b 1e-400\nnext", "a", "b", 0, "next"},
    // Errors.
    {"a b x\n", "", "", 0, "", c_syntax},
    {"a b =\n", "", "", 0, "", c_syntax},
    {"a b 1=\n", "", "", 0, "", c_syntax},
    {"a b \"3\"\n", "", "", 0, "", c_syntax},
    {"a b +\n", "", "", 0, "", c_syntax},
    {"a b 1e\n", "", "", 0, "", c_syntax},
    {"a b .\n", "", "", 0, "", c_syntax},
    {"a b inf\n", "", "", 0, "", c_syntax},
    {"a b 1\r \n", "", "", 0, "", c_syntax},
    {"a b )\n", "", "", 0, "", c_syntax},
    {"a b 2147483648\n", "", "", 0, "", c_conv},
    {"a b -2147483649\n", "", "", 0, "", c_conv},
    {"a b 3e10\n", "", "", 0, "", c_conv},
    {"a b 1e309\n", "", "", 0, "", c_conv},
    {"a b", "", "", 0, "", c_eof},
    {"", "", "", 0, "", c_eof},
};

// What the read of name, name, integer gives: the condition it failed with, or the targets
// and the line it leaves the cursor on (its first bytes, as many as `next` has).
std::string fields_read(dump_cursor& c, std::size_t next_size) {
  c80 n1, n2;
  n1.fill(' ');
  n2.fill(' ');
  n1[0] = 'N', n1[1] = '1', n2[0] = 'N', n2[1] = '2';
  std::int32_t v = 7;
  auto e = test::fatal_of([&] {
    read_fields(c, {name_target(n1), name_target(n2), int_target(v)});
  });
  if (e) return "condition " + std::to_string(e->cond);
  c200 w;
  const std::string next = c.next_line(w) ? std::string(w.data(), next_size) : "(end)";
  return test::unpadded(n1) + "|" + test::unpadded(n2) + "|" + std::to_string(v) + "|" + next;
}

TEST(LineFields, NameNameInteger) {
  test::run_log log;
  for (const fields_case& fc : fields_cases) {
    const std::string want = fc.cond != 0
                                 ? "condition " + std::to_string(fc.cond)
                                 : fc.n1 + "|" + fc.n2 + "|" + std::to_string(fc.v) + "|" + fc.next;
    for (std::size_t block : {std::size_t{1}, std::size_t{3}, dump_block}) {
      const std::string where =
          "input " + test::shown(fc.bytes) + ", block " + std::to_string(block);
      test::source_counts n;
      dump_cursor m = test::counted_dump(fc.bytes, n, block);
      log.add(where + ", memory", test::differ(fields_read(m, fc.next.size()), want));
      if (!n.overrun.empty()) continue;  // a file has no budget to stop the reading
      dump_cursor f = open_dump(test::temp_file(fc.bytes).c_str(), block);
      log.add(where + ", file", test::differ(fields_read(f, fc.next.size()), want));
    }
  }
}

TEST(LineFields, RepeatStopsAtTheLastTarget) {
  // The targets are the first two of three: a repeat of three fills two, and the third,
  // outside the read, keeps its value.
  dump_cursor c = test::held_dump("3*5\nnext\n", "mem");
  std::int32_t a = 0, b = 0, outside = 7;
  const target all[] = {int_target(a), int_target(b), int_target(outside)};
  read_fields(c, std::span<const target>(all, 2));
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 5);
  EXPECT_EQ(outside, 7);
}

TEST(LineFields, ErrorsNameTheDump) {
  dump_cursor c = test::held_dump("a b x\n", "/w/dump.txt");
  c80 n;
  std::int32_t v = 0;
  auto e = test::fatal_of([&] { read_fields(c, {name_target(n), name_target(n), int_target(v)}); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->text, "list-directed I/O syntax error, unit 10, file /w/dump.txt");
}

// Slice reads: one value from a text. An empty value leaves the target (here 7 or 7.5) as it
// was; running out of the text is the end of the file. The value is scanned in place: it must
// end at a separator.
struct slice_case {
  const char* text;
  bool real;
  double want;
  int cond = 0;
};

const slice_case slice_cases[] = {
    {"1960", false, 1960},
    {"  \t 42  rest", false, 42},
    {"12,34", false, 12},
    {"3.7", false, 3},
    {"2*5", false, 5},
    {",5", false, 7},
    {"/", false, 7},
    {"4*", false, 7},
    {"2147483647*4", false, 4},
    {"2147483648*4", false, 0, c_conv},
    {"", false, 0, c_eof},
    {"    ", false, 0, c_eof},
    {"\r5", false, 0, c_syntax},
    {"'5'", false, 0, c_syntax},
    {"5x", false, 0, c_syntax},
    {"99999999999", false, 0, c_conv},
    {"-3.00000e-01, mB= 1.6", true, -0.3},
    {" 4.17000e-01", true, 0.417},
    {"3.5D-01", true, 0.35},
    {"2147483648*0.5", true, 0, c_conv},  // a charge's repeat count is an integer too
    {"3.5d-01", true, 0.35},
    {"3.5Q-01", true, 0.35},
    {"3.5q-01", true, 0.35},
    {"3.5E-01", true, 0.35},
    {".5", true, 0.5},
    {"5.", true, 5},
    {"+1.5)", true, 1.5},
    {"-7", true, -7},
    {"1e-400", true, 0},
    {",", true, 7.5},
    {"Inf", true, 0, c_syntax},
    {"NaN", true, 0, c_syntax},
    {"infinity", true, 0, c_syntax},
    {"0x1p3", true, 0, c_syntax},
    {"1.0e", true, 0, c_syntax},
    {"-", true, 0, c_syntax},
    {"1e309", true, 0, c_conv},
    {"", true, 0, c_eof},
    {"-0,", true, -0.0},
    {"5\n", false, 5},
    {"3*,9", true, 7.5},
    {"4*)", false, 7},
    {"2*1.5)", true, 1.5},
    {"+2*5", false, 0, c_syntax},
    {"2.5*3", true, 0, c_syntax},
    {"00*5", false, 0, c_syntax},
    {"1.5x", true, 0, c_syntax},
    {"1.5\r", true, 0, c_syntax},
    {"1e,5", true, 0, c_syntax},
    {"1.5 2.5", true, 1.5},
};

// The result the non-raising slice reads give for a case's condition.
conv result_of(int cond) {
  return cond == 0        ? conv::ok
         : cond == c_eof  ? conv::end
         : cond == c_conv ? conv::range
                          : conv::syntax;
}

// A slice read's outcome as a row states it: the value (with the sign of a zero), or the
// condition.
std::string value_text(double v) {
  return ::testing::PrintToString(v) + (v == 0 && std::signbit(v) ? " (negative)" : "");
}

TEST(SliceRead, Values) {
  test::run_log log;
  for (const slice_case& sc : slice_cases) {
    double got = 0;
    auto e = test::fatal_of([&] {
      if (sc.real) {
        got = 7.5;
        read_real(sc.text, got);
      } else {
        std::int32_t v = 7;
        read_int(sc.text, v);
        got = v;
      }
    });
    const std::string where = std::string("slice ") + test::shown(sc.text);
    if (sc.cond != 0) {
      log.add(where, test::differ(e ? e->cond : 0, sc.cond));
      if (e && e->text.find(", unit -5, file Internal List-Directed Read") == std::string::npos) {
        log.add(where, "said " + e->text);
      }
      continue;
    }
    log.add(where, e ? "failed: " + e->text : test::differ(value_text(got), value_text(sc.want)));
  }
}

TEST(SliceRead, ResultsWithoutRaising) {
  test::run_log log;
  for (const slice_case& sc : slice_cases) {
    double got = 0;
    conv r;
    if (sc.real) {
      got = 7.5;
      r = try_read_real(sc.text, got);
    } else {
      std::int32_t v = 7;
      r = try_read_int(sc.text, v);
      got = v;
    }
    // A failed read leaves the target as it was.
    const double want = sc.cond != 0 ? (sc.real ? 7.5 : 7) : sc.want;
    log.add(std::string("slice ") + test::shown(sc.text),
            test::differ(
                std::to_string(static_cast<int>(r)) + " " + value_text(got),
                std::to_string(static_cast<int>(result_of(sc.cond))) + " " + value_text(want)));
  }
}

c200 window(std::string_view s) {
  c200 w;
  w.fill(' ');
  s.copy(w.data(), std::min(s.size(), w.size()));
  return w;
}

// Reads from a line window: the bracketed count of an atom-count line, or the charge after
// "q=" of an atom line.
struct window_case {
  std::string line;
  bool count;
  double want;
  int cond = 0;
};

const std::string atom_line =
    "            atom[     0]={type=  0, typeB=  0, ptype=    Atom, m= 1.60000e+01, "
    "q=-8.34000e-01, mB= 1.60000e+01, qB=-8.34000e-01, resind=    0, atomnumber=  8}";

const window_case window_cases[] = {
    {"         atom (1960):", true, 1960},
    {"atom ( 3 ):", true, 3},
    {"atom (3.9)", true, 3},
    {"atom (,)", true, 0},
    {"atom (3:", true, 0, c_eof},
    {"atom ():", true, 0, c_eof},
    {") atom (3)", true, 0, c_eof},
    {"atom (x)", true, 0, c_syntax},
    {atom_line, false, -0.834},
    {"q=1.0, q=2.0", false, 1.0},
    {" 1.5 rest", false, 1.5},                         // no "q=": from column 2
    {"x1.5 rest", false, 1.5},                         // column 1 is not read
    {std::string(197, ' ') + "q=5", false, 5},         // "q=" in column 198: one column left
    {std::string(198, ' ') + "q=5", false, 0, c_eof},  // "q=" in column 199: nothing left
    {"            atom[0]={name=\"OW\"}", false, 0, c_syntax},
    {std::string(250, ' ') + "q=5", false, 0, c_eof},  // past column 200 it is not seen
};

// The charge's slice of a line's text as it lies in the buffer: only the text's own bytes
// count, so a "q" that ends it is no "q=" even when an '=' follows in the buffer.
TEST(SliceRead, ChargeSliceOfAText) {
  const std::string held = "a1.5 q=";
  EXPECT_EQ(charge_slice(std::string_view(held).substr(0, 6)), "1.5 q");
  EXPECT_EQ(charge_slice(std::string_view(held)), "");
  EXPECT_EQ(charge_slice(std::string_view(held).substr(0, 1)), "");
}

TEST(SliceRead, FromTheWindow) {
  test::run_log log;
  for (const window_case& wc : window_cases) {
    double got = 0;
    auto e = test::fatal_of([&] {
      if (wc.count) {
        std::int32_t n = 0;
        read_count(window(wc.line), n);
        got = n;
      } else {
        read_charge(window(wc.line), got);
      }
    });
    const std::string where = "line " + test::shown(wc.line);
    const std::string want =
        wc.cond != 0 ? "condition " + std::to_string(wc.cond) : value_text(wc.want);
    log.add(where,
            test::differ(e ? "condition " + std::to_string(e->cond) : value_text(got), want));
    if (!wc.count) {
      // The form for a read that backs off: the same result, and nothing raised.
      double q = 7.5;
      const conv r = try_read_charge(window(wc.line), q);
      log.add(where + ", try_read_charge",
              test::differ(std::to_string(static_cast<int>(r)) + " " + value_text(q),
                           std::to_string(static_cast<int>(result_of(wc.cond))) + " " +
                               value_text(wc.cond != 0 ? 7.5 : wc.want)));
    }
  }
}

}  // namespace
}  // namespace chg
