#include "os/console.hpp"

#include <string>

#include "common/fatal.hpp"
#include "os/sysio.hpp"

namespace chg {

namespace {

constexpr std::size_t line_width = 80;

// Reads on past `ch`, the line's first character, to the end of the line or of the input.
void finish_line(std::FILE* in, int ch) {
  while (ch != '\n' && ch != EOF) ch = std::fgetc(in);
}

}  // namespace

void say(console& con, std::string_view text) {
  do {
    std::string_view part = text.substr(0, line_width - 1);
    text.remove_prefix(part.size());
    if (con.said) {
      con.said(std::string(" ").append(part));
      continue;
    }
    std::fputc(' ', con.out);
    std::fwrite(part.data(), 1, part.size(), con.out);
    std::fputc('\n', con.out);
  } while (!text.empty());
}

void put_line(console& con, std::string_view line) {
  if (con.said) {
    con.said(line);
    return;
  }
  std::fwrite(line.data(), 1, line.size(), con.out);
  std::fputc('\n', con.out);
}

void flush(console& con) {
  if (con.said) return;
  if (std::fflush(con.out) != 0 || std::ferror(con.out)) fail(c_write, unit_stdout, stdout_name());
}

void pause(console& con) {
  if (con.said) return;
  // The prompt must be on the screen before the program waits.
  flush(con);
  int ch = std::fgetc(con.in);
  // Input that cannot be read (a stream the process was started without, as Windows may
  // report it) has no line to give either: that is its end.
  if (ch == EOF) fail(c_eof, unit_stdin, stdin_name());
  finish_line(con.in, ch);
}

void pause_after_error(console& con) {
  say(con, "Press ENTER to exit");
  std::fflush(con.out);
  finish_line(con.in, std::fgetc(con.in));
}

}  // namespace chg
