#ifdef __linux__
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../plain/piece_stream.hpp"
#include "../plain/text_diff.hpp"
#include "output/charge_writer.hpp"
#include "output/type_lines.hpp"
#include "stages/dump_reader.hpp"
#include "test_util.hpp"
#include "text/fifo_source.hpp"

namespace chg {
namespace {

// A block list as the dump writes it: (type, molecules) per block.
std::string block_list(const std::vector<std::pair<int, long long>>& blocks) {
  std::string s =
      "topology:\n   #molblock                      = " + std::to_string(blocks.size()) + "\n";
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    s += "   molblock (" + std::to_string(i) + "):\n";
    s += "      moltype              = " + std::to_string(blocks[i].first) + " \"M\"\n";
    s += "      #molecules                     = " + std::to_string(blocks[i].second) + "\n";
  }
  return s;
}

// A molecule-type section with one atom line per charge, then the names table, whose
// "atom (" line the next type's search must pass over.
std::string type_section(int t, const std::vector<std::string>& charges, long long count = -1) {
  if (count < 0) count = static_cast<long long>(charges.size());
  std::string s = "   moltype (" + std::to_string(t) + "):\n      name=\"M\"\n      atoms:\n";
  s += "         atom (" + std::to_string(count) + "):\n";
  for (std::size_t i = 0; i < charges.size(); ++i) {
    s += "            atom[" + std::to_string(i) +
         "]={type=  0, typeB=  0, ptype=    Atom, m= 1.00000e+00, q=" + charges[i] +
         ", mB= 1.00000e+00, qB=" + charges[i] + ", resind=    0, atomnumber=  1}\n";
  }
  s += "         atom (" + std::to_string(charges.size()) + "):\n";
  for (std::size_t i = 0; i < charges.size(); ++i)
    s += "            atom[" + std::to_string(i) + "]={name=\"A\"}\n";
  return s;
}

std::vector<std::string> repeat(const std::string& q, int n) {
  return std::vector<std::string>(static_cast<std::size_t>(n), q);
}

TEST(MoleculeList, RunsInSystemOrder) {
  struct {
    std::vector<std::pair<int, long long>> blocks;
    std::vector<std::pair<int, int>> runs;
    const char* printed;
  } cases[] = {
      {{{1, 3}, {0, 2}, {1, 4}}, {{1, 3}, {0, 2}, {1, 4}}, " Number of molecules:         9\n"},
      {{{0, 2}, {0, 5}}, {{0, 7}}, " Number of molecules:         7\n"},
      {{{0, 2}, {1, 0}, {2, 1}}, {{0, 2}, {2, 1}}, " Number of molecules:         3\n"},
      {{}, {}, " Number of molecules:         0\n"},
      {{{0, 1234567890}, {1, 1}}, {{0, 1234567890}, {1, 1}}, " Number of molecules:1234567891\n"},
  };
  test::run_log log;
  for (const auto& mc : cases) {
    const std::string dump = block_list(mc.blocks);
    dump_cursor c = test::held_dump(dump, "mem");
    test::fake_console fc;
    molecule_list ml = read_molecule_list(c, fc.con);
    std::vector<std::pair<int, int>> runs;
    for (const mol_run& r : ml.moltypearr) runs.emplace_back(r.type, r.count);
    const std::string where = std::to_string(mc.blocks.size()) + " blocks";
    log.add(where + ", said", test::differ(fc.output(), std::string(mc.printed)),
            "dump: " + test::shown(dump));
    log.add(where + ", runs", test::differ(runs, mc.runs), "dump: " + test::shown(dump));
  }
}

// An empty count (a comma, a slash) leaves the count as the block before left it, in both
// passes: one count target a pass.
TEST(MoleculeList, AnEmptyCountKeepsTheBlockBefores) {
  dump_cursor c = test::held_dump(
      "#molblock = 3\nmoltype = 2\n#molecules = 4\nmoltype = /\n#molecules = ,,\n"
      "moltype = 1\n#molecules = 1*\n",
      "mem");
  test::fake_console fc;
  molecule_list ml = read_molecule_list(c, fc.con);
  EXPECT_EQ(fc.output(), " Number of molecules:        12\n");
  std::vector<std::pair<int, int>> runs;
  for (const mol_run& r : ml.moltypearr) runs.emplace_back(r.type, r.count);
  EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{2, 8}, {1, 4}}));
}

TEST(MoleculeList, BadBlockLists) {
  struct {
    const char* name;
    std::string dump;
    int cond;
    const char* printed;
  } cases[] = {
      {"no block count", "nothing here\n", c_eof, " Error in finding #molblock\n"},
      {"fewer blocks than counted", "   #molblock = 2\n   moltype = 0\n   #molecules = 4\n", c_eof,
       " Error in finding #molecules\n"},
      {"count not a number", "   #molblock = two\n", c_syntax, ""},
      {"negative count", block_list({{0, 3}, {1, -1}}), c_neg_count, ""},
      {"total beyond 32 bits", block_list({{0, 2000000000}, {1, 2000000000}}), c_mol_total, ""},
      // The second pass takes the count from the line after the type line.
      {"second pass fills more", "#molblock = 1\n#molecules = 2\nmoltype = 0\nx y 3\n", c_mismatch,
       " Number of molecules:         2\n"},
      {"second pass fills fewer", "#molblock = 1\nmoltype = 0\nx y 1\n#molecules = 2\n", c_mismatch,
       " Number of molecules:         2\n"},
  };
  test::run_log log;
  for (const auto& bc : cases) {
    dump_cursor c = test::held_dump(bc.dump, "/w/dump.txt");
    test::fake_console fc("\n\n");
    auto e = test::fatal_of([&] { read_molecule_list(c, fc.con); });
    const std::string detail = "dump: " + test::shown(bc.dump);
    if (!e) {
      log.add(bc.name, "no fatal error", detail);
      continue;
    }
    log.add(std::string(bc.name) + ", condition", test::differ(e->cond, bc.cond), detail);
    log.add(std::string(bc.name) + ", names the dump",
            e->text.find(", unit 10, file /w/dump.txt") == std::string::npos ? e->text : "");
    log.add(std::string(bc.name) + ", said", test::differ(fc.output(), std::string(bc.printed)),
            detail);
  }
}

TEST(MoleculeList, NegativeCountNamesTheBlock) {
  dump_cursor c = test::held_dump(block_list({{0, 3}, {1, -1}}), "/w/dump.txt");
  test::fake_console fc;
  auto e = test::fatal_of([&] { read_molecule_list(c, fc.con); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->text, "negative molecule count in block 2, unit 10, file /w/dump.txt");
}

struct loaded {
  std::string printed;
  type_table tt;
};

loaded load(const std::string& dump, std::string_view input = "") {
  dump_cursor c = test::held_dump(dump, "/w/dump.txt");
  test::fake_console fc(input);
  molecule_list ml = read_molecule_list(c, fc.con);
  loaded r;
  r.tt = read_type_charges(c, fc.con, ml);
  r.printed = fc.output();
  return r;
}

TEST(TypeCharges, SurveyAndLoad) {
  loaded r = load(block_list({{0, 1}, {1, 2}}) + type_section(0, {"5.00000e-01", "-5.00000e-01"}) +
                  type_section(1, {"-8.47600e-01", "4.23800e-01", "4.23800e-01"}));
  EXPECT_EQ(r.printed,
            " Number of molecules:         3\n"
            " Maximum number of atoms in a molecule:         3\n"
            " Number of molecular type:         2\n"
            " Number of atoms in molecular type    0:    2\n"
            " Number of atoms in molecular type    1:    3\n");
  EXPECT_EQ(r.tt.chgmol[0], (std::vector<double>{0.5, -0.5}));
  EXPECT_EQ(r.tt.chgmol[1], (std::vector<double>{-0.8476, 0.4238, 0.4238}));
  EXPECT_EQ(r.tt.max_atoms, 3);
}

TEST(TypeCharges, UnusedTypeBetweenIsLoaded) {
  loaded r = load(block_list({{2, 1}, {0, 1}}) + type_section(0, {"1.0"}) +
                  type_section(1, {"2.0", "2.5"}) + type_section(2, {"3.0"}));
  EXPECT_EQ(r.tt.chgmol.size(), 3u);
  EXPECT_EQ(r.tt.chgmol[1], (std::vector<double>{2.0, 2.5}));
  EXPECT_NE(r.printed.find(" Number of atoms in molecular type    1:    2\n"), std::string::npos);
}

TEST(TypeCharges, LargeTypeBesideSmall) {
  loaded r = load(block_list({{0, 1}, {1, 1}}) + type_section(0, repeat("1.0", 3)) +
                  type_section(1, repeat("-2.5D-01", 1960)));
  EXPECT_EQ(r.tt.max_atoms, 1960);
  EXPECT_NE(r.printed.find(" Maximum number of atoms in a molecule:      1960\n"),
            std::string::npos);
  EXPECT_NE(r.printed.find(" Number of atoms in molecular type    1: 1960\n"), std::string::npos);
  ASSERT_EQ(r.tt.chgmol[1].size(), 1960u);
  EXPECT_EQ(r.tt.chgmol[1][1959], -0.25);
}

TEST(TypeCharges, TypeWithNoAtoms) {
  // The next search starts right after the count line: the following line holds a type's
  // start, and must be found.
  std::string dump = block_list({{0, 1}, {1, 1}}) +
                     "   moltype (0):\n         atom (0):\n   moltype (1):\n         atom (1):\n"
                     "            atom[0]={q= 1.0, x}\n";
  loaded r = load(dump);
  EXPECT_TRUE(r.tt.chgmol[0].empty());
  EXPECT_EQ(r.tt.chgmol[1], (std::vector<double>{1.0}));
}

TEST(TypeCharges, EmptySystemHasNoTypes) {
  loaded r = load(block_list({}));
  EXPECT_TRUE(r.tt.chgmol.empty());
  EXPECT_EQ(r.printed,
            " Number of molecules:         0\n"
            " Maximum number of atoms in a molecule:         0\n"
            " Number of molecular type:         0\n");
}

TEST(TypeCharges, Failures) {
  struct {
    const char* name;
    std::string dump;
    int cond;
    const char* printed;  // what follows the molecule total
  } cases[] = {
      {"missing section", block_list({{1, 1}}) + type_section(0, {"1.0"}), c_eof,
       " Error in finding moltype (\n Error in finding atom (\n"},
      {"count claims more lines than the file has",
       block_list({{0, 1}}) + "   moltype (0):\n         atom (2000000000):\n"
                              "            atom[0]={q= 1.0, x}\n",
       c_eof,
       " Maximum number of atoms in a molecule:2000000000\n"
       " Number of molecular type:         1\n"
       " Number of atoms in molecular type    0:*****\n"},
      {"charge past column 200",
       block_list({{0, 1}}) + "   moltype (0):\n      atom (1):\n            atom[0]={type=  0," +
           std::string(200, ' ') + "q=1\n",
       c_syntax,
       " Maximum number of atoms in a molecule:         1\n"
       " Number of molecular type:         1\n"
       " Number of atoms in molecular type    0:    1\n"},
      {"count line without a closing bracket", block_list({{0, 1}}) + "moltype (0)\natom (3:\n",
       c_eof, ""},
      {"negative type", block_list({{-1, 2}}), c_neg_type, ""},
      {"atom total beyond 32 bits",
       block_list({{0, 2000000000}, {1, 1}}) + type_section(0, {"1.0", "1.0"}) +
           type_section(1, {"1.0"}),
       c_atom_total, nullptr},
  };
  test::run_log log;
  for (const auto& fc : cases) {
    dump_cursor c = test::held_dump(fc.dump, "/w/dump.txt");
    test::fake_console con("\n\n\n");
    molecule_list ml = read_molecule_list(c, con.con);
    std::string before = con.output();
    auto e = test::fatal_of([&] { read_type_charges(c, con.con, ml); });
    const std::string detail = "dump: " + test::shown(fc.dump);
    if (!e) {
      log.add(fc.name, "no fatal error", detail);
      continue;
    }
    log.add(std::string(fc.name) + ", condition", test::differ(e->cond, fc.cond),
            detail + "\nsaid: " + e->text);
    if (fc.printed != nullptr) {
      log.add(std::string(fc.name) + ", said",
              test::differ(con.output().substr(before.size()), std::string(fc.printed)), detail);
    }
  }
}

TEST(TypeCharges, LyingCountsStayLinear) {
  // 4,000 types, each line both a type's first line and its count line, claiming a million
  // atoms, and each a valid charge. Each type's read-ahead stops at the next type's first
  // line; reading ahead over every later line for every type would read each line 2,000
  // times on average. Through a small block the cursor holds a few kilobytes only, so going
  // back over lines is reading them again: the source counts that.
  std::string dump = block_list({{3999, 1}});
  for (int t = 0; t < 4000; ++t) dump += "q=1 moltype (1000000) atom (\n";
  test::run_log log;
  for (std::size_t block : {std::size_t{7}, dump_block}) {
    test::source_counts n;
    dump_cursor c = test::counted_dump(dump, n, block);
    test::fake_console fc;
    molecule_list ml = read_molecule_list(c, fc.con);
    // The survey passes; loading the first type runs into the end of the file.
    auto e = test::fatal_of([&] { read_type_charges(c, fc.con, ml); });
    const std::string where = "block " + std::to_string(block);
    log.add(where + ", condition", test::differ(e ? e->cond : 0, int{c_eof}));
    const std::string said = fc.output();
    log.add(where + ", said",
            said.find(" Maximum number of atoms in a molecule:   1000000\n"
                      " Number of molecular type:      4000\n"
                      " Number of atoms in molecular type    0:*****\n") == std::string::npos
                ? "said " + test::shown(said.substr(said.size() > 200 ? said.size() - 200 : 0))
                : "");
    if (block < dump.size() && n.bytes > 8 * static_cast<std::int64_t>(dump.size())) {
      log.add(where, "the reads brought " + std::to_string(n.bytes) + " bytes of " +
                         std::to_string(dump.size()));
    }
  }
}

// A type's charges take 8 bytes each, as the README's bound counts them: their room is for the
// lines there are, not grown by doubling, also for a type larger than the bytes held ahead
// (a small block), from memory and from a stream, whether the first pass's read-ahead takes
// the lines (left) or gives up on them (the last line holds a type's first label) and the
// load pass reads them again (right).
TEST(TypeCharges, RoomIsForTheChargesThereAre) {
  std::vector<std::string> ahead = repeat("1.0", 20000);
  std::vector<std::string> again = ahead;
  again.back() = "1.0 moltype (";
  test::run_log log;
  for (const bool streamed : {false, true}) {
    for (const std::size_t block : {std::size_t{4096}, dump_block}) {
      for (const auto* charges : {&ahead, &again}) {
        const std::string dump = block_list({{0, 1}}) + type_section(0, *charges);
        std::optional<twin::piece_stream> pieces;
        if (streamed) pieces.emplace(dump);
        dump_cursor c =
            streamed ? dump_cursor(
                           text_source(fifo_source::from_open(pieces->reading_end(), "mem"), "mem"),
                           block)
                     : test::held_dump(dump, "mem", block);
        test::fake_console fc;
        molecule_list ml = read_molecule_list(c, fc.con);
        const type_table tt = read_type_charges(c, fc.con, ml);
        const std::vector<double>& q = tt.chgmol[0];  // not a copy, which would fit exactly
        const std::string where = std::string(streamed ? "a stream" : "memory") + ", block " +
                                  std::to_string(block) +
                                  (charges == &ahead ? ", read ahead" : ", read again");
        log.add(where, q.size() == 20000 && q.capacity() == q.size()
                           ? ""
                           : std::to_string(q.size()) + " charges in room for " +
                                 std::to_string(q.capacity()));
      }
    }
  }
}

TEST(TypeCharges, MissingSectionAnswersTwoPauses) {
  dump_cursor c = test::held_dump(block_list({{1, 1}}) + type_section(0, {"1.0"}), "mem");
  test::fake_console fc("a\nb\nc\n");
  molecule_list ml = read_molecule_list(c, fc.con);
  EXPECT_TRUE(test::fatal_of([&] { read_type_charges(c, fc.con, ml); }));
  EXPECT_EQ(fc.input_left(), 2);
}

TEST(ChargeTable, ExpandsTypesOverMolecules) {
  std::string dir = test::temp_dir();
  std::string path = dir + "/charge.txt";
  // An older, longer table must not leave lines behind.
  std::string old(10000, 'x');
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fwrite(old.data(), 1, old.size(), f);
  std::fclose(f);

  molecule_list ml{3, {{0, 1}, {1, 2}}};
  type_table tt{3, {{0.5, -0.5}, {-0.8476, 0.4238, 0.4238}}};
  test::fake_console fc;
  write_charge_table(fc.con, ml, tt, path.c_str());
  EXPECT_PRED_FORMAT2(test::same_text,
                      "    0.500000       1           1\n"
                      "   -0.500000       1           2\n"
                      "   -0.847600       2           3\n"
                      "    0.423800       2           4\n"
                      "    0.423800       2           5\n"
                      "   -0.847600       3           6\n"
                      "    0.423800       3           7\n"
                      "    0.423800       3           8\n",
                      test::read_file(path));
  EXPECT_EQ(fc.output(),
            " \n"
            " Done! The atomic charges have been exported to charge.txt in current folder\n"
            " Column 1: Atomic charges\n"
            " Column 2: Molecular index\n"
            " Column 3: Atomic index\n");
}

TEST(ChargeTable, MoleculeIndexPastEightColumns) {
  // 99,999,999 molecules without atoms, then two of one atom: indices 100,000,000 and up.
  std::string path = test::temp_dir() + "/charge.txt";
  molecule_list ml{100000001, {{1, 99999999}, {0, 2}}};
  type_table tt{1, {{-1e-9}, {}}};
  test::fake_console fc;
  write_charge_table(fc.con, ml, tt, path.c_str());
  EXPECT_PRED_FORMAT2(test::same_text,
                      "   -0.000000********           1\n"
                      "   -0.000000********           2\n",
                      test::read_file(path));
}

TEST(ChargeTable, MoleculesWithoutAtomsStillCount) {
  // Type 0 has one atom, type 1 none: the molecules of type 1 are counted but write no line.
  type_table tt{1, {{0.25}, {}}};
  const struct {
    molecule_list ml;
    const char* table;
  } cases[] = {
      {{12, {{1, 9}, {0, 2}, {1, 89}, {0, 1}}},
       "    0.250000      10           1\n"
       "    0.250000      11           2\n"
       "    0.250000     101           3\n"},
      // A skip to an index of one digit, then steps that do not carry.
      {{3, {{1, 1}, {0, 2}}},
       "    0.250000       2           1\n"
       "    0.250000       3           2\n"},
  };
  test::run_log log;
  for (const auto& mc : cases) {
    std::string path = test::temp_dir() + "/charge.txt";
    test::fake_console fc;
    write_charge_table(fc.con, mc.ml, tt, path.c_str());
    log.add(std::to_string(mc.ml.total) + " molecules",
            twin::line_difference(mc.table, test::read_file(path)));
  }
}

TEST(ChargeTable, TypeBeyondTheTemplateBudget) {
  // 300,000 atoms make 9.9 MB of lines: the type is written line by line, the same lines.
  std::vector<double> q(300000);
  for (std::size_t i = 0; i < q.size(); ++i) q[i] = static_cast<double>(i % 7) * 0.125 - 0.25;
  molecule_list ml{3, {{0, 1}, {1, 2}}};
  type_table tt{300000, {{1.5}, q}};
  std::string path = test::temp_dir() + "/charge.txt";
  test::fake_console fc;
  write_charge_table(fc.con, ml, tt, path.c_str());
  std::string want = "    1.500000       1           1\n";
  char line[400];  // room for any double in %f: g++ 11 checks the bound
  for (std::size_t m = 2; m <= 3; ++m) {
    for (std::size_t i = 0; i < q.size(); ++i) {
      std::snprintf(line, sizeof line, "%12.6f%8zu%12zu\n", q[i], m, 2 + (m - 2) * q.size() + i);
      want += line;
    }
  }
  EXPECT_PRED_FORMAT2(test::same_text, want, test::read_file(path));
}

TEST(ChargeTable, TemplatesStayWithinTheirBudget) {
  // Type 0 has 2 lines of 33 bytes, type 1 has 3, type 2 none; type 0 is met twice, in runs of
  // one molecule. Type 3, of one molecule, gets no template and takes no budget.
  molecule_list ml{6, {{3, 1}, {0, 1}, {1, 2}, {2, 1}, {0, 1}}};
  type_table tt{3, {{0.5, -0.5}, {1.0, 2.0, 3.0}, {}, {4.0}}};
  const std::string blank(20, ' ');
  const std::string type0 = "    0.500000" + blank + "\n   -0.500000" + blank + "\n";
  const struct {
    std::size_t budget;
    bool type0, type1;
  } cases[] = {
      {5 * 33, true, true},  // exactly enough for both, type 0 counted once
      {5 * 33 - 1, true, false},  {2 * 33, true, false},
      {2 * 33 - 1, false, false}, {0, false, false},
  };
  test::run_log log;
  for (const auto& bc : cases) {
    std::vector<std::string> lines = type_lines(ml, tt, bc.budget);
    const std::string where = "budget " + std::to_string(bc.budget);
    log.add(where + ", types", test::differ(lines.size(), std::size_t{4}));
    lines.resize(4);
    log.add(where + ", type 0", test::differ(lines[0], bc.type0 ? type0 : ""));
    log.add(where + ", type 1", test::differ(lines[1].size(), bc.type1 ? 3 * 33u : 0u));
    log.add(where + ", types 2 and 3", test::differ(lines[2] + lines[3], std::string()));
  }
  EXPECT_EQ(type_lines(ml, tt, 5 * 33)[1].substr(66), "    3.000000" + blank + "\n");
}

#ifndef _WIN32
// The file is closed also when a write fails: a run that goes on (a test binary, the fuzzer)
// must not gather descriptors.
TEST(ChargeTable, FailedWriteLeavesNoFileOpen) {
  auto open_files = [] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  if (!std::filesystem::exists("/proc/self/fd") || !std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "no /proc/self/fd or /dev/full";
  }
  const std::string dir = test::temp_dir();
  std::filesystem::create_symlink("/dev/full", dir + "/charge.txt");
  // 60,000 lines fail while rows are still being made, 3 lines at the close.
  for (std::int32_t count : {20000, 1}) {
    SCOPED_TRACE(count);
    molecule_list ml{count, {{0, count}}};
    type_table tt{3, {{-0.8476, 0.4238, 0.4238}}};
    test::fake_console fc;
    const std::size_t before = open_files();
    auto e =
        test::fatal_of([&] { write_charge_table(fc.con, ml, tt, (dir + "/charge.txt").c_str()); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->cond, c_write);
    EXPECT_EQ(e->text.rfind("error during write, unit 11, file ", 0), 0u);
    EXPECT_EQ(open_files(), before);
    EXPECT_EQ(fc.output(), "");
  }
}
#endif

#ifdef __linux__
// A table cut short by a failed write ends at its last whole line, and holds on disk no more
// than it holds: what was reserved ahead of the writes is given back. The write fails at a
// file-size limit of 4 MiB, 4 bytes into a line; the table would be 33 MB.
TEST(ChargeTable, CutShortEndsAtAWholeLineAndKeepsNoReservedRoom) {
  const std::string dir = test::temp_dir();
  const std::string path = dir + "/charge.txt";
  molecule_list ml{333334, {{0, 333334}}};
  type_table tt{3, {{-0.8476, 0.4238, 0.4238}}};
  test::fake_console fc;
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  const rlimit cut{4 << 20, old.rlim_max};
  auto* was = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails, not the process
  setrlimit(RLIMIT_FSIZE, &cut);
  auto e = test::fatal_of([&] { write_charge_table(fc.con, ml, tt, path.c_str()); });
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, was);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->cond, c_write);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, (4 << 20) / 33 * 33);
  EXPECT_LE(st.st_blocks * 512, 5 << 20);
}
#endif

TEST(ChargeTable, UnwritableFile) {
  std::string dir = test::temp_dir();
  test::fake_console fc;
  molecule_list ml;
  type_table tt;
  auto e = test::fatal_of([&] { write_charge_table(fc.con, ml, tt, dir.c_str()); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->cond, c_open);
  EXPECT_EQ(e->text.rfind("open failure, unit 11, file ", 0), 0u);
  EXPECT_EQ(fc.output(), "");
}

}  // namespace
}  // namespace chg
