// The label search: skips forward to the next line whose first 200 columns hold a label, and
// tells the user when no line does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "os/console.hpp"
#include "text/cursor.hpp"

namespace chg {

// Leaves the position at the start of the first line, at or after the current position, that
// holds `label` within its first 200 columns, so that the next read returns that line. When
// no line holds it, says "Error in finding <label>", pauses, and leaves the position at the
// end of the file; the caller is not told, and its next read fails there. Labels match byte
// for byte and never end in a blank, so the window's blank padding cannot complete one.
void loclabel(dump_cursor& c, console& con, std::string_view label);

// The first place in `text` where the whole label stands, or npos.
std::size_t find_label(std::string_view text, std::string_view label);

// The label's rarest byte, the one find_label looks for: a text without it cannot hold the
// label.
char rarest_byte(std::string_view label);

// True when the window holds the label: the test the search makes of each line.
bool holds_label(const c200& w, std::string_view label);

// The same test for the held lines a reader takes one after another from the cursor, with a
// watch for the label's rarest byte: a line before the next such byte cannot hold the label,
// so most lines need no look for it, and one memchr finds that byte past many lines.
struct label_watch {
  std::string_view label;
  char rare;
  std::int64_t next = -1;  // that byte's offset, or the end of the held bytes looked at
};

inline label_watch watch_for(std::string_view label) {
  return {label, rarest_byte(label), -1};
}

// True when `line`, the held line that try_held_line gave at `start`, the cursor's position,
// holds the label. Inline, and the position taken before try_held_line: this runs once per line
// of the type charges' read-ahead, and read after it the position would be loaded again.
inline bool holds_label(dump_cursor& c, label_watch& lw, std::int64_t start,
                        const held_line& line) {
  if (lw.next < start) {
    const std::string_view held = c.buffer().bytes_from(start, start);  // held: reads nothing
    const void* at = std::memchr(held.data(), lw.rare, held.size());
    lw.next = at == nullptr ? start + static_cast<std::int64_t>(held.size())
                            : start + (static_cast<const char*>(at) - held.data());
  }
  return lw.next < line.next && find_label(line.text, lw.label) != std::string_view::npos;
}

// Test seams:

// loclabel's search itself, without the message: false, with the position at the end of the
// file, when no line holds the label. It looks through the cursor's buffer from the position
// on, with offsets of its own, and sets the position where it stops.
bool find_line(dump_cursor& c, std::string_view label);

}  // namespace chg
