#include "fields/line_fields.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "common/fatal.hpp"
#include "fields/repeat_count.hpp"
#include "fields/separators.hpp"
#include "fields/value_failure.hpp"
#include "numbers/number_parser.hpp"
#include "text/line_end.hpp"

namespace chg {

namespace {

// A line-field read's walk through the bytes of the line at the position and, where it needs
// them, of the lines after it, in the cursor's buffer: its own offsets, the cursor's position
// set once at the end. A line end (LF, or CR LF) reads as '\n', the end of the file as -1.
class field_scan {
 public:
  explicit field_scan(dump_cursor& c) : c_(c), buf_(c.buffer()), at_(c.here().pos), line_(at_) {}

  // The character at the scan; move_past() moves past it.
  int peek() {
    const int b = byte(0);
    width_ = 1;
    if (line_end_cr(b) && byte(1) == '\n') {
      width_ = 2;
      return '\n';
    }
    return b;
  }

  // Moves past the character peek() saw last, `peeked`.
  void move_past(int peeked) {
    at_ += width_;
    if (peeked == '\n') line_ = at_;
  }

  // Leaves the cursor at the start of the line after the one the scan stands in.
  void finish() { c_.move_past_line(at_, line_); }

  const std::string& path() const { return c_.path(); }

 private:
  // The byte `ahead` bytes on, -1 past the end of the file. The bytes from the scan on stay
  // held for the next look (block_buffer::read_more keeps them).
  int byte(int ahead) {
    const std::string_view b = buf_.bytes_from(at_ + ahead, at_);
    return b.empty() ? -1 : static_cast<unsigned char>(b[0]);
  }

  dump_cursor& c_;
  block_buffer& buf_;
  std::int64_t at_;    // the next byte
  std::int64_t line_;  // the start of that byte's line
  int width_ = 1;      // bytes of the character peek() saw
};

// Skips blanks, tabs, stray carriage returns and line ends; returns the next character.
int skip_space(field_scan& s) {
  for (;;) {
    int ch = s.peek();
    if (!is_blank(ch) && ch != '\r' && ch != '\n') return ch;
    s.move_past(ch);
  }
}

// A quote mark, which opens a quoted string in a name's place.
bool is_quote(int ch) {
  return ch == '\'' || ch == '"';
}

// What may follow a quoted string's closing mark: what ends a name, and also a carriage
// return, which is skipped before the next value as a blank is: there it separates the two.
bool ends_quoted(int ch) {
  return ends_name(ch) || ch == '\r';
}

// A quoted string, opened by `mark`: a doubled mark stands for one, line ends add nothing, and
// only a separator, a carriage return or the end of the line may follow the closing mark.
void read_quoted(field_scan& s, int mark, std::string& tok, std::size_t keep) {
  s.move_past(mark);
  for (;;) {
    int ch = s.peek();
    if (ch < 0) fail(c_eof, unit_dump, s.path());
    s.move_past(ch);
    if (ch == '\n') continue;
    if (ch == mark && s.peek() != mark) {
      // The closing mark.
      if (!ends_quoted(s.peek())) fail(c_syntax, unit_dump, s.path());
      return;
    }
    if (ch == mark) s.move_past(mark);  // a doubled mark
    if (tok.size() < keep) tok += static_cast<char>(ch);
  }
}

void store_name(c80& n, std::string_view tok) {
  std::size_t k = std::min(tok.size(), n.size());
  std::memcpy(n.data(), tok.data(), k);
  std::memset(n.data() + k, ' ', n.size() - k);
}

// A value's repeat count: digits, then '*'. Reads the digits into `tok` and gives 0 when
// there is none (`ch` is then the character after them), else the count, with `tok` empty and
// `ch` the character after the '*'.
std::int64_t read_repeat_prefix(field_scan& s, int& ch, std::string& tok) {
  while (is_digit(ch)) {
    tok += static_cast<char>(ch);
    s.move_past(ch);
    ch = s.peek();
  }
  if (tok.empty() || ch != '*') return 0;
  const std::int64_t r = read_repeat_count(tok, unit_dump, s.path());
  s.move_past(ch);
  ch = s.peek();
  tok.clear();
  return r;
}

// How much of a value the targets it fills need: a value only names take keeps its first 80
// characters, all a name field holds; a number needs all of its own.
std::size_t kept_for(std::span<const target> filled) {
  for (const target& t : filled) {
    if (t.value != nullptr) return std::string::npos;
  }
  return std::tuple_size_v<c80>;
}

// The rest of an unquoted value, up to the character that ends it.
void read_unquoted(field_scan& s, int ch, std::string& tok, std::size_t keep, bool (*ends)(int)) {
  while (!ends(ch)) {
    if (tok.size() < keep) tok += static_cast<char>(ch);
    s.move_past(ch);
    ch = s.peek();
  }
}

// Stores one value in each of the targets it fills; a repeated value is converted for each
// target's own kind.
void store_value(std::span<const target> filled, const std::string& tok, const field_scan& s) {
  for (const target& t : filled) {
    if (t.name != nullptr) store_name(*t.name, tok);
    if (t.value == nullptr) continue;
    const conv r = to_int(tok, *t.value);
    if (r != conv::ok) raise(r, unit_dump, s.path());
  }
}

// Reads the value at the scan, with its repeat count, into the targets from k on; returns the
// first target it leaves. An empty value (r* alone) fills its targets without a change.
std::size_t read_value(field_scan& s, std::span<const target> targets, std::size_t k,
                       std::string& tok) {
  const target& t = targets[k];
  tok.clear();
  int ch = s.peek();
  const std::int64_t r = read_repeat_prefix(s, ch, tok);
  const std::size_t copies = r == 0 ? 1 : static_cast<std::size_t>(r);
  const std::span<const target> filled = targets.subspan(k, std::min(copies, targets.size() - k));
  const std::size_t keep = kept_for(filled);
  const bool quoted = t.name != nullptr && tok.empty() && is_quote(ch);
  if (quoted) {
    read_quoted(s, ch, tok, keep);
  } else {
    read_unquoted(s, ch, tok, keep, t.name != nullptr ? ends_name : ends_number);
  }
  const bool empty = !quoted && tok.empty();
  if (empty && r == 0) fail(c_syntax, unit_dump, s.path());
  if (!empty) store_value(filled, tok, s);
  return k + filled.size();
}

// The value at or after byte i of a held line's text, for the in-place read, with i moved past
// it; empty where the general read must read the line. The in-place read takes a value as the
// general read would from the text alone: after blanks or tabs, not a quoted string, with no
// repeat count (no '*' at all), ended by what ends it there. A value ended by a separator
// other than a blank or a tab leaves that separator in the next value's place, where this
// finds no value (or, for a ')' before a name, the same name the general read takes); the
// last value may end at anything, as the rest of the line is not read.
std::string_view value_in_line(std::string_view text, std::size_t& i, bool name) {
  while (i < text.size() && is_blank(text[i])) ++i;
  const std::size_t from = i;
  while (i < text.size() && !ends_value(text[i], name)) {
    if (text[i] == '*') return {};
    ++i;
  }
  // None here: a separator, or the value is on a line after this one. A CR first is a blank
  // to the general read.
  if (i == from || is_quote(text[from]) || text[from] == '\r') return {};
  return text.substr(from, i - from);
}

// The most targets the in-place read takes: the dump's line-field reads have three.
constexpr std::size_t most_in_line = 4;

// Reads the targets from a held line's text, when each of their values lies in it as
// value_in_line takes it: the same values, and the same failures, as the general read. False,
// with no target changed, for any other line.
bool try_read_fields_in_line(std::string_view text, std::span<const target> targets,
                             const std::string& path) {
  if (targets.size() > most_in_line) return false;
  std::array<std::string_view, most_in_line> values;
  std::size_t i = 0;
  for (std::size_t k = 0; k < targets.size(); ++k) {
    values[k] = value_in_line(text, i, targets[k].name != nullptr);
    if (values[k].empty()) return false;
  }
  for (std::size_t k = 0; k < targets.size(); ++k) {
    const target& t = targets[k];
    if (t.name != nullptr) store_name(*t.name, values[k]);
    if (t.value == nullptr) continue;
    const conv r = to_int(values[k], *t.value);
    if (r != conv::ok) raise(r, unit_dump, path);
  }
  return true;
}

// The general read: a scan byte by byte, over line ends where the values go on.
void read_fields_scanned(dump_cursor& c, std::span<const target> targets) {
  field_scan s(c);
  std::string tok;
  bool after_value = false;  // a comma now is the separator after a value, not an empty value
  std::size_t k = 0;
  while (k < targets.size()) {
    const int ch = skip_space(s);
    if (ch < 0) fail(c_eof, unit_dump, c.path());
    if (ch == '/') {
      s.move_past(ch);
      break;
    }
    if (ch == ',') {
      s.move_past(ch);
      if (!after_value) ++k;
      after_value = false;
      continue;
    }
    k = read_value(s, targets, k, tok);
    after_value = true;
  }
  s.finish();
}

}  // namespace

// Nearly every line-field read is of a short line that holds its values plainly: read where it
// lies in the buffer, without the scan.
void read_fields(dump_cursor& c, std::span<const target> targets) {
  held_line line;
  if (c.try_held_line(line) && try_read_fields_in_line(line.text, targets, c.path())) {
    c.move_past(line);
    return;
  }
  read_fields_scanned(c, targets);
}

}  // namespace chg
