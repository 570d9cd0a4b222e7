// The fast run held against the plain run (tests/plain): on every case dump and real dump, on
// generated dumps, and on small dumps made to stop each shortcut, at read sizes that put the
// end of a read on every byte around each label, count line and atom line.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "../plain/runs.hpp"
#include "../plain/text_diff.hpp"
#include "output/charge_writer.hpp"
#include "test_util.hpp"
#include "text/cursor.hpp"
#include "text/fifo_source.hpp"

namespace chg {
namespace {

const std::size_t sweep[] = {1, 2, 3, 7, 64, 4096, dump_block};

// What a streamed run at each block of the sweep keeps in memory: all, nothing (every byte
// read back from the temporary file), or a little (the file takes over inside the dump). The
// smallest blocks keep all: read back from the file a byte at a time, a real dump takes
// seconds.
const std::size_t kept[] = {
    stream_memory_bytes, stream_memory_bytes, stream_memory_bytes, 0, 4097, 0, 4097};
static_assert(std::size(kept) == std::size(sweep));

// Every run of the sweep, from memory and as a stream, into the test's log; the real dumps
// also from a file.
void same_runs(test::run_log& log, const std::string& where, const std::string& dump,
               const std::string& input = "\n\n\n\n\n\n", std::string_view detail = "") {
  for (std::size_t i = 0; i < std::size(sweep); ++i) {
    twin::setup s;
    s.dump = dump;
    s.input = input;
    s.block = sweep[i];
    log.add(where + ", block " + std::to_string(s.block), twin::compare_runs(s), detail);
    s.streamed = true;
    s.kept_in_memory = kept[i];
    log.add(where + ", block " + std::to_string(s.block) + ", streamed, " +
                std::to_string(s.kept_in_memory) + " bytes kept in memory",
            twin::compare_runs(s), detail);
  }
}

std::vector<std::filesystem::path> dumps_in(const std::string& dir) {
  std::vector<std::filesystem::path> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.is_regular_file() && e.path().filename() == "dump.txt") found.push_back(e.path());
  }
  return found;
}

// What a failure says: the first line that differs, numbered, as it stands in each text.
TEST(Twin, FailuresShowTheFirstDifferingLine) {
  const struct {
    const char* expected;
    const char* actual;
    const char* said;
  } cases[] = {
      {"a\nb\n", "a\nb\n", ""},
      {"a\nb\nc\n", "a\nx\nc\n", "line 2:\n  expected [b]\n  actual   [x]"},
      {"a\nb\n", "a\n", "line 2:\n  expected [b]\n  actual   (end of text)"},
      {"a\nb\n", "a\nb", "line 2:\n  expected [b]\n  actual   [b] (no line feed)"},
      {"a\r\n", "a\n", "line 1:\n  expected [a\\x0d]\n  actual   [a]"},
  };
  test::run_log log;
  for (const auto& fc : cases) {
    log.add(test::shown(fc.expected) + " against " + test::shown(fc.actual),
            test::differ(twin::line_difference(fc.expected, fc.actual), std::string(fc.said)));
  }
  const std::string longer(200, 'y');
  EXPECT_EQ(twin::line_difference(longer, "z"),
            "line 1:\n  expected [" + std::string(160, 'y') +
                "...] (no line feed)\n  actual   [z] (no line feed)");
}

TEST(Twin, CaseDumps) {
  auto dumps = dumps_in(CHG_TESTS_DIR "/cases");
  EXPECT_GT(dumps.size(), 20u);
  test::run_log log;
  for (const auto& p : dumps) {
    std::string bytes = test::read_file(p.string());
    same_runs(log, p.string(), bytes);
    same_runs(log, p.string() + ", one line of input", bytes,
              "\n");  // a second pause meets the end
  }
}

TEST(Twin, RealDumps) {
  auto dumps = dumps_in(CHG_TESTS_DIR "/fixtures");
  EXPECT_EQ(dumps.size(), 3u);
  test::run_log log;
  for (const auto& p : dumps) {
    std::string bytes = test::read_file(p.string());
    same_runs(log, p.string(), bytes);
    const std::string golden = test::read_file(p.parent_path().string() + "/charge.txt");
    for (std::size_t block : {std::size_t{1}, std::size_t{4096}, dump_block}) {
      twin::setup s;
      s.dump = bytes;
      s.block = block;
      s.from_file = true;
      twin::result fast = twin::fast_run(s);
      const std::string where = p.string() + ", from a file, block " + std::to_string(block);
      log.add(where, twin::difference(fast, twin::plain_run(s)));
      log.add(where + ", against the golden table",
              fast.written ? twin::line_difference(golden, fast.table) : "no table written");
    }
    // Through a real FIFO, as the program reads dump.txt, at every block of the sweep.
    for (std::size_t block : sweep) {
      twin::setup s;
      s.dump = bytes;
      s.block = block;
      s.from_fifo = true;
      log.add(p.string() + ", from a FIFO, block " + std::to_string(block), twin::compare_runs(s));
    }
  }
}

// The real dumps as Windows PowerShell 5.1 writes them: UTF-16 with a byte-order mark, either
// byte order, LF or CR LF, with a character beyond ASCII in the first line (a path). They read
// as the plain dumps do: the same console, the same table.
TEST(Twin, Utf16RealDumps) {
  test::run_log log;
  for (const auto& p : dumps_in(CHG_TESTS_DIR "/fixtures")) {
    const std::string text = test::read_file(p.string());
    const std::string golden = test::read_file(p.parent_path().string() + "/charge.txt");
    const std::string crlf = test::crlf(text);
    for (const std::string* t : std::vector<const std::string*>{&text, &crlf}) {
      const std::string marked = "C:\\Users\\\xC5sa\\" + *t;  // U+00C5 in the first line
      for (bool le : {true, false}) {
        const std::string where =
            p.string() + (le ? ", LE" : ", BE") + (t == &crlf ? ", CR LF" : "");
        const std::string bytes = test::utf16(marked, le);
        same_runs(log, where, bytes);
        twin::setup s;
        s.dump = bytes;
        s.from_file = true;
        twin::result fast = twin::fast_run(s);
        log.add(where + ", from a file", twin::difference(fast, twin::plain_run(s)));
        twin::setup fifo = s;
        fifo.from_file = false;
        fifo.from_fifo = true;
        log.add(where + ", from a FIFO", twin::compare_runs(fifo));
        twin::setup plain_text;
        plain_text.dump = text;
        log.add(where + ", against the plain text's console",
                twin::line_difference(twin::fast_run(plain_text).console, fast.console));
        log.add(where + ", against the golden table",
                fast.written ? twin::line_difference(golden, fast.table) : "no table written");
      }
    }
  }
}

// Dumps shaped like real ones, with the variations a dump may hold and a few it should not.
struct generator {
  std::mt19937 rng;
  explicit generator(unsigned seed) : rng(seed) {}

  int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
  bool chance(int percent) { return pick(100) < percent; }

  std::string charge() {
    static const char* forms[] = {"%.5e", "%.6f", "%.3E", "%.5e", "%g", "%.17g", "%.2f"};
    double q = (pick(2000) - 1000) / 997.0;
    if (chance(5)) q *= 1e5;  // too wide for the table
    if (chance(5)) q *= 1e-12;
    char text[64];
    std::snprintf(text, sizeof text, forms[pick(7)], q);
    std::string s = text;
    if (chance(10)) {
      for (char& ch : s) {
        if (ch == 'e' || ch == 'E') ch = "dDqQ"[pick(4)];
      }
    }
    if (chance(5) && s[0] != '-') s = "+" + s;
    if (chance(3)) s = "0000000000000000000" + s.substr(s[0] == '-' ? 1 : 0);
    return s;
  }

  std::string make() {
    const int ntype = 1 + pick(5);
    std::vector<int> natm;
    for (int t = 0; t < ntype; ++t)
      natm.push_back(chance(10) ? 0 : 1 + pick(chance(20) ? 400 : 12));
    std::string d = "dump.tpr:\nheader:\n   bIr    = present\ntopology:\n   name=\"sys\"\n";
    const int nblock = pick(6);
    d += "   #molblock                      = " + std::to_string(nblock) + "\n";
    for (int b = 0; b < nblock; ++b) {
      int count = chance(15) ? 0 : 1 + pick(chance(10) ? 3000 : 6);
      d += "   molblock (" + std::to_string(b) + "):\n";
      d += "      moltype              = " + std::to_string(pick(ntype)) + " \"M\"\n";
      d += "      #molecules                     = " + std::to_string(count) + "\n";
      d += "      #posres_xA                     = 0\n";
    }
    d += "   ffparams:\n      atnr=2\n";
    for (int t = 0; t < ntype; ++t) {
      d += "   moltype (" + std::to_string(t) + "):\n      name=\"M" + std::to_string(t) +
           "\"\n      atoms:\n";
      d += "         atom (" + std::to_string(natm[static_cast<std::size_t>(t)]) + "):\n";
      for (int i = 0; i < natm[static_cast<std::size_t>(t)]; ++i) {
        std::string pad =
            chance(3) ? std::string(static_cast<std::size_t>(150 + pick(60)), ' ') : "";
        d += "            atom[" + std::to_string(i) + "]={type=  0, typeB=  0, ptype=    Atom," +
             pad + " m= 1.60000e+01, q=" + charge() + ", mB= 1.6e+01, qB= 0, resind=0}\n";
      }
      d += "         atom (" + std::to_string(natm[static_cast<std::size_t>(t)]) + "):\n";
      d += "            atom[0]={name=\"OW\"}\n         type (1):\n";
      if (chance(10))
        d += std::string(static_cast<std::size_t>(190 + pick(15)), ' ') + "moltype (\n";
    }
    if (chance(20)) d = test::crlf(d);
    if (chance(10)) d.resize(static_cast<std::size_t>(pick(static_cast<int>(d.size()))));
    return d;
  }
};

TEST(Twin, GeneratedDumps) {
  generator g(20261222);
  test::run_log log;
  for (int i = 0; i < 150; ++i) {
    std::string dump = g.make();
    same_runs(log, "generated dump " + std::to_string(i), dump, "\n\n\n\n\n\n",
              "its first 1000 bytes:\n" + dump.substr(0, 1000));
  }
}

// Small dumps where a shortcut must refuse, and the plain run shows what it must do instead.
// Each has one molecule of type 0 and two of type 1.
const std::string two =
    "topology:\n   #molblock = 2\n  moltype = 0 \"A\"\n  #molecules = 1\n"
    "  moltype = 1 \"B\"\n  #molecules = 2\n";

TEST(Twin, ShortcutsRefuse) {
  struct {
    const char* name;
    std::string dump;
  } cases[] = {
      // The count line claims more atom lines than the section has: the survey's read-ahead
      // runs into the next section and must give up.
      {"count that lies, into the next section",
       two + "moltype (0)\natom (3):\n q=1.0\n q=2.0\nmoltype (1) q=3.0\natom (1):\n q=4.0\n"},
      {"count that lies, past the end",
       two + "moltype (0)\natom (2):\n q=1.0\nmoltype (1)\natom (9):\n q=2\n"},
      {"count that lies, into a line that is no atom line",
       two + "moltype (0)\natom (3):\n q=1.0\n q=2.0\nname=x\nmoltype (1)\natom (1):\n q=4.0\n"},
      // An empty count: the survey's target keeps the previous type's count, the load pass's
      // fresh target stays 0.
      {"count line the passes read differently",
       two + "moltype (0)\natom (2):\n q=1.0\n q=2.0\nmoltype (1)\natom (,):\n q=3.0\n"},
      {"count line with a repeat of empty values",
       two + "moltype (0)\natom (1):\n q=1.0\nmoltype (1)\natom (3*):\n q=3.0\n"},
      // A section's first line among the atom lines: the load pass reads it as an atom line,
      // the survey finds the next type there.
      {"section label among the atom lines",
       two + "moltype (0)\natom (2):\n q=1.0\nmoltype (1) q=5.0\natom (1):\n q=2.0\n q=3.0\n"},
      {"section label past column 200 among the atom lines",
       two + "moltype (0)\natom (2):\n q=1.0\n q=5.0" + std::string(200, ' ') +
           "moltype (1)\nmoltype (1)\natom (1):\n q=2.0\n"},
      // Both passes reach type 1's section, from different places: the survey from type 0's
      // count line, the load pass from after type 0's atom lines.
      {"a type met again from elsewhere",
       two +
           "moltype (0)\natom (2):\n q=1.0 moltype (\n q=2.0\nx\nmoltype (1)\natom (1):\n q=3.0\n"},
      {"a type whose count line is the next type's first line",
       two + "moltype (0)\n moltype (1) atom (1):\n q=1.5\n atom (2)\n q=2.5\n q=3.5\n"},
      {"a count line that is also an atom line",
       two + "moltype (0) atom (1) q=7\nmoltype (1) atom (1) q=8\n q=9\n"},
      {"a failing charge the survey skips",
       two + "moltype (0)\natom (1):\n q=x\nmoltype (1)\natom (1):\n q=1\n"},
      {"types without atoms", two + "moltype (0)\natom (0):\nmoltype (1)\natom (-2):\nq=1\n"},
  };
  test::run_log log;
  for (const auto& sc : cases) same_runs(log, sc.name, sc.dump);
}

// Atom lines are read where they lie in the read buffer when they are short: held against the
// window's reading on the lines where the two could part. Each dump has one type whose atom
// lines are `lines`, used by two molecules; every block of the sweep, from memory and from a
// file, LF and CR LF, plain and UTF-16.
std::string one_type(const std::vector<std::string>& lines, bool final_line_feed = true) {
  std::string d = "topology:\n   #molblock = 1\n  moltype = 0 \"A\"\n  #molecules = 2\n";
  d += "moltype (0):\n  atom (" + std::to_string(lines.size()) + "):\n";
  for (const std::string& l : lines) d += l + "\n";
  if (!final_line_feed && !d.empty()) d.pop_back();
  return d;
}

void same_runs_everywhere(test::run_log& log, const std::string& where, const std::string& dump) {
  const std::string crlf = test::crlf(dump);
  for (const std::string* text : {&dump, &crlf}) {
    for (bool utf16 : {false, true}) {
      const std::string bytes = utf16 ? test::utf16(*text, true) : *text;
      for (std::size_t block : sweep) {
        for (bool file : {false, true}) {
          twin::setup s;
          s.dump = bytes;
          s.block = block;
          s.from_file = file;
          log.add(where + ", block " + std::to_string(block) + (file ? ", file" : "") +
                      (text == &crlf ? ", CR LF" : "") + (utf16 ? ", UTF-16" : ""),
                  twin::compare_runs(s));
        }
      }
    }
  }
}

TEST(Twin, AtomLinesInPlace) {
  std::vector<std::string> shapes;
  // "q=" and its value across column 200: the value's text then ends at the window's edge.
  for (int at = 190; at <= 206; ++at) {
    shapes.push_back(std::string(static_cast<std::size_t>(at - 1), ' ') + "q=-1.25e-01, m=1");
    shapes.push_back(std::string(static_cast<std::size_t>(at - 1), 'x') + "q=0.5");
  }
  // Lines of 199 to 202 columns, and far longer ones.
  for (std::size_t n : {199u, 200u, 201u, 202u, 5000u}) {
    shapes.push_back(" q=0.25" + std::string(n - 7, ' '));
    shapes.push_back(" q=0.25" + std::string(n - 7, 'z'));
    shapes.push_back(std::string(n - 6, ' ') + "q=1.5");
  }
  // Every form the slice read takes, and some it refuses.
  for (const char* v : {"-8.34000e-01",
                        "4.17000E-01",
                        "+3.5D-01",
                        "3.5d-01",
                        "3.5Q-01",
                        "3.5q+01",
                        ".5",
                        "5.",
                        "-.5",
                        "+5.",
                        "0.125)",
                        "0.125/",
                        "0.125,x",
                        "0.125\tx",
                        "2*0.75",
                        "3*",
                        "2*",
                        "1e400",
                        "1e-400",
                        "12345678901234567890",
                        "0.000000000000000000001",
                        "1.5e",
                        "x",
                        "",
                        "1*2*3",
                        "-",
                        "inf",
                        "nan",
                        "0x1p3",
                        "1.5 2.5",
                        "  \t 7"}) {
    shapes.push_back("  atom[0]={type=0, m= 1.0, q=" + std::string(v) + ", mB=1}");
  }
  shapes.push_back("no charge here 1.5");
  shapes.push_back("x-0.75 no q");
  shapes.push_back("");
  shapes.push_back("q=");
  test::run_log log;
  for (const std::string& shape : shapes) {
    // A long line named by its ends and its length.
    const std::string where = shape.size() <= 60 ? "atom line [" + shape + "]"
                                                 : "atom line of " + std::to_string(shape.size()) +
                                                       " columns [" + shape.substr(0, 20) + "..." +
                                                       shape.substr(shape.size() - 30) + "]";
    // The line alone; then among good lines, so that a type reads whole around it.
    same_runs_everywhere(log, where + " alone", one_type({shape}));
    same_runs_everywhere(log, where + " among others", one_type({" q=1", shape, " q=2"}));
    // The last line of the dump, without a line feed.
    same_runs_everywhere(log, where + " last, no line feed", one_type({" q=1", shape}, false));
  }
}

// Line-field reads are made in place on a short line that holds its values plainly: held
// against the plain byte-by-byte reading on block lists whose count lines take every shape,
// each shape given to the block count, every type line and every molecule-count line (with
// its label for {L} and its value for {V}). Every block of the sweep, LF and CR LF, plain and
// UTF-16, from memory and from a file.
std::string shaped(std::string shape, std::string_view label, int value) {
  const std::size_t l = shape.find("{L}");
  if (l != std::string::npos) shape.replace(l, 3, label);
  const std::size_t v = shape.find("{V}");
  if (v != std::string::npos) shape.replace(v, 3, std::to_string(value));
  return shape;
}

std::string shaped_block_list(const std::string& shape, bool final_line_feed) {
  std::string d = "topology:\n" + shaped(shape, "#molblock", 2) + "\n";
  const int blocks[2][2] = {{0, 1}, {1, 2}};
  for (const auto& b : blocks) {
    d += "   molblock (" + std::to_string(b[0]) + "):\n";
    d += shaped(shape, "moltype", b[0]) + "\n";
    d += shaped(shape, "#molecules", b[1]) + "\n";
  }
  d += "moltype (0):\n atom (1):\n q=0.5\nmoltype (1):\n atom (2):\n q=-1\n q=1\n";
  if (!final_line_feed) d = shaped(shape, "#molblock", 0);  // the one line, without its end
  return d;
}

TEST(Twin, LineFieldsInPlace) {
  const std::string wide(250, ' ');
  const std::string shapes[] = {
      // The dump's own lines, and blanks or tabs between the values.
      "   {L}                      = {V}", "      {L}              = {V} \"SOL\"", "{L} = {V}",
      "{L}\t=\t{V}", "{L} = {V} more words", "{L} = {V}   ", "\t{L} = {V}",
      // Separators the in-place read leaves to the general one.
      "{L},=,{V}", "{L} , = , {V}", "{L} = {V},", "{L} = {V}/", "{L} = {V})x", "{L} =, {V}",
      "{L} ,, {V}", "{L} = ,,", "{L} = /", "{L} / {V}", "/ {L} = {V}",
      // Values over line ends.
      "{L} =\n {V}", "{L}\n=\n{V}", "{L}\n\n  =  \n{V} 7", "{L} = \n",
      // Repeat counts, quotes, and a '*' that is none.
      "2*{L} {V}", "{L} = 1*{V}", "{L} 2*{V}", "{L} = 3*", "a*b = {V}", "{L} =* {V}",
      "'{L}' \"=\" {V}", "{L} '=' {V}", "{L} 'a\nb' {V}", "{L} = '{V}'", "{L} = {V} 'open",
      "{L} 'open\n", "'{L}'\r= {V}", "{L} '='\r{V}", "{L} '='\r\r\n{V}",
      // Carriage returns that are not a line end, and values the read refuses.
      "{L} =\r{V}", "{L} = {V}\r", "{L}\r = {V}", "{L} = x{V}", "{L} = {V}x", "{L} = 9{V}99999999",
      "{L} = {V}.9", "{L} = {V}e0", "{L} = -{V}", "{L} = +{V}", "{L} = ({V})", "{L} = {V}\xFF",
      // Lines past the 200 columns the in-place read takes, and values across column 200.
      "{L}" + wide + "= {V}", "{L} =" + std::string(187, ' ') + "{V}",
      "{L} =" + std::string(190, ' ') + "{V}", "{L} =" + std::string(195, ' ') + "{V}",
      "{L} = {V}" + wide + "x"};
  test::run_log log;
  for (const std::string& shape : shapes) {
    const std::string where = "count line [" + shape.substr(0, 60) + "]";
    same_runs_everywhere(log, where, shaped_block_list(shape, true));
    same_runs_everywhere(log, where + ", no line feed", shaped_block_list(shape, false));
  }
}

// The writer's counters, templates and charge texts against the plain line writer.
type_table types_of(std::vector<std::vector<double>> charges) {
  type_table tt;
  for (const auto& q : charges) {
    tt.max_atoms = std::max(tt.max_atoms, static_cast<std::int32_t>(q.size()));
  }
  tt.chgmol = std::move(charges);
  return tt;
}

std::int32_t total_of(const std::vector<mol_run>& runs) {
  std::int64_t n = 0;
  for (const mol_run& r : runs) n += r.count;
  return static_cast<std::int32_t>(n);
}

TEST(Twin, Writer) {
  std::mt19937 rng(7);
  auto random_charges = [&](std::size_t n) {
    std::vector<double> q(n);
    for (double& x : q)
      x = static_cast<double>(static_cast<std::int64_t>(rng() % 4000000) - 2000000) / 1048576.0;
    return q;
  };
  const std::vector<double> water = {-0.8476, 0.4238, 0.4238};
  const std::vector<double> ion = {1.0};
  const std::vector<double> none;
  const std::vector<double> odd = {0.0078125,     0.0234375,    -1e-9,    -0.0,
                                   99999.9999996, -9999.999999, 123456.0, 1e300};
  struct {
    const char* name;
    std::vector<mol_run> runs;
    type_table tt;
  } cases[] = {
      {"a million rows: both counters carry through every digit", {{0, 400000}}, types_of({water})},
      {"molecule index past 8 columns", {{1, 99999990}, {0, 15}}, types_of({{0.5}, {}})},
      {"runs without atoms between",
       {{1, 3}, {0, 2}, {1, 4}, {0, 2}, {1, 989}, {0, 3}, {1, 1}, {0, 1}},
       types_of({water, {}})},
      {"a type beyond the template budget",
       {{0, 2}, {1, 1}, {0, 1}},
       types_of({random_charges(300001), odd})},
      {"many distinct charges", {{0, 3}, {1, 2}}, types_of({random_charges(20000), odd})},
      {"empty system", {}, types_of({})},
      // Types of one molecule are written without a template, straight into the buffer: each
      // begins where the one before left it, so that the larger ones cross its end (31,775
      // lines fill it).
      {"types of one molecule each",
       {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}},
       types_of({random_charges(7), odd, random_charges(40000), random_charges(31775), ion,
                 random_charges(70000)})},
      {"types of one molecule past 8 columns",
       {{2, 99999997}, {0, 1}, {1, 1}, {4, 1}, {0, 1}, {3, 1}},
       types_of({{}, random_charges(5), {}, odd, {-0.5, 0.5}})},
      // Types 1 and 3 are met in runs of one molecule, twice; type 6 has no atoms, type 7 no
      // molecule.
      {"proteins among water and ions",
       {{1, 1}, {0, 1000}, {2, 1}, {5, 3}, {3, 1}, {1, 1}, {6, 1}, {0, 9000}, {4, 1}, {3, 1}},
       types_of({water, random_charges(1500), random_charges(33000), random_charges(900), odd, ion,
                 none, random_charges(12)})},
  };
  test::run_log log;
  for (auto& wc : cases) {
    molecule_list ml{total_of(wc.runs), wc.runs};
    std::string path = test::temp_dir() + "/charge.txt";
    test::fake_console fc;
    write_charge_table(fc.con, ml, wc.tt, path.c_str());
    log.add(wc.name, twin::line_difference(twin::plain_table(ml, wc.tt), test::read_file(path),
                                           "plain", "fast"));
  }
}

}  // namespace
}  // namespace chg
