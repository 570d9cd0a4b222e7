#include "text/label_search.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "test_util.hpp"
#include "text/cursor.hpp"

namespace chg {
namespace {

std::string pad(std::size_t n) {
  return std::string(n, ' ');
}

const std::string none = "<end>";

// Each case: the file, the label, and the line the next read returns (without its padding),
// or <end> when no line holds the label.
struct search_case {
  const char* name;
  std::string bytes;
  std::string label;
  std::string found;
};

const search_case search_cases[] = {
    {"label in the first line", "#molblock = 2\nx\n", "#molblock", "#molblock = 2"},
    {"label later, mid line", "a\nb\n   #molecules = 9\n", "#molecules", "   #molecules = 9"},
    {"label ends in column 200", "a\n" + pad(194) + "atom (\n", "atom (", pad(194) + "atom ("},
    {"label only past column 200", pad(195) + "atom (3):\nz\n", "atom (", none},
    {"past column 200, then a later line", pad(300) + "atom (3)\n" + pad(10) + "atom (4):\n",
     "atom (", pad(10) + "atom (4):"},
    {"moltype matches moltype (", "  moltype (0):\n  moltype = 0\n", "moltype", "  moltype (0):"},
    {"a tab is not a blank", "moltype\t(0)\nmoltype (1)\n", "moltype (", "moltype (1)"},
    {"crlf lines", "a\r\nb\r\natom (2):\r\n", "atom (", "atom (2):"},
    {"last line without line feed", "a\nthe atom (1)", "atom (", "the atom (1)"},
    {"not found", "a\nb\n", "#molblock", none},
    {"empty file", "", "#molblock", none},
    {"partial label at the end", "a\nmoltype", "moltype (", none},
};

std::string next_text(dump_cursor& c) {
  c200 w;
  if (!c.next_line(w)) return none;
  return test::unpadded(w);
}

// What the search for the label in the cursor's text leads to: the line the next read
// returns, and what the console was told.
std::string found_and_said(dump_cursor& c, std::string_view label) {
  test::fake_console fc("\n");
  loclabel(c, fc.con, label);
  const std::string found = next_text(c);
  return found + "|" + fc.output();
}

TEST(LabelSearch, FindsTheFirstLineHoldingTheLabelInItsWindow) {
  test::run_log log;
  for (const search_case& sc : search_cases) {
    const std::string want =
        sc.found + "|" + (sc.found == none ? " Error in finding " + sc.label + "\n" : "");
    for (std::size_t block : {std::size_t{1}, std::size_t{5}, std::size_t{100}, dump_block}) {
      const std::string where = std::string(sc.name) + ", block " + std::to_string(block);
      const std::string detail = "bytes: " + test::shown(sc.bytes);
      test::source_counts n;
      dump_cursor m = test::counted_dump(sc.bytes, n, block);
      log.add(where + ", memory", test::differ(found_and_said(m, sc.label), want), detail);
      if (!n.overrun.empty()) continue;  // a file has no budget to stop the reading
      dump_cursor f = open_dump(test::temp_file(sc.bytes).c_str(), block);
      log.add(where + ", file", test::differ(found_and_said(f, sc.label), want), detail);
    }
  }
}

// A label that runs over the end of a read, at every split of it, after lines short enough
// that bytes the buffer let go of would still look like lines: the search must keep, across
// the read, the label's first bytes and the columns before them.
TEST(LabelSearch, LabelAcrossTheEndOfARead) {
  const std::string line = pad(150) + "moltype (0)";
  test::run_log log;
  for (std::size_t block : {std::size_t{4096}, std::size_t{8192}, dump_block}) {
    for (std::size_t read_end : {block, 2 * block, 3 * block}) {
      for (std::size_t split = 1; split < 9; ++split) {
        // "x\n" lines up to where the line must start for the split to fall on the read end.
        const std::size_t start = read_end - 150 - split;
        std::string bytes;
        while (bytes.size() + 2 <= start) bytes += "x\n";
        bytes += std::string(start - bytes.size(), 'x');
        bytes.back() = '\n';
        bytes += line + "\nafter\n";
        dump_cursor c = test::held_dump(bytes, "mem", block);
        const bool found = find_line(c, "moltype (");
        log.add("block " + std::to_string(block) + ", read end " + std::to_string(read_end) +
                    ", split " + std::to_string(split),
                found ? test::differ(test::shown(next_text(c)), test::shown(line)) : "not found");
      }
    }
  }
}

TEST(LabelSearch, StartsAtTheCurrentLine) {
  dump_cursor c = test::held_dump("atom (1)\nx\natom (2)\n", "mem");
  test::fake_console fc;
  loclabel(c, fc.con, "atom (");
  EXPECT_EQ(next_text(c), "atom (1)");
  loclabel(c, fc.con, "atom (");
  EXPECT_EQ(next_text(c), "atom (2)");
  // Found at once again when the position is on the line itself.
  c.go_to({c.here().last, c.here().last});
  loclabel(c, fc.con, "atom (");
  EXPECT_EQ(next_text(c), "atom (2)");
}

TEST(LabelSearch, NotFoundPausesAndStaysAtTheEnd) {
  dump_cursor c = test::held_dump("a\nb\n", "mem");
  test::fake_console fc("first\nsecond\n");
  loclabel(c, fc.con, "#molecules");
  EXPECT_EQ(fc.output(), " Error in finding #molecules\n");
  EXPECT_EQ(fc.input_left(), 7);  // one line of input answered the pause
  // A second search fails at once, with its own message and pause.
  loclabel(c, fc.con, "#molecules");
  EXPECT_EQ(fc.output(), " Error in finding #molecules\n Error in finding #molecules\n");
  EXPECT_EQ(fc.input_left(), 0);
  c200 w;
  EXPECT_FALSE(c.next_line(w));
  c.rewind();
  EXPECT_EQ(next_text(c), "a");
}

TEST(LabelSearch, PauseAtTheEndOfInputIsFatal) {
  dump_cursor c = test::held_dump("a\n", "mem");
  test::fake_console fc("");
  auto e = test::fatal_of([&] { loclabel(c, fc.con, "#molblock"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->cond, c_eof);
  EXPECT_EQ(e->text.rfind("end-of-file during read, unit -4, file ", 0), 0u);
}

TEST(LabelSearch, LinearInTheBytesOfTheFile) {
  // Lines of 5,000 bytes, each holding the label past column 200 thousands of times; and lines
  // of 250 bytes that hold it only past column 200. A hit is checked by looking back at most
  // 200 bytes, and the rest of a line that cannot hold the label is skipped at once. Through a
  // small block the cursor holds a few kilobytes only, so a search that went back over a line
  // (to its start, say, at every hit) would read those bytes again: the source counts what the
  // search made it read.
  struct {
    const char* name;
    std::string line;
  } cases[] = {
      {"long lines of hits", pad(200) + std::string(4800, '(')},
      {"hits past column 200", std::string(200, 'x') + "((((((((((" + pad(40)},
      {"one long line", pad(200) + std::string(1000000, '(')},
  };
  test::run_log log;
  for (const auto& lc : cases) {
    std::string bytes;
    while (bytes.size() < 1000000) bytes += lc.line + "\n";
    bytes += "(\n";
    for (std::size_t block : {std::size_t{7}, dump_block}) {
      test::source_counts n;
      dump_cursor c = test::counted_dump(bytes, n, block);
      test::fake_console fc;
      loclabel(c, fc.con, "(");
      std::string diff = test::differ(next_text(c), std::string("("));
      if (diff.empty() && n.bytes > 2 + static_cast<std::int64_t>(bytes.size())) {
        diff = "the reads brought " + std::to_string(n.bytes) + " bytes of " +
               std::to_string(bytes.size());
      }
      log.add(std::string(lc.name) + ", block " + std::to_string(block), diff);
    }
  }
}

// find_label checks a hit of the label's rarest byte at the label's first and last bytes before
// the whole label. Each case: the text, the label and where the label stands, or npos; the
// expected place is also std::string_view::find's.
struct place_case {
  const char* name;
  std::string_view text;
  std::string_view label;
  std::size_t at;
};

constexpr std::size_t npos = std::string_view::npos;

const place_case place_cases[] = {
    {"at the text's start", "moltype (0):", "moltype (", 0},
    {"at the text's end", "  moltype (", "moltype (", 2},
    {"the whole text", "moltype (", "moltype (", 0},
    {"text one byte short of the label", "moltype ", "moltype (", npos},
    {"label's last byte past the text's end", "x moltype ", "moltype (", npos},
    {"label's first byte before the text's start", "oltype (", "moltype (", npos},
    {"ends match, the middle not", "molXype (", "moltype (", npos},
    {"ends match, the byte before the last not", "moltype((", "moltype (", npos},
    {"ends match, the byte after the first not", "mmltype (", "moltype (", npos},
    {"a false match, then the label", "molXype (moltype (", "moltype (", 9},
    {"repeated rarest bytes", "llmollmoltype (", "moltype (", 6},
    {"the rarest byte twice in the label, a false start", "lll(", "ll(", 1},
    {"the label one byte after a false start", "mmoltype (", "moltype (", 1},
    {"rarest byte first in the label", "##molblock", "#molblock", 1},
    {"rarest byte last in the label", "jxjxj", "xj", 1},
    {"one byte", "ab(c(", "(", 2},
    {"one byte, the text's last", "ab(", "(", 2},
    {"one byte, absent", "abc", "(", npos},
    {"one byte, empty text", "", "(", npos},
    {"two bytes", "qq=", "q=", 1},
    {"two bytes at the start", "q=x", "q=", 0},
    {"two bytes apart", "q x=", "q=", npos},
    {"two bytes, a text of one", "q", "q=", npos},
};

TEST(LabelSearch, FindLabelPlaces) {
  test::run_log log;
  for (const place_case& pc : place_cases) {
    const std::string where =
        std::string(pc.name) + ": " + test::shown(pc.text) + ", label " + test::shown(pc.label);
    log.add(where, test::differ(find_label(pc.text, pc.label), pc.at));
    log.add(where + ", string_view::find", test::differ(pc.text.find(pc.label), pc.at));
  }
}

// Every text of up to 7 bytes and every label of up to 3 over a few bytes whose ranks differ,
// so that the rarest byte falls at each place in the label and hits stand at each place in the
// text: the same place as std::string_view::find, or the first text and label that differ.
TEST(LabelSearch, FindLabelAsStringFind) {
  constexpr std::string_view bytes = "lx(m";
  auto all = [&](std::size_t longest) {
    std::vector<std::string> out{""};
    for (std::size_t from = 0; out.back().size() < longest;) {
      const std::size_t to = out.size();
      for (std::size_t i = from; i < to; ++i) {
        for (char b : bytes) out.push_back(out[i] + b);
      }
      from = to;
    }
    return out;
  };
  const std::vector<std::string> texts = all(7);
  std::vector<std::string> labels = all(3);
  labels.erase(labels.begin());  // labels are never empty
  test::run_log log;
  for (const std::string& label : labels) {
    for (const std::string& text : texts) {
      const std::size_t got = find_label(text, label);
      const std::size_t want = std::string_view(text).find(label);
      if (got == want) {
        log.pass();
        continue;
      }
      log.add("find_label(\"" + text + "\", \"" + label + "\")", test::differ(got, want));
    }
  }
}

}  // namespace
}  // namespace chg
