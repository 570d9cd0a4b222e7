// The plain run: every step as written, one line at a time, over the dump held whole in
// memory. Nothing here is shared with the program's reader, conversion or writer; only the
// fatal error value and the names of the units are.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/arrays.hpp"
#include "common/fatal.hpp"
#include "os/sysio.hpp"
#include "runs.hpp"

namespace chg::twin {

namespace {

// fast_run gives its cursors this same name, since difference compares the two diagnostics
// character by character.
const std::string dump_path = "/w/dump.txt";

// A view of the text and a place in it: plain_run keeps the text alive for as long as this is in
// use. Keeping the start of the line read last lets loclabel step back by one line.
struct plain_dump {
  std::string_view bytes;
  std::size_t pos = 0;   // start of the current line
  std::size_t last = 0;  // start of the line read last
};

struct plain_console {
  std::string_view input;
  std::size_t read = 0;
  std::string out;
};

void say(plain_console& con, const std::string& text) {
  con.out += " " + text + "\n";
}

// Uses up one line of the console input; a last line without a line feed still counts as one. With
// the input used up, the pause itself ends the run with c_eof.
void pause(plain_console& con) {
  if (con.read >= con.input.size()) fail(c_eof, unit_stdin, stdin_name());
  std::size_t lf = con.input.find('\n', con.read);
  con.read = lf == std::string_view::npos ? con.input.size() : lf + 1;
}

// Right-aligned in the width, or all asterisks when the number does not fit: in width 5, 42 gives
// three blanks and 42, while 123456 gives *****.
std::string field(long long v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

// The line at the position, whole, with one carriage return before its line feed dropped.
bool take_line(plain_dump& d, std::string& line) {
  if (d.pos >= d.bytes.size()) return false;
  std::size_t lf = d.bytes.find('\n', d.pos);
  std::size_t end = lf == std::string_view::npos ? d.bytes.size() : lf;
  line.assign(d.bytes.substr(d.pos, end - d.pos));
  // A carriage return that ends the text with no line feed after it stays in the line.
  if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.pop_back();
  d.last = d.pos;
  d.pos = lf == std::string_view::npos ? d.bytes.size() : lf + 1;
  return true;
}

// Exactly 200 columns, cut or padded with blanks, so a label that runs past column 200 is not
// found and the slicing below can count on the length.
std::string window_of(const std::string& line) {
  std::string w = line.substr(0, 200);
  w.resize(200, ' ');
  return w;
}

std::string read_window(plain_dump& d) {
  std::string line;
  if (!take_line(d, line)) fail(c_eof, unit_dump, dump_path);
  return window_of(line);
}

// Searches from the current position onwards, so the order of calls matters. On success it steps
// back to the start of the line found, and the next read gets that same line. On failure it
// reports, pauses and moves to the end of the text, so that a read that follows fails with c_eof.
void loclabel(plain_dump& d, plain_console& con, const std::string& label) {
  std::string line;
  while (take_line(d, line)) {
    if (window_of(line).find(label) != std::string::npos) {
      d.pos = d.last;
      return;
    }
  }
  say(con, "Error in finding " + label.substr(0, label.find_last_not_of(' ') + 1));
  pause(con);
  d.pos = d.bytes.size();
}

// Number forms: sign, digits with an optional point, an optional exponent (E, D or Q).
bool digit(char ch) {
  return ch >= '0' && ch <= '9';
}

// The whole token must fit the form, with at least one digit before any exponent: "5." and ".5"
// are real, "1e5" is real, while "1e", "." and an empty token are bad.
int form_of(const std::string& t) {  // 0 bad, 1 integer, 2 real
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < t.size() && digit(t[i])) ++i, ++digits;
  bool real = false;
  if (i < t.size() && t[i] == '.') {
    real = true;
    for (++i; i < t.size() && digit(t[i]); ++i) ++digits;
  }
  if (digits == 0) return 0;
  if (i < t.size() && std::string("eEdDqQ").find(t[i]) != std::string::npos) {
    real = true;
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t e = 0;
    while (i < t.size() && digit(t[i])) ++i, ++e;
    if (e == 0) return 0;
  }
  if (i != t.size()) return 0;
  return real ? 2 : 1;
}

// 0 ok, else the condition.
int plain_real(const std::string& t, double& v) {
  // Checking the form first keeps out what strtod would also accept, such as "inf", "nan" or
  // hexadecimal.
  if (form_of(t) == 0) return c_syntax;
  // strtod knows only e as a decimal exponent: left as it is, "1d5" would be read as 1.
  std::string s = t;
  for (char& ch : s) {
    if (std::string("dDqQ").find(ch) != std::string::npos) ch = 'e';
  }
  double x = std::strtod(s.c_str(), nullptr);
  // Only overflow is an error here: "1e999" gives c_conv, while a number too small for a double is
  // taken as strtod returns it.
  if (std::isinf(x)) return c_conv;
  v = x;
  return 0;
}

// Also takes a real form, cut towards zero: "2.9" gives 2 and "-0.5" gives 0. The cut comes before
// the range check, so "2147483647.5" still fits. On failure v keeps its value.
int plain_int(const std::string& t, std::int32_t& v) {
  int f = form_of(t);
  if (f == 0) return c_syntax;
  if (f == 2) {
    double d = 0;
    if (int r = plain_real(t, d)) return r;
    d = std::trunc(d);
    if (d < -2147483648.0 || d > 2147483647.0) return c_conv;
    v = static_cast<std::int32_t>(d);
    return 0;
  }
  std::size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
  while (i + 1 < t.size() && t[i] == '0') ++i;  // leading zeros say nothing
  // More than ten digits cannot fit 32 bits, and stopping here keeps stoll from throwing on a very
  // long token.
  if (t.size() - i > 10) return c_conv;
  long long m = std::stoll(t.substr(i));
  // The sign is applied in 64 bits before the range check, so -2147483648 is accepted and
  // 2147483648 is not.
  if (t[0] == '-') m = -m;
  if (m < -2147483648LL || m > 2147483647LL) return c_conv;
  v = static_cast<std::int32_t>(m);
  return 0;
}

// A repeat count: digits, at most the largest 32-bit count, not 0.
int plain_repeat(const std::string& digits, long long& r) {
  std::size_t i = 0;
  while (i + 1 < digits.size() && digits[i] == '0') ++i;
  // The last digit is kept even when it is a zero, so "000" reaches stoll as "0" and ends as
  // c_syntax below.
  if (digits.size() - i > 10 || std::stoll(digits.substr(i)) > 2147483647LL) return c_conv;
  r = std::stoll(digits.substr(i));
  return r == 0 ? c_syntax : 0;
}

// Line fields, read from whole lines: a line's end reads as '\n', the file's end as -1.
struct field_stream {
  plain_dump& d;
  std::string line;
  std::size_t at = 0;
  bool have = false;  // a line is being read
  std::size_t line_start = 0;
  std::size_t next_line = 0;
};

// Shows the next character without using it up, loading a line when none is being read. The line
// is taken through a copy of the dump's state, so the dump's own position stays put until
// read_fields has finished.
int peek(field_stream& s) {
  if (!s.have) {
    plain_dump probe = s.d;
    probe.pos = s.next_line;
    if (!take_line(probe, s.line)) return -1;
    s.line_start = probe.last;
    s.next_line = probe.pos;
    s.at = 0;
    s.have = true;
  }
  return s.at < s.line.size() ? static_cast<unsigned char>(s.line[s.at]) : '\n';
}

// Works on what peek has loaded. At the line's end it drops the line, and the next peek brings the
// one after.
void take(field_stream& s) {
  if (s.at < s.line.size()) {
    ++s.at;
  } else {
    s.have = false;  // past the line's end
  }
}

// Where one field goes: one of the two pointers is set, and which one decides how the field is
// read.
struct plain_target {
  std::string* name = nullptr;
  std::int32_t* value = nullptr;
};

// Reads fields into the targets in order, going on to further lines as needed. With targets name,
// name, value, the line "#molblock = 2" puts "#molblock" and then "=" in the name and 2 in the
// value. A slash ends the read early, and the targets not reached keep what they held.
void read_fields(plain_dump& d, std::vector<plain_target> targets) {
  field_stream s{d, {}, 0, false, d.pos, d.pos};
  // Tells a comma that closes a value from one that stands for a missing value. In "a,,3" the
  // first comma closes a, the second skips the second target, and 3 goes to the third.
  bool after_value = false;
  std::size_t k = 0;
  auto space = [](int ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
  auto ends_name = [](int ch) {
    return ch < 0 || ch == ' ' || ch == '\t' || ch == ',' || ch == '/' || ch == '\n';
  };
  while (k < targets.size()) {
    int ch = peek(s);
    while (space(ch)) {
      take(s);
      ch = peek(s);
    }
    if (ch < 0) fail(c_eof, unit_dump, dump_path);
    if (ch == ',') {
      take(s);
      if (!after_value) ++k;
      after_value = false;
      continue;
    }
    if (ch == '/') {
      take(s);
      break;
    }
    bool name = targets[k].name != nullptr;
    std::string tok;
    // Leading digits may be a repeat count or the start of the field itself; only an asterisk
    // right after them decides. Without one they stay in the token.
    while (digit(static_cast<char>(ch)) && ch >= 0) {
      tok += static_cast<char>(ch);
      take(s);
      ch = peek(s);
    }
    long long r = 1;
    bool repeated = !tok.empty() && ch == '*';
    if (repeated) {
      if (int e = plain_repeat(tok, r)) fail(condition{e}, unit_dump, dump_path);
      take(s);
      ch = peek(s);
      tok.clear();
    }
    bool quoted = name && tok.empty() && (ch == '\'' || ch == '"');
    if (quoted) {
      int mark = ch;
      take(s);
      for (;;) {
        int c = peek(s);
        if (c < 0) fail(c_eof, unit_dump, dump_path);
        take(s);
        // Quoted text runs on over a line's end, and the line feed is not part of it.
        if (c == '\n') continue;
        if (c == mark) {
          // A doubled mark stands for one mark in the text: 'it''s' gives it's. A single one
          // closes the text and must be followed by a separator or a line's end.
          int next = peek(s);
          if (next != mark) {
            if (!ends_name(next) && next != '\r') fail(c_syntax, unit_dump, dump_path);
            break;
          }
          take(s);
        }
        tok += static_cast<char>(c);
      }
    } else {
      while (!(ends_name(ch) || (!name && ch == ')'))) {
        tok += static_cast<char>(ch);
        take(s);
        ch = peek(s);
      }
    }
    bool empty = !quoted && tok.empty();
    // Reached when a ')' stands where a value is due. An empty field after a repeat count is
    // allowed and skips that many targets.
    if (empty && !repeated) fail(c_syntax, unit_dump, dump_path);
    // "2*x 7" fills two names with x and leaves 7 for the third target. A count larger than the
    // targets left is cut short by the check on k.
    for (long long i = 0; i < r && k < targets.size(); ++i, ++k) {
      if (empty) continue;
      if (targets[k].name != nullptr) *targets[k].name = tok.substr(0, 80);
      if (targets[k].value != nullptr) {
        if (int e = plain_int(tok, *targets[k].value)) fail(condition{e}, unit_dump, dump_path);
      }
    }
    after_value = true;
  }
  // On to the line after the one the read stands in.
  if (!s.have) peek(s);
  // The rest of the line is dropped, so the next read_fields starts on the following line;
  // run_stages relies on this to read a type and then a count from two lines.
  if (s.have) {
    d.last = s.line_start;
    d.pos = s.next_line;
  } else {
    d.pos = d.bytes.size();
  }
}

// One value from a slice of a window.
template <class T, class Convert>
void slice_value(const std::string& slice, T& v, Convert convert) {
  std::size_t i = slice.find_first_not_of(" \t\n");
  // A blank or empty slice counts as the end of its input, not as a zero.
  if (i == std::string::npos) fail(c_eof, unit_slice, slice_file);
  // A missing value leaves v as the caller set it, and so does a bare repeat such as "3*" below.
  if (slice[i] == ',' || slice[i] == '/') return;
  std::size_t j = i;
  while (j < slice.size() && digit(slice[j])) ++j;
  bool repeated = j > i && j < slice.size() && slice[j] == '*';
  if (repeated) {
    long long r = 0;
    if (int e = plain_repeat(slice.substr(i, j - i), r)) fail(condition{e}, unit_slice, slice_file);
    i = j + 1;
  }
  std::size_t e = slice.find_first_of(", \t/)\n", i);
  if (e == std::string::npos) e = slice.size();
  if (e == i) {
    if (repeated) return;
    fail(c_syntax, unit_slice, slice_file);
  }
  T x{};
  if (int r = convert(slice.substr(i, e - i), x)) fail(condition{r}, unit_slice, slice_file);
  v = x;
}

// For "atom (12):" p is 6 and q is 9, so the slice is the two characters "12". Zero means not
// found: without a ')' or with nothing between the brackets the slice is empty, and slice_value
// fails with c_eof.
void bracketed_count(const std::string& w, std::int32_t& v) {
  std::size_t p = w.find('(') == std::string::npos ? 0 : w.find('(') + 1;  // columns from 1
  std::size_t q = w.find(')') == std::string::npos ? 0 : w.find(')') + 1;
  std::string slice = q > p + 1 ? w.substr(p, q - p - 1) : "";
  slice_value(slice, v, plain_int);
}

void charge(const std::string& w, double& v) {
  std::size_t k = w.find("q=") == std::string::npos ? 0 : w.find("q=") + 1;
  // k is the column of the q counted from 1, so k + 1 is the offset just after the "=". With "q="
  // in the last two columns k is 199 and nothing is left to read.
  std::string slice = k >= 199 ? "" : w.substr(k + 1);
  slice_value(slice, v, plain_real);
}

std::string charge_text(double q) {
  // Turns a negative zero into a plain one, which would otherwise print with a minus sign.
  if (q == 0) q = 0;
  char text[400];
  int n = std::snprintf(text, sizeof text, "%.6f", q);
  // 12345.678901 just fills the 12 columns; with a minus sign it needs 13 and becomes asterisks.
  // The buffer holds even the largest double, which takes over 300 digits.
  if (n > 12) return std::string(12, '*');
  return std::string(static_cast<std::size_t>(12 - n), ' ') + text;
}

// A run of `count` molecules of one type; the type is the index into the atom counts and charges.
struct block {
  std::int32_t type;
  std::int32_t count;
};

// The table, a line at a time: molecule after molecule, atom after atom.
std::string plain_rows(const std::vector<block>& blocks, const std::vector<std::int32_t>& natm,
                       const std::vector<std::vector<double>>& chgmol) {
  std::string table;
  // Both numbers run on over the whole table and do not restart with a block: two molecules of a
  // three-atom type end with molecule 2, atom 6.
  long long m = 0;
  long long g = 0;
  for (const block& b : blocks) {
    const auto t = static_cast<std::size_t>(b.type);
    for (std::int32_t k = 0; k < b.count; ++k) {
      ++m;
      // A type with a negative atom count gives no rows.
      for (std::int32_t i = 0; i < natm[t]; ++i) {
        table += charge_text(chgmol[t][static_cast<std::size_t>(i)]);
        table += field(m, 8) + field(++g, 12) + "\n";
      }
    }
  }
  return table;
}

// Goes over the dump four times: to count the molecules, to list the blocks, to find the largest
// atom count and to read the charges. The passes after the first start again from the top. A fatal
// error leaves by exception, and what was said up to then stays in the console text.
void run_stages(plain_dump& d, plain_console& con, const setup& s, result& out) {
  std::string name;
  std::int32_t nblock = 0;
  loclabel(d, con, "#molblock");
  read_fields(d, {{&name}, {&name}, {nullptr, &nblock}});
  long long total = 0;
  // Declared outside the loop, so a block whose count is missing keeps the count of the block
  // before.
  std::int32_t n = 0;
  for (std::int32_t b = 1; b <= nblock; ++b) {
    loclabel(d, con, "#molecules");
    read_fields(d, {{&name}, {&name}, {nullptr, &n}});
    if (n < 0) {
      fail(c_neg_count, "negative molecule count in block " + std::to_string(b), unit_dump,
           dump_path);
    }
    total += n;
    if (total > 2147483647LL) {
      fail(c_mol_total, "molecule total exceeds 2147483647", unit_dump, dump_path);
    }
  }
  con.out += " Number of molecules:" + field(total, 10) + "\n";

  d.pos = d.last = 0;
  std::vector<block> blocks;
  long long filled = 0;
  std::int32_t type = 0;
  n = 0;
  for (std::int32_t b = 1; b <= nblock; ++b) {
    loclabel(d, con, "moltype");
    read_fields(d, {{&name}, {&name}, {nullptr, &type}});
    read_fields(d, {{&name}, {&name}, {nullptr, &n}});
    if (n < 0) {
      fail(c_neg_count, "negative molecule count in block " + std::to_string(b), unit_dump,
           dump_path);
    }
    if (filled + n > total) {
      fail(c_mismatch,
           "block " + std::to_string(b) + " fills more than the " + std::to_string(total) +
               " molecules counted",
           unit_dump, dump_path);
    }
    filled += n;
    // An empty block is dropped here, so its type is neither checked below nor counted in the
    // highest type.
    if (n > 0) blocks.push_back({type, n});
  }
  if (filled != total) {
    fail(c_mismatch,
         "blocks fill " + std::to_string(filled) + " of the " + std::to_string(total) +
             " molecules counted",
         unit_dump, dump_path);
  }

  // With no blocks this stays -1, which makes the number of types 0 and leaves the next two passes
  // with nothing to do.
  long long top = -1;
  for (const block& b : blocks) {
    if (b.type < 0) {
      fail(c_neg_type, "negative molecule type " + std::to_string(b.type) + " in block list",
           unit_dump, dump_path);
    }
    top = std::max<long long>(top, b.type);
  }
  // Types count from 0, so type 2147483647 would need one type more than 32 bits can hold.
  if (top + 1 > 2147483647LL) {
    fail(c_type_range, "molecule type " + std::to_string(top) + " in block list is too large",
         unit_dump, dump_path);
  }
  const auto ntype = static_cast<std::int32_t>(top + 1);

  d.pos = d.last = 0;
  std::int32_t capacity = 0;
  n = 0;
  for (std::int32_t t = 0; t < ntype; ++t) {
    loclabel(d, con, "moltype (");
    loclabel(d, con, "atom (");
    bracketed_count(read_window(d), n);
    capacity = std::max(capacity, n);
  }
  con.out += " Maximum number of atoms in a molecule:" + field(capacity, 10) + "\n";
  con.out += " Number of molecular type:" + field(ntype, 10) + "\n";

  std::vector<std::int32_t> natm;
  std::vector<std::vector<double>> chgmol;
  d.pos = d.last = 0;
  for (std::int32_t t = 0; t < ntype; ++t) {
    loclabel(d, con, "moltype (");
    loclabel(d, con, "atom (");
    // Starts at 0 for each type, so a missing count here means no atoms and not the previous
    // type's count.
    std::int32_t count = 0;
    bracketed_count(read_window(d), count);
    natm.push_back(count);
    con.out += " Number of atoms in molecular type" + field(t, 5) + ":" + field(count, 5) + "\n";
    chgmol.emplace_back();
    // The charges are taken from the lines right after the "atom (" line, one line per atom; a
    // missing value leaves 0.
    for (std::int32_t i = 0; i < count; ++i) {
      double q = 0;
      charge(read_window(d), q);
      chgmol.back().push_back(q);
    }
  }
  long long atoms = 0;
  for (const block& b : blocks) {
    // The product is formed in 64 bits, and checking the sum after each block keeps it from
    // overflowing.
    atoms += static_cast<long long>(b.count) * std::max(natm[static_cast<std::size_t>(b.type)], 0);
    if (atoms > 2147483647LL) {
      fail(c_atom_total, "atom total exceeds 2147483647", unit_dump, dump_path);
    }
  }
  // fast_run applies the same limit to the same two totals; if they differed, compare_runs would
  // report that only one run wrote the table. The closing messages are left out too.
  if (atoms > s.max_rows || total > s.max_rows) return;

  out.table = plain_rows(blocks, natm, chgmol);
  out.written = true;
  say(con, "");
  say(con, "Done! The atomic charges have been exported to charge.txt in current folder");
  say(con, "Column 1: Atomic charges");
  say(con, "Column 2: Molecular index");
  say(con, "Column 3: Atomic index");
}

}  // namespace

// Builds the rows from lists already read, taking each type's atom count from the number of its
// charges, so a writer can be checked without a dump.
std::string plain_table(const molecule_list& ml, const type_table& tt) {
  std::vector<block> blocks;
  for (const mol_run& r : ml.moltypearr) blocks.push_back({r.type, r.count});
  std::vector<std::int32_t> natm;
  for (const auto& q : tt.chgmol) natm.push_back(static_cast<std::int32_t>(q.size()));
  return plain_rows(blocks, natm, tt.chgmol);
}

namespace {

// The text a dump holds: the bytes, or after a UTF-16 byte-order mark its code units, one byte
// each: the unit itself below 128, else '?'; a lone last byte dropped.
std::string text_of(std::string_view bytes) {
  if (bytes.size() < 2) return std::string(bytes);
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  const auto b1 = static_cast<unsigned char>(bytes[1]);
  const bool le = b0 == 0xFF && b1 == 0xFE;
  const bool be = b0 == 0xFE && b1 == 0xFF;
  if (!le && !be) return std::string(bytes);
  std::string text;
  // Starts after the mark. In little-endian order the bytes 41 00 give unit 65, an "A", and E9 00
  // give 233, a "?". A character made of two units gives two question marks.
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const unsigned lo = static_cast<unsigned char>(bytes[le ? i : i + 1]);
    const unsigned hi = static_cast<unsigned char>(bytes[le ? i + 1 : i]);
    const unsigned unit = hi * 256 + lo;
    text += unit < 128 ? static_cast<char>(unit) : '?';
  }
  return text;
}

}  // namespace

result plain_run(const setup& s) {
  result out;
  // Must outlive the plain_dump below, which only views it.
  const std::string text = text_of(s.dump);
  plain_dump d{text, 0, 0};
  plain_console con{s.input, 0, {}};
  try {
    run_stages(d, con, s, out);
  } catch (const fatal_error& e) {
    out.cond = e.cond;
    out.text = e.text;
  }
  // Outside the try, so that a run ended by a fatal error also hands on what it said before.
  out.console = con.out;
  return out;
}

}  // namespace chg::twin
