#include "fields/field_reader.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/arrays.hpp"
#include "common/fatal.hpp"
#include "numbers/number_parser.hpp"

namespace chg {

namespace {

// A line-field read's walk through the bytes of the line at the position and, where it needs
// them, of the lines after it, in the cursor's buffer: its own offsets, the cursor's position
// set once at the end. A line end (LF, or CR LF) reads as '\n', the end of the file as -1.
class field_scan {
 public:
  explicit field_scan(dump_cursor& c) : c_(c), buf_(c.buffer()), at_(c.here().pos), line_(at_) {}

  // The character at the scan; take() moves past it.
  int peek() {
    const int b = byte(0);
    width_ = 1;
    if (b == '\r' && byte(1) == '\n') {
      width_ = 2;
      return '\n';
    }
    return b;
  }

  // Moves past the character peek() saw last, `peeked`.
  void take(int peeked) {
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
    if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') return ch;
    s.take(ch);
  }
}

bool ends_name(int ch) {
  return ch < 0 || ch == ' ' || ch == '\t' || ch == ',' || ch == '/' || ch == '\n';
}

bool ends_number(int ch) {
  return ends_name(ch) || ch == ')';
}

// What may follow a quoted string's closing mark: what ends a name, and also a carriage
// return, which is skipped before the next value as a blank is: there it separates the two.
bool ends_quoted(int ch) {
  return ends_name(ch) || ch == '\r';
}

void raise(conv r, int unit, std::string_view file) {
  fail(r == conv::range ? c_conv : r == conv::end ? c_eof : c_syntax, unit, file);
}

// The count r of an r* prefix, from the scan of its digits: an integer like any other, so
// beyond 32 bits (a mantissa cut short is too) it is a conversion error; 0 copies is no count
// at all, a syntax error.
conv repeat_of(const number_parts& digits, std::int64_t& r) {
  if (digits.mantissa > int32_max) return conv::range;
  if (digits.mantissa == 0) return conv::syntax;
  r = static_cast<std::int64_t>(digits.mantissa);
  return conv::ok;
}

std::int64_t repeat_count(std::string_view digits, int unit, std::string_view file) {
  std::int64_t r = 0;
  conv c = repeat_of(scan_number(digits), r);
  if (c != conv::ok) raise(c, unit, file);
  return r;
}

// A quoted string, opened by `mark`: a doubled mark stands for one, line ends add nothing, and
// only a separator, a carriage return or the end of the line may follow the closing mark.
void read_quoted(field_scan& s, int mark, std::string& tok, std::size_t keep) {
  s.take(mark);
  for (;;) {
    int ch = s.peek();
    if (ch < 0) fail(c_eof, unit_dump, s.path());
    s.take(ch);
    if (ch == '\n') continue;
    if (ch == mark && s.peek() != mark) {
      // The closing mark.
      if (!ends_quoted(s.peek())) fail(c_syntax, unit_dump, s.path());
      return;
    }
    if (ch == mark) s.take(mark);  // a doubled mark
    if (tok.size() < keep) tok += static_cast<char>(ch);
  }
}

void store_name(c80& n, std::string_view tok) {
  std::size_t k = std::min(tok.size(), n.size());
  std::memcpy(n.data(), tok.data(), k);
  std::memset(n.data() + k, ' ', n.size() - k);
}

// The byte at i, as ends_number takes it: -1 past the end.
int byte_at(std::string_view s, std::size_t i) {
  return i < s.size() ? static_cast<unsigned char>(s[i]) : -1;
}

// Finds and scans the one value of a slice read, in place: the scan must stop at a separator
// or at the end of the slice. Gives ok with `text` starting at the value and p its scan (the
// conversion rejects a fault), ok with `text` empty for an empty value, or the failure.
conv find_value(std::string_view s, std::string_view& text, number_parts& p) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
  if (i == s.size()) return conv::end;
  if (s[i] == ',' || s[i] == '/') return conv::ok;
  std::string_view rest = s.substr(i);
  p = scan_number(rest);
  // Digits alone, then an asterisk: a repeat count, for copies of the value after it.
  if (is_digit(rest[0]) && !p.real && p.fault == form_fault::none &&
      byte_at(rest, p.length) == '*') {
    std::int64_t r = 0;
    conv c = repeat_of(p, r);
    if (c != conv::ok) return c;
    rest.remove_prefix(p.length + 1);
    if (ends_number(byte_at(rest, 0))) return conv::ok;  // r* alone: empty values
    p = scan_number(rest);
  }
  if (!ends_number(byte_at(rest, p.length))) return conv::syntax;
  text = rest;
  return conv::ok;
}

// A value's repeat count: digits, then '*'. Reads the digits into `tok` and gives 0 when
// there is none (`ch` is then the character after them), else the count, with `tok` empty and
// `ch` the character after the '*'.
std::int64_t read_repeat(field_scan& s, int& ch, std::string& tok) {
  while (is_digit(ch)) {
    tok += static_cast<char>(ch);
    s.take(ch);
    ch = s.peek();
  }
  if (tok.empty() || ch != '*') return 0;
  const std::int64_t r = repeat_count(tok, unit_dump, s.path());
  s.take(ch);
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
    s.take(ch);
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
  const std::int64_t r = read_repeat(s, ch, tok);
  const std::size_t copies = r == 0 ? 1 : static_cast<std::size_t>(r);
  const std::span<const target> filled = targets.subspan(k, std::min(copies, targets.size() - k));
  const std::size_t keep = kept_for(filled);
  const bool quoted = t.name != nullptr && tok.empty() && (ch == '\'' || ch == '"');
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

// Whether byte ch ends a value the in-place read takes: a name's end, and for a number also
// ')' (ends_name and ends_number, for a byte of a line's text).
bool ends_in_line(char ch, bool name) {
  return ch == ' ' || ch == '\t' || ch == ',' || ch == '/' || (!name && ch == ')');
}

// The value at or after byte i of a held line's text, for the in-place read, with i moved past
// it; empty where the general read must read the line. The in-place read takes a value as the
// general read would from the text alone: after blanks or tabs, not a quoted string, with no
// repeat count (no '*' at all), ended by what ends it there. A value ended by a separator
// other than a blank or a tab leaves that separator in the next value's place, where this
// finds no value (or, for a ')' before a name, the same name the general read takes); the
// last value may end at anything, as the rest of the line is not read.
std::string_view value_in_line(std::string_view text, std::size_t& i, bool name) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const std::size_t from = i;
  while (i < text.size() && !ends_in_line(text[i], name)) {
    if (text[i] == '*') return {};
    ++i;
  }
  // None here: a separator, or the value is on a line after this one. A CR first is a blank
  // to the general read.
  if (i == from || text[from] == '\'' || text[from] == '"' || text[from] == '\r') return {};
  return text.substr(from, i - from);
}

// The most targets the in-place read takes: the dump's line-field reads have three.
constexpr std::size_t most_in_line = 4;

// Reads the targets from a held line's text, when each of their values lies in it as
// value_in_line takes it: the same values, and the same failures, as the general read. False,
// with no target changed, for any other line.
bool read_fields_in_line(std::string_view text, std::span<const target> targets,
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
      s.take(ch);
      break;
    }
    if (ch == ',') {
      s.take(ch);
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
  if (c.try_held_line(line) && read_fields_in_line(line.text, targets, c.path())) {
    c.take(line);
    return;
  }
  read_fields_scanned(c, targets);
}

conv try_read_int(std::string_view slice, std::int32_t& v) {
  std::string_view text;
  number_parts p;
  conv r = find_value(slice, text, p);
  return r != conv::ok || text.empty() ? r : to_int(text, p, v);
}

conv try_read_real(std::string_view slice, double& v) {
  std::string_view text;
  number_parts p;
  conv r = find_value(slice, text, p);
  return r != conv::ok || text.empty() ? r : to_real(text, p, v);
}

void read_int(std::string_view slice, std::int32_t& v) {
  conv r = try_read_int(slice, v);
  if (r != conv::ok) raise(r, unit_slice, slice_file);
}

void read_real(std::string_view slice, double& v) {
  conv r = try_read_real(slice, v);
  if (r != conv::ok) raise(r, unit_slice, slice_file);
}

void read_count(std::string_view t, std::int32_t& v) {
  std::size_t open = t.find('(');
  std::size_t close = t.find(')');
  std::size_t from = open == std::string_view::npos ? 0 : open + 1;
  std::size_t to = close == std::string_view::npos ? 0 : close;
  read_int(to > from ? t.substr(from, to - from) : std::string_view(), v);
}

conv try_read_charge(std::string_view text, double& v) {
  const std::string_view slice = charge_slice(text);
  // The usual charge, read in one pass: blanks, then a value that ends at a separator and that
  // the fast conversion takes. Anything else (an empty value, a repeat count, a failure, a
  // value beyond the fast path's bounds) goes the general way, which reads it again.
  std::size_t i = 0;
  while (i < slice.size() && slice[i] == ' ') ++i;
  const std::string_view rest = slice.substr(i);
  // The dump's own form first, converted without the scan: over the benchmark's L2, 197
  // instructions a charge against 348, the search for "q=" included.
  double d = 0;
  const std::size_t n = dump_form_real(rest, d);
  if (n != 0 && ends_number(byte_at(rest, n))) {
    v = d;
    return conv::ok;
  }
  const number_parts p = scan_number(rest);
  if (p.fault == form_fault::none && ends_number(byte_at(rest, p.length)) && fast_real(p, v)) {
    return conv::ok;
  }
  return try_read_real(slice, v);
}

void read_charge(const c200& w, double& v) {
  read_real(charge_slice(w), v);
}

std::string_view charge_slice(std::string_view t) {
  // memchr for the 'q': this runs once per atom line.
  std::size_t from = 1;
  for (const char* p = t.data();
       (p = static_cast<const char*>(
            std::memchr(p, 'q', static_cast<std::size_t>(t.data() + t.size() - p)))) != nullptr;
       ++p) {
    if (p + 1 < t.data() + t.size() && p[1] == '=') {
      from = static_cast<std::size_t>(p - t.data()) + 2;
      break;
    }
  }
  return t.substr(std::min(from, t.size()));
}

}  // namespace chg
