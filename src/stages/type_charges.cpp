#include "stages/type_charges.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/fatal.hpp"
#include "common/int_field.hpp"
#include "fields/slice_fields.hpp"
#include "stages/labels.hpp"
#include "text/label_search.hpp"

namespace chg {

namespace {

std::int32_t count_types(const dump_cursor& c, const molecule_list& ml) {
  std::int64_t top = -1;
  for (const mol_run& r : ml.moltypearr) {
    if (r.type < 0) {
      fail(c_neg_type, "negative molecule type " + std::to_string(r.type) + " in block list",
           unit_dump, c.path());
    }
    top = std::max<std::int64_t>(top, r.type);
  }
  // Types count from 0: the largest type, 2147483647, would need one more than 32 bits hold.
  if (top + 1 > int32_max) {
    fail(c_type_range, "molecule type " + std::to_string(top) + " in block list is too large",
         unit_dump, c.path());
  }
  return static_cast<std::int32_t>(top + 1);
}

// Moves to the next type's atom-count line: the type's first line, then the count line after it.
void find_count_line(dump_cursor& c, console& con) {
  loclabel(c, con, label::type_start);
  loclabel(c, con, label::atom_count);
}

// Reads the text of the line at the position (the atom-count line), as the atom lines are
// read: where it lies in the buffer when it is short, else into `w`. The text is good until the
// buffer reads again. The end of the file is fatal.
std::string_view read_line_text(dump_cursor& c, c200& w) {
  held_line line;
  if (c.try_held_line(line)) {
    c.move_past(line);
    return line.text;
  }
  c.read_line(w);
  return {w.data(), w.size()};
}

// What the survey saw of one type. The survey passes over the type's atom lines anyway, so it
// reads their charges too, for the load pass to take instead of reading the lines again.
struct survey_record {
  mark start;              // where the survey began to look for the type
  mark end;                // after the type's atom lines
  std::int32_t count = 0;  // the count line's count, read into a fresh target as the load does
  std::vector<double> q;   // the charges of all `count` atom lines
  bool whole = false;      // q holds them all, and no atom line holds label::type_start
};

// The shortest atom line that reads: a character, a digit and its line feed (column 1 is not
// read without "q=").
constexpr std::int64_t shortest_atom_line = 3;

// The atom lines from the position on, up to `count`: all lines, or with `to_label` the
// lines before one that holds label::type_start, where the read-ahead stops. The position
// stays.
std::int32_t lines_ahead(dump_cursor& c, c200& w, std::int32_t count, bool to_label) {
  const mark from = c.here();
  label_watch lw = watch_for(label::type_start);
  std::int32_t n = 0;
  for (held_line line; n < count; ++n) {
    const std::int64_t start = c.here().pos;
    if (c.try_held_line(line)) {
      if (to_label && holds_label(c, lw, start, line)) break;
      c.move_past(line);
    } else if (!c.next_line(w) || (to_label && holds_label(w, label::type_start))) {
      break;
    }
  }
  c.go_to(from);
  return n;
}

// Room for the charges of a type of `count` atoms, exactly for the atom lines there are: a
// count that lies then runs into the end of the file, not out of memory, and a big type takes
// its 8 bytes a charge, where a vector that doubles would take up to three times that for a
// moment. A count within what the held bytes can hold as atom lines is taken as it is; a
// larger one has its lines counted first (with `to_label` as lines_ahead has it), a pass that
// only such a type pays for. Returns the lines the room is for.
std::int32_t reserve_for(dump_cursor& c, c200& w, std::vector<double>& q, std::int32_t count,
                         bool to_label) {
  const std::int64_t held_lines = c.held_ahead() / shortest_atom_line + 1;
  count = std::max(count, std::int32_t{0});
  const std::int32_t n = count <= held_lines ? count : lines_ahead(c, w, count, to_label);
  q.reserve(static_cast<std::size_t>(n));
  return n;
}

// One atom line of the read-ahead, read as the load pass reads it: its charge after "q=" in
// its first 200 columns. A short line (nearly every atom line) is read where it lies in the
// buffer: its text is then all its window holds, less the blank padding, which a value's read
// stops at in any case. Any other line goes through a window. False where the read-ahead must
// give up: no line, a line that holds the label of a section's first line, or a charge that
// does not read.
bool try_read_atom_line(dump_cursor& c, c200& w, label_watch& lw, double& q) {
  held_line line;
  const std::int64_t start = c.here().pos;
  if (c.try_held_line(line)) {
    if (holds_label(c, lw, start, line)) return false;
    if (try_read_charge(line.text, q) != conv::ok) return false;
    c.move_past(line);
    return true;
  }
  return c.next_line(w) && !holds_label(w, label::type_start) && try_read_charge(w, q) == conv::ok;
}

// Reads the `count` lines after the count line as charges. The survey's next search, for the
// next type's first line, then goes on after them: it finds the line it would have found from
// the count line, since none of them holds the label. It stops at a line that holds the label
// and goes back to the count line: the read-aheads of all types then cover each line once at
// most, so a dump of lying counts costs linear time. Whatever fails here is left for the load
// pass to meet in its own place.
void read_ahead(dump_cursor& c, c200& w, survey_record& r) {
  const mark after_count = c.here();
  // Fewer lines than the count: the read-ahead would give up at the last of them.
  bool whole = reserve_for(c, w, r.q, r.count, true) == std::max(r.count, std::int32_t{0});
  label_watch lw = watch_for(label::type_start);
  for (std::int32_t i = 0; whole && i < r.count; ++i) {
    double q = 0;
    whole = try_read_atom_line(c, w, lw, q);
    if (whole) r.q.push_back(q);
  }
  if (!whole) {
    // Its room goes back at once, not with the record: a dump of many types that lie would
    // otherwise hold room for each of them.
    std::vector<double>().swap(r.q);
    c.go_to(after_count);
    return;
  }
  r.whole = true;
  r.end = c.here();
}

// The one check that lets the load pass take the survey's record: it stands where the survey
// stood when it began to look for the type. From the same place in the same file the same
// searches find the same lines, and the same reads give the same values.
bool reusable(const dump_cursor& c, const survey_record& r) {
  return r.whole && c.here().pos == r.start.pos;
}

std::string type_line(std::int32_t t, std::int32_t count) {
  return " Number of atoms in molecular type" + int_field(t, 5) + ":" + int_field(count, 5);
}

// The first pass, from a rewind: each type's atom count, for the largest, and its atom lines
// read ahead where they read. An empty count leaves the largest's target as it was, holding
// the type before's count; each record's count starts from 0, as the load's does.
std::vector<survey_record> survey_types(dump_cursor& c, console& con, std::int32_t types,
                                        std::int32_t& max_atoms) {
  c200 w;
  c.rewind();
  std::int32_t n = 0;
  std::vector<survey_record> survey;
  for (std::int32_t t = 0; t < types; ++t) {
    survey_record& r = survey.emplace_back();
    r.start = c.here();
    find_count_line(c, con);
    const std::string_view count_line = read_line_text(c, w);
    read_count(count_line, n);
    max_atoms = std::max(max_atoms, n);
    read_count(count_line, r.count);
    read_ahead(c, w, r);
  }
  return survey;
}

// Loads type t into `col`: the survey's record when it holds, else its count line and atom
// lines read again.
void load_type(dump_cursor& c, console& con, std::int32_t t, survey_record& r,
               std::vector<double>& col) {
  if (reusable(c, r)) {
    col = std::move(r.q);
    c.go_to(r.end);
    put_line(con, type_line(t, r.count));
    return;
  }
  c200 w;
  std::int32_t count = 0;
  find_count_line(c, con);
  read_count(read_line_text(c, w), count);
  put_line(con, type_line(t, count));
  reserve_for(c, w, col, count, false);
  for (std::int32_t i = 0; i < count; ++i) {
    c.read_line(w);
    double q = 0;
    read_charge(w, q);
    col.push_back(q);
  }
}

// A negative atom count read no atom line: a type has as many atoms as charges.
void check_atom_total(const dump_cursor& c, const molecule_list& ml, const type_table& tt) {
  if (atom_total(ml, tt) > int32_max) {
    fail(c_atom_total, "atom total exceeds 2147483647", unit_dump, c.path());
  }
}

}  // namespace

type_table read_type_charges(dump_cursor& c, console& con, const molecule_list& ml) {
  type_table tt;
  const std::int32_t types = count_types(c, ml);
  std::vector<survey_record> survey = survey_types(c, con, types, tt.max_atoms);
  put_line(con, " Maximum number of atoms in a molecule:" + int_field(tt.max_atoms, 10));
  put_line(con, " Number of molecular type:" + int_field(types, 10));

  // Sized only now that the survey has met every one of the types in the file.
  tt.chgmol.resize(static_cast<std::size_t>(types));
  c.rewind();
  for (std::int32_t t = 0; t < types; ++t) {
    const auto i = static_cast<std::size_t>(t);
    load_type(c, con, t, survey[i], tt.chgmol[i]);
  }
  check_atom_total(c, ml, tt);
  return tt;
}

}  // namespace chg
