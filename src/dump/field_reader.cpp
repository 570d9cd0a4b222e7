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
  int b = scan_peek(s.c);
  s.width = 1;
  if (b == '\r' && scan_peek(s.c, 1) == '\n') {
    s.width = 2;
    return '\n';
  }
  return b;
}

// Moves past the character peek() saw last.
void advance(line_stream& s, int peeked) {
  scan_take(s.c, s.width, peeked == '\n');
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

// The count r of an r* prefix: an integer like any other, so beyond 32 bits it is a
// conversion error; 0 copies is no count at all, a syntax error.
std::int64_t repeat_count(std::string_view digits, int unit, std::string_view file) {
  std::int64_t r = 0;
  for (char ch : digits) {
    r = r * 10 + (ch - '0');
    if (r > int32_max) fail(c_conv, unit, file);
  }
  if (r == 0) fail(c_syntax, unit, file);
  return r;
}

// A quoted string, opened by `mark`: a doubled mark stands for one, line ends add nothing, and
// only a separator or the end of the line may follow the closing mark.
void read_quoted(line_stream& s, int mark, std::string& tok, std::size_t keep) {
  advance(s, mark);
  for (;;) {
    int ch = peek(s);
    if (ch < 0) fail(c_eof, unit_dump, s.c.path);
    advance(s, ch);
    if (ch == '\n') continue;
    if (ch == mark) {
      int next = peek(s);
      if (next != mark) {
        if (!ends_name(next)) fail(c_syntax, unit_dump, s.c.path);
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

void raise(conv r, int unit, std::string_view file) {
  fail(r == conv::range ? c_conv : c_syntax, unit, file);
}

// A slice read's one value, converted by `convert`.
template <class T, class Convert>
void slice_value(std::string_view s, T& v, Convert convert) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
  if (i == s.size()) fail(c_eof, unit_slice, slice_file);
  if (s[i] == ',' || s[i] == '/') return;
  std::size_t j = i;
  while (j < s.size() && is_digit(s[j])) ++j;
  bool repeated = j > i && j < s.size() && s[j] == '*';
  if (repeated) {
    repeat_count(s.substr(i, j - i), unit_slice, slice_file);
    i = j + 1;
  }
  std::size_t e = i;
  while (e < s.size() && !ends_number(static_cast<unsigned char>(s[e]))) ++e;
  if (e == i) {
    if (repeated) return;  // r* alone: empty values
    fail(c_syntax, unit_slice, slice_file);
  }
  T x{};
  conv r = convert(s.substr(i, e - i), x);
  if (r != conv::ok) raise(r, unit_slice, slice_file);
  v = x;
}

std::string_view text(const c200& w) {
  return {w.data(), w.size()};
}

}  // namespace

void read_fields(dump_cursor& c, std::span<const target> targets) {
  begin_scan(c);
  line_stream s{c};
  std::string tok;
  bool after_value = false;  // a comma now is the separator after a value, not an empty value
  std::size_t k = 0;
  while (k < targets.size()) {
    int ch = skip_space(s);
    if (ch < 0) fail(c_eof, unit_dump, c.path);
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
      r = repeat_count(tok, unit_dump, c.path);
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
    if (empty && !repeated) fail(c_syntax, unit_dump, c.path);
    for (std::int64_t i = 0; i < r && k < targets.size(); ++i, ++k) {
      if (empty) continue;
      if (targets[k].name != nullptr) store_name(*targets[k].name, tok);
      if (targets[k].value != nullptr) {
        // A repeated value is converted for each target's own kind.
        conv cr = to_int(tok, *targets[k].value);
        if (cr != conv::ok) raise(cr, unit_dump, c.path);
      }
    }
    after_value = true;
  }
  end_scan(c);
}

void slice_int(std::string_view slice, std::int32_t& v) {
  slice_value(slice, v, [](std::string_view t, std::int32_t& x) { return to_int(t, x); });
}

void slice_real(std::string_view slice, double& v) {
  slice_value(slice, v, [](std::string_view t, double& x) { return to_real(t, x); });
}

void bracketed_count(const c200& w, std::int32_t& v) {
  std::string_view t = text(w);
  std::size_t open = t.find('(');
  std::size_t close = t.find(')');
  std::size_t from = open == std::string_view::npos ? 0 : open + 1;
  std::size_t to = close == std::string_view::npos ? 0 : close;
  slice_int(to > from ? t.substr(from, to - from) : std::string_view(), v);
}

void charge_after_q(const c200& w, double& v) {
  slice_real(charge_slice(w), v);
}

std::string_view charge_slice(const c200& w) {
  // memchr for the 'q': this runs once per atom line.
  std::string_view t = text(w);
  std::size_t from = 1;
  for (const char* p = w.data();
       (p = static_cast<const char*>(
            std::memchr(p, 'q', static_cast<std::size_t>(w.data() + w.size() - p)))) != nullptr;
       ++p) {
    if (p + 1 < w.data() + w.size() && p[1] == '=') {
      from = static_cast<std::size_t>(p - w.data()) + 2;
      break;
    }
  }
  return t.substr(std::min(from, t.size()));
}

}  // namespace chg
