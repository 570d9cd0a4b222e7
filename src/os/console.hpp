// The console dialogue: free-form lines, fixed-column lines and the pause. The streams are
// handed in, so that tests can run a dialogue in-process.
//
// The console keeps what is said in a buffer of its own and hands it to the output stream, set
// unbuffered at its first use, in writes that a signal may interrupt (EINTR): each write's
// count tells how much went out, and the rest is written again, so that no byte is lost or
// written twice. A stream's own buffer would drop what an interrupted write did not take. On a
// terminal each line goes out as it ends, as the progress it tells; elsewhere at the pauses,
// and whenever 64 KiB are held.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace chg {

struct console {
  // The two streams; the rest starts empty (a constructor, so that no compiler takes the
  // members left out of `console{in, out}` for forgotten ones).
  console(std::FILE* input, std::FILE* output) : in(input), out(output) {}

  // A console that no one sits at (a caller from another language): each line goes to
  // `listener`, without its line end, in place of a stream, and a pause returns at once, as
  // ENTER would.
  explicit console(std::function<void(std::string_view)> listener) : heard(std::move(listener)) {}

  std::FILE* in = nullptr;
  std::FILE* out = nullptr;
  std::function<void(std::string_view)> heard = nullptr;  // set: the lines go here, not to `out`
  std::string said = {};  // written to the console, not yet handed to `out`
  bool failed = false;    // a write to `out` failed: what is said from then on is dropped
  bool started = false;   // `out` has been set unbuffered, and `lines` set
  bool lines = false;     // `out` is a terminal: each line is handed on as it ends
};

// A free-form line: a blank, then the text; text past column 80 goes on in a new line that
// again begins with a blank. An empty text gives a line holding a single blank.
void say(console& con, std::string_view text);

// A fixed-column line, written as it was built.
void put_line(console& con, std::string_view line);

// Hands what was written to the console on; a write that failed, now or before, is an
// error during write on the standard-output unit.
void flush(console& con);

// The same where a failure has nothing left to report it: after a fatal error.
void flush_after_error(console& con);

// Reads one line of input and discards it; a last line without a line feed counts. At the
// end of input, or when input cannot be read, this is an end-of-file error on the
// standard-input unit.
void pause(console& con);

// The pause after a fatal error, for a console window that closes when the program ends: the
// prompt, then one line of input; the end of input ends it too, and nothing here fails.
void pause_after_error(console& con);

}  // namespace chg
