// The console dialogue: free-form lines, fixed-column lines and the pause. The streams are
// handed in, so that tests can run a dialogue in-process.
#pragma once

#include <cstdio>
#include <functional>
#include <string_view>

namespace chg {

struct console {
  std::FILE* in;
  std::FILE* out;
  // A console that no one sits at (a caller from another language): where set, each line goes
  // here instead of to `out`, and a pause returns at once, as ENTER would.
  std::function<void(std::string_view)> said = nullptr;
};

// A free-form line: a blank, then the text; text past column 80 goes on in a new line that
// again begins with a blank. An empty text gives a line holding a single blank.
void say(console& con, std::string_view text);

// A fixed-column line, written as it was built.
void put_line(console& con, std::string_view line);

// Hands what was written to the console on; a write that failed, now or before, is an
// error during write on the standard-output unit.
void flush(console& con);

// Reads one line of input and discards it; a last line without a line feed counts. At the
// end of input, or when input cannot be read, this is an end-of-file error on the
// standard-input unit.
void pause(console& con);

// The pause after a fatal error, for a console window that closes when the program ends: the
// prompt, then one line of input; the end of input ends it too, and nothing here fails.
void pause_after_error(console& con);

}  // namespace chg
