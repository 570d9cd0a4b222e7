#include "text/cursor.hpp"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "test_util.hpp"

namespace chg {
namespace {

// Each case: the file's bytes and the lines, as their windows show them without the padding.
struct line_case {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

const std::string long_tail(300, 'x');

const line_case line_cases[] = {
    {"empty file", "", {}},
    {"one line", "abc\n", {"abc"}},
    {"no final line feed", "abc\ndef", {"abc", "def"}},
    {"blank lines", "\n\n  \n", {"", "", ""}},
    {"crlf", "ab\r\ncd\r\n", {"ab", "cd"}},
    {"only one cr dropped", "ab\r\r\n", {"ab\r"}},
    {"cr not before lf stays", "a\rb\n", {"a\rb"}},
    {"cr at end without lf stays", "ab\r", {"ab\r"}},
    {"only carriage returns", "\r\r\r", {"\r\r\r"}},
    {"nul bytes", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    {"long line cut at 200",
     std::string(200, 'y') + long_tail + "\nnext\n",
     {std::string(200, 'y'), "next"}},
    {"200 columns then crlf",
     std::string(199, 'y') + "z\r\nnext\n",
     {std::string(199, 'y') + "z", "next"}},
    {"cr in column 200 before lf dropped",
     std::string(199, 'y') + "\r\nnext",
     {std::string(199, 'y'), "next"}},
    {"cr in column 201 not seen", std::string(200, 'y') + "\r\nn", {std::string(200, 'y'), "n"}},
};

// The cursor must give the same lines whatever its block size: 1 and 7 put every line end and
// the 200th column on a block edge somewhere.
const std::size_t blocks[] = {1, 7, 64, dump_block};

std::vector<std::string> lines_of(dump_cursor& c) {
  c200 w;
  std::vector<std::string> got;
  while (c.next_line(w)) got.push_back(test::unpadded(w));
  return got;
}

// The ways a table's text is read: from memory through a counting source, from a file, and
// from a source that gives one byte a read, so that every read of a UTF-16 text ends inside a
// code unit. A row read past its budget from memory is not read from a file, where nothing
// would stop the reading.
enum class way { memory, file, short_reads };

const char* name_of(way w) {
  return w == way::memory ? "memory" : w == way::file ? "file" : "one byte a read";
}

// A source that gives at most one byte a read.
class byte_a_read final : public byte_source {
 public:
  explicit byte_a_read(std::unique_ptr<byte_source> bytes) : bytes_(std::move(bytes)) {}
  std::size_t read_at(std::int64_t at, char* out, std::size_t n) override {
    return bytes_->read_at(at, out, std::min<std::size_t>(n, 1));
  }

 private:
  std::unique_ptr<byte_source> bytes_;
};

dump_cursor cursor_of(const std::string& bytes, std::size_t block, way w, test::source_counts& n) {
  if (w == way::file) return open_dump(test::temp_file(bytes).c_str(), block);
  if (w == way::memory) return test::counted_dump(bytes, n, block);
  return dump_cursor(
      text_source(std::make_unique<byte_a_read>(twin::counted_bytes(bytes, n)), "mem"), block);
}

// Each row read each way at each block, into the log: the first that differs is shown with the
// row's bytes, the others counted.
void same_lines(test::run_log& log, const std::string& name, const std::string& bytes,
                const std::vector<std::string>& want, std::initializer_list<way> ways) {
  for (std::size_t block : blocks) {
    bool endless = false;
    for (way w : ways) {
      if (w == way::file && endless) continue;
      test::source_counts n;
      dump_cursor c = cursor_of(bytes, block, w, n);
      log.add(name + ", " + name_of(w) + ", block " + std::to_string(block),
              test::differ(lines_of(c), want), "bytes: " + test::shown(bytes));
      endless = endless || !n.overrun.empty();
    }
  }
}

TEST(Cursor, LinesAtEveryBlockSize) {
  test::run_log log;
  for (const line_case& lc : line_cases) {
    same_lines(log, lc.name, lc.bytes, lc.lines, {way::memory, way::file});
  }
}

// The same lines from the text written as UTF-16, either byte order, file or memory.
TEST(Cursor, Utf16GivesTheSameLines) {
  test::run_log log;
  for (const line_case& lc : line_cases) {
    for (bool le : {true, false}) {
      same_lines(log, std::string(lc.name) + (le ? ", LE" : ", BE"), test::utf16(lc.bytes, le),
                 lc.lines, {way::memory, way::short_reads, way::file});
    }
  }
}

// Bytes that only a UTF-16 reading explains.
TEST(Cursor, Utf16Units) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a unit from 128 on is one '?'",
       std::string("\xFF\xFE"
                   "a\0\xE9\0\x00\x01"
                   "b\0\n\0",
                   12),
       {"a??b"}},
      {"big-endian", std::string("\xFE\xFF\0a\0\xE9\x01\x00\0b", 10), {"a??b"}},
      {"unit 127 is that byte, unit 128 is '?'",
       std::string("\xFF\xFE"
                   "\x7F\0\x80\0",
                   6),
       {"\x7F?"}},
      {"the same, big-endian", std::string("\xFE\xFF\0\x7F\0\x80", 6), {"\x7F?"}},
      {"a surrogate pair is two",
       std::string("\xFF\xFE"
                   "\x3D\xD8\x00\xDE"
                   "x\0",
                   8),
       {"??x"}},
      {"a lone last byte is dropped",
       std::string("\xFF\xFE"
                   "a\0b",
                   5),
       {"a"}},
      {"the mark alone", "\xFF\xFE", {}},
      {"the mark and one byte", "\xFF\xFE\n", {}},
      {"a mark not at the start is bytes", "ab\xFF\xFE\n", {"ab\xFF\xFE"}},
      {"half a mark is bytes", "\xFF", {"\xFF"}},
      {"a mark twice: the second one is text",
       std::string("\xFF\xFE\xFF\xFE"
                   "a\0",
                   6),
       {"?a"}},
      {"CR LF units",
       std::string("\xFF\xFE"
                   "a\0\r\0\n\0b\0",
                   10),
       {"a", "b"}},
  };
  test::run_log log;
  for (const auto& uc : cases)
    same_lines(log, uc.name, uc.bytes, uc.lines, {way::memory, way::file});
}

// No read brings more than one block of the text (two bytes a character in UTF-16), so that a
// small block splits even a short input: the tables above then meet a read's end on every
// byte. Each byte is read once, but for the two that the look for a byte-order mark reads.
TEST(Cursor, ReadsAtMostOneBlock) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i) + "\n";
  test::run_log log;
  for (std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
    for (bool wide : {false, true}) {
      const std::string bytes = wide ? test::utf16(text, true) : text;
      test::source_counts n;
      dump_cursor c = test::counted_dump(bytes, n, block);
      std::string diff = test::differ(lines_of(c).size(), std::size_t{300});
      if (diff.empty() && n.largest > std::max<std::size_t>(2, (wide ? 2 : 1) * block)) {
        diff = "a read brought " + std::to_string(n.largest) + " bytes";
      }
      if (diff.empty() && n.bytes > static_cast<std::int64_t>(bytes.size()) + 2) {
        diff = "the reads brought " + std::to_string(n.bytes) + " bytes of " +
               std::to_string(bytes.size());
      }
      log.add("block " + std::to_string(block) + (wide ? ", UTF-16" : ""), diff);
    }
  }
}

// What differs when the short line `line`, ended by `end`, is taken where it lies in the
// buffer, read through `block` after a first line; "" when nothing does.
std::string short_line_read(const std::string& line, const char* end, bool taken_at_all,
                            std::size_t block) {
  const std::string text = line + end;
  const bool taken = taken_at_all && text.size() <= 201;
  dump_cursor c = test::held_dump("first\n" + text + "next\n", "mem", block);
  c200 w;
  if (!c.next_line(w)) return "no first line";
  const mark before = c.here();
  held_line l;
  if (c.try_held_line(l) != taken) return taken ? "not taken" : "taken";
  if (c.here() != before) return "the position moved";
  if (taken) {
    std::string want = line;
    if (end[0] == '\n' && !want.empty() && want.back() == '\r') want.pop_back();
    if (l.text != want) return "text " + test::differ(test::shown(l.text), test::shown(want));
    if (l.next != static_cast<std::int64_t>(6 + text.size())) {
      return "next " + test::differ(l.next, static_cast<std::int64_t>(6 + text.size()));
    }
    c.move_past(l);
  } else if (!c.next_line(w)) {
    return "next_line gave no line";
  }
  if (!c.next_line(w) || test::unpadded(w) != "next") return "the line after: " + test::unpadded(w);
  // Taking a line marks it as the one read last, as next_line does.
  if (taken) {
    c.go_to(before);
    if (!c.try_held_line(l)) return "not taken again";
    c.move_past(l);
    return test::differ(std::to_string(c.here().pos) + "," + std::to_string(c.here().last),
                        std::to_string(l.next) + "," + std::to_string(before.pos));
  }
  return "";
}

// A short line is taken where it lies in the buffer: its text without the line end (one CR
// before the line feed dropped) when its line feed comes within its first 201 bytes, at any
// block size; any other line is left for next_line, and the position stays.
TEST(Cursor, ShortLinesInPlace) {
  const struct {
    std::string line;  // without its line end
    bool taken;
  } cases[] = {
      {"", true},
      {"ab", true},
      {std::string(199, 'y') + "\r", true},
      {std::string(200, 'y'), true},
      {std::string(201, 'y'), false},
      {std::string(5000, 'y'), false},
  };
  test::run_log log;
  for (const auto& sc : cases) {
    for (const char* end : {"\n", "\r\n"}) {
      for (std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, dump_block}) {
        log.add(test::shown(sc.line + end) + ", block " + std::to_string(block),
                short_line_read(sc.line, end, sc.taken, block));
      }
    }
  }
  // The last line without a line feed, and the end of the file, are next_line's.
  dump_cursor c = test::held_dump("a\nlast", "mem", 3);
  held_line l;
  ASSERT_TRUE(c.try_held_line(l));
  c.move_past(l);
  EXPECT_FALSE(c.try_held_line(l));
  c200 w;
  ASSERT_TRUE(c.next_line(w));
  EXPECT_FALSE(c.try_held_line(l));
}

TEST(Cursor, WindowIsBlankPadded) {
  dump_cursor c = test::held_dump("ab\n");
  c200 w;
  w.fill('#');
  ASSERT_TRUE(c.next_line(w));
  EXPECT_EQ(std::string(w.data(), 2), "ab");
  EXPECT_EQ(std::string(w.data() + 2, 198), std::string(198, ' '));
}

// What differs when a cursor reads "one", a long line and "three", goes back to the second line's
// mark, reads on to the end and rewinds; "" when nothing does.
std::string back_and_rewind(dump_cursor& c, const std::string& second) {
  c200 w;
  if (!c.next_line(w)) return "no first line";
  const mark m = c.here();
  if (!c.next_line(w)) return "no second line";
  if (c.here().last != m.pos) return "last " + test::differ(c.here().last, m.pos);
  c.go_to(m);
  if (!c.next_line(w) || test::unpadded(w) != second) return "the second line again";
  if (!c.next_line(w) || test::unpadded(w) != "three") return "the third line";
  if (c.next_line(w) || c.next_line(w)) return "a line past the end";
  c.rewind();
  if (!c.next_line(w) || test::unpadded(w) != "one") return "the first line after a rewind";
  return "";
}

TEST(Cursor, BackToAMarkAndRewind) {
  const std::string text = "one\n" + long_tail + "\nthree";
  test::run_log log;
  for (const std::string& bytes : {text, test::utf16(text, true), test::utf16(text, false)}) {
    for (std::size_t block : blocks) {
      const std::string where = std::to_string(block) + (bytes == text ? "" : ", UTF-16");
      test::source_counts n;
      dump_cursor m = test::counted_dump(bytes, n, block);
      log.add(where + ", memory", back_and_rewind(m, long_tail.substr(0, 200)));
      if (!n.overrun.empty()) continue;
      dump_cursor f = open_dump(test::temp_file(bytes).c_str(), block);
      log.add(where + ", file", back_and_rewind(f, long_tail.substr(0, 200)));
    }
  }
}

TEST(Cursor, ReadPastTheEndIsEndOfFile) {
  dump_cursor c = test::held_dump("x\n", "/d/dump.txt");
  c200 w;
  c.read_line(w);
  auto e = test::fatal_of([&] { c.read_line(w); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->cond, c_eof);
  EXPECT_EQ(e->text, "end-of-file during read, unit 10, file /d/dump.txt");
}

TEST(Cursor, OpenFailures) {
  std::string dir = test::temp_dir();
  auto missing = test::fatal_of([&] { open_dump((dir + "/none.txt").c_str()); });
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->cond, c_not_found);

  auto folder = test::fatal_of([&] { open_dump(dir.c_str()); });
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->cond, c_open);

  // A pipe cannot be read again from its start; without a writer it must not hang the open.
  std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto pipe = test::fatal_of([&] { open_dump(fifo.c_str()); });
  ASSERT_TRUE(pipe);
  EXPECT_EQ(pipe->cond, c_open);
}

// A file that opens but fails to read: Linux's /proc/self/mem at offset 0, which is never
// mapped. The look for a byte-order mark meets the failure.
TEST(Cursor, FailingReadIsAnErrorDuringRead) {
  if (access("/proc/self/mem", R_OK) != 0) GTEST_SKIP() << "no /proc/self/mem";
  auto e = test::fatal_of([&] { open_dump("/proc/self/mem", dump_block, "/d/dump.txt"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->cond, c_read);
  EXPECT_EQ(e->text, "error during read, unit 10, file /d/dump.txt");
}

TEST(Cursor, OpenWithoutPermission) {
  std::string locked = test::temp_file("x\n");
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  auto open_cond = [&] {
    auto e = test::fatal_of([&] { open_dump(locked.c_str()); });
    return e ? e->cond : 0;
  };
  if (geteuid() != 0) {
    EXPECT_EQ(open_cond(), c_perm);
    return;
  }
  // Root reads any file: try it as user nobody, in a child process.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    _exit(open_cond());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), c_perm);
}

}  // namespace
}  // namespace chg
