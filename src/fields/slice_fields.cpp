#include "fields/slice_fields.hpp"

#include <algorithm>
#include <cstring>

#include "common/fatal.hpp"
#include "fields/repeat_count.hpp"
#include "fields/separators.hpp"
#include "fields/value_failure.hpp"
#include "numbers/number_parser.hpp"

namespace chg {

namespace {

// The byte at i, as ends_number takes it: -1 past the end.
int byte_at(std::string_view s, std::size_t i) {
  return i < s.size() ? static_cast<unsigned char>(s[i]) : -1;
}

// Finds and scans the one value of a slice read, in place: the scan must stop at a separator
// or at the end of the slice. Gives ok with `text` starting at the value and p its scan (the
// conversion rejects a fault), ok with `text` empty for an empty value, or the failure.
conv find_value(std::string_view s, std::string_view& text, number_parts& p) {
  std::size_t i = 0;
  while (i < s.size() && (is_blank(s[i]) || s[i] == '\n')) ++i;
  if (i == s.size()) return conv::end;
  if (s[i] == ',' || s[i] == '/') return conv::ok;
  std::string_view rest = s.substr(i);
  p = scan_number(rest);
  // Digits alone, then an asterisk: a repeat count, for copies of the value after it.
  if (is_digit(rest[0]) && !p.real && p.fault == form_fault::none &&
      byte_at(rest, p.length) == '*') {
    std::int64_t r = 0;
    conv c = try_read_repeat_count(p, r);
    if (c != conv::ok) return c;
    rest.remove_prefix(p.length + 1);
    if (ends_number(byte_at(rest, 0))) return conv::ok;  // r* alone: empty values
    p = scan_number(rest);
  }
  if (!ends_number(byte_at(rest, p.length))) return conv::syntax;
  text = rest;
  return conv::ok;
}

}  // namespace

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
  // The dump's own form first: nearly every charge has it, and it converts without the scan.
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
