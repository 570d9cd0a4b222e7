#include "os/console.hpp"

#include <cerrno>
#include <string>

#include "common/fatal.hpp"
#include "os/sysio.hpp"

namespace chg {

namespace {

constexpr std::size_t line_width = 80;

// What the console holds before it hands it on: the type lines of a dump of many types go out
// in writes of this size, not one write a line.
constexpr std::size_t said_max = std::size_t{64} << 10;

// One character of input: a read that a signal interrupted is made again (the stream's error
// flag, which the interruption set, cleared first; the stream took nothing from the input).
int get_char(std::FILE* in) {
  for (;;) {
    errno = 0;
    const int ch = std::fgetc(in);
    if (ch != EOF || !std::ferror(in) || errno != EINTR) return ch;
    std::clearerr(in);
  }
}

// Reads on past `ch`, the line's first character, to the end of the line or of the input.
void finish_line(std::FILE* in, int ch) {
  while (ch != '\n' && ch != EOF) ch = get_char(in);
}

// At the console's first use: its stream unbuffered, and whether it is a terminal.
void start(console& con) {
  if (con.started) return;
  std::setvbuf(con.out, nullptr, _IONBF, 0);
  con.lines = is_terminal(con.out);
  con.started = true;
}

// Hands what the console holds to its stream: false when a write failed, now or before. The
// stream is unbuffered, so a short count is what the system took.
bool hand_on(console& con) {
  start(con);
  std::size_t done = 0;
  while (!con.failed && done < con.said.size()) {
    errno = 0;
    done += std::fwrite(con.said.data() + done, 1, con.said.size() - done, con.out);
    if (done == con.said.size()) break;
    if (errno == EINTR && std::ferror(con.out)) {
      std::clearerr(con.out);
    } else {
      con.failed = true;
    }
  }
  con.said.clear();
  return !con.failed && std::fflush(con.out) == 0 && !std::ferror(con.out);
}

void hold(console& con, std::string_view text) {
  if (con.failed) return;
  con.said.append(text);
  if (con.said.size() >= said_max) hand_on(con);
}

void end_line(console& con) {
  hold(con, "\n");
  start(con);
  if (con.lines) hand_on(con);
}

}  // namespace

void say(console& con, std::string_view text) {
  do {
    std::string_view part = text.substr(0, line_width - 1);
    text.remove_prefix(part.size());
    if (con.heard) {
      con.heard(std::string(" ").append(part));
      continue;
    }
    hold(con, " ");
    hold(con, part);
    end_line(con);
  } while (!text.empty());
}

void put_line(console& con, std::string_view line) {
  if (con.heard) {
    con.heard(line);
    return;
  }
  hold(con, line);
  end_line(con);
}

void flush(console& con) {
  if (con.heard) return;
  if (!hand_on(con)) fail(c_write, unit_stdout, stdout_name());
}

void flush_after_error(console& con) {
  hand_on(con);
}

void pause(console& con) {
  if (con.heard) return;
  // The prompt must be on the screen before the program waits.
  flush(con);
  int ch = get_char(con.in);
  // Input that cannot be read (a stream the process was started without, as Windows may
  // report it) has no line to give either: that is its end.
  if (ch == EOF) fail(c_eof, unit_stdin, stdin_name());
  finish_line(con.in, ch);
}

void pause_after_error(console& con) {
  if (con.heard) return;
  say(con, "Press ENTER to exit");
  flush_after_error(con);
  finish_line(con.in, get_char(con.in));
}

}  // namespace chg
