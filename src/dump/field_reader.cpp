#include "dump/field_reader.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/arrays.hpp"
#include "common/fatal.hpp"
#include "dump/number_parser.hpp"

namespace chg {

namespace {

// Reads the line-field characters of the dump through the cursor's scan: a line end (LF, or
// CR LF) reads as '\n', the end of the file as -1.
struct line_stream {
  dump_cursor& c;
  int width = 1;  // bytes of the character peek() saw
};

int peek(line_stream& s) {
  int b = s.c.scan_peek();
  s.width = 1;
  if (b == '\r' && s.c.scan_peek(1) == '\n') {
    s.width = 2;
    return '\n';
  }
  return b;
}

// Moves past the character peek() saw last.
void advance(line_stream& s, int peeked) {
  s.c.scan_take(s.width, peeked == '\n');
}

// Skips blanks, tabs, stray carriage returns and line ends; returns the next character.
int skip_space(line_stream& s) {
  for (;;) {
    int ch = peek(s);
    if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') return ch;
    advance(s, ch);
  }
}

bool ends_name(int ch) {
  return ch < 0 || ch == ' ' || ch == '\t' || ch == ',' || ch == '/' || ch == '\n';
}

bool ends_number(int ch) {
  return ends_name(ch) || ch == ')';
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
// only a separator or the end of the line may follow the closing mark.
void read_quoted(line_stream& s, int mark, std::string& tok, std::size_t keep) {
  advance(s, mark);
  for (;;) {
    int ch = peek(s);
    if (ch < 0) fail(c_eof, unit_dump, s.c.path());
    advance(s, ch);
    if (ch == '\n') continue;
    if (ch == mark) {
      int next = peek(s);
      if (next != mark) {
        if (!ends_name(next)) fail(c_syntax, unit_dump, s.c.path());
        return;
      }
      advance(s, next);
    }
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

std::string_view text(const c200& w) {
  return {w.data(), w.size()};
}

}  // namespace

void read_fields(dump_cursor& c, std::span<const target> targets) {
  c.begin_scan();
  line_stream s{c};
  std::string tok;
  bool after_value = false;  // a comma now is the separator after a value, not an empty value
  std::size_t k = 0;
  while (k < targets.size()) {
    int ch = skip_space(s);
    if (ch < 0) fail(c_eof, unit_dump, c.path());
    if (ch == ',') {
      advance(s, ch);
      if (!after_value) ++k;
      after_value = false;
      continue;
    }
    if (ch == '/') {
      advance(s, ch);
      break;
    }
    const target& t = targets[k];
    auto ends = t.name != nullptr ? ends_name : ends_number;
    tok.clear();
    while (is_digit(ch)) {
      tok += static_cast<char>(ch);
      advance(s, ch);
      ch = peek(s);
    }
    std::int64_t r = 1;
    bool repeated = !tok.empty() && ch == '*';
    if (repeated) {
      r = repeat_count(tok, unit_dump, c.path());
      advance(s, ch);
      ch = peek(s);
      tok.clear();
    }
    // A value only names take keeps its first 80 characters, all a name field holds; a
    // number needs all of its own.
    const std::size_t filled =
        k + static_cast<std::size_t>(std::min(r, static_cast<std::int64_t>(targets.size() - k)));
    std::size_t keep = std::tuple_size_v<c80>;
    for (std::size_t i = k; i < filled; ++i) {
      if (targets[i].value != nullptr) keep = std::string::npos;
    }
    bool quoted = t.name != nullptr && tok.empty() && (ch == '\'' || ch == '"');
    if (quoted) {
      read_quoted(s, ch, tok, keep);
    } else {
      while (!ends(ch)) {
        if (tok.size() < keep) tok += static_cast<char>(ch);
        advance(s, ch);
        ch = peek(s);
      }
    }
    bool empty = !quoted && tok.empty();
    if (empty && !repeated) fail(c_syntax, unit_dump, c.path());
    for (std::int64_t i = 0; i < r && k < targets.size(); ++i, ++k) {
      if (empty) continue;
      if (targets[k].name != nullptr) store_name(*targets[k].name, tok);
      if (targets[k].value != nullptr) {
        // A repeated value is converted for each target's own kind.
        conv cr = to_int(tok, *targets[k].value);
        if (cr != conv::ok) raise(cr, unit_dump, c.path());
      }
    }
    after_value = true;
  }
  c.end_scan();
}

conv read_int(std::string_view slice, std::int32_t& v) {
  std::string_view text;
  number_parts p;
  conv r = find_value(slice, text, p);
  return r != conv::ok || text.empty() ? r : to_int(text, p, v);
}

conv read_real(std::string_view slice, double& v) {
  std::string_view text;
  number_parts p;
  conv r = find_value(slice, text, p);
  return r != conv::ok || text.empty() ? r : to_real(text, p, v);
}

void slice_int(std::string_view slice, std::int32_t& v) {
  conv r = read_int(slice, v);
  if (r != conv::ok) raise(r, unit_slice, slice_file);
}

void slice_real(std::string_view slice, double& v) {
  conv r = read_real(slice, v);
  if (r != conv::ok) raise(r, unit_slice, slice_file);
}

void bracketed_count(const c200& w, std::int32_t& v) {
  std::string_view t = text(w);
  std::size_t open = t.find('(');
  std::size_t close = t.find(')');
  std::size_t from = open == std::string_view::npos ? 0 : open + 1;
  std::size_t to = close == std::string_view::npos ? 0 : close;
  slice_int(to > from ? t.substr(from, to - from) : std::string_view(), v);
}

conv read_charge(std::string_view text, double& v) {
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
  return read_real(slice, v);
}

void charge_after_q(const c200& w, double& v) {
  slice_real(charge_slice(w), v);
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
