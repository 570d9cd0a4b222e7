#include "common/sysio.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>

#include "common/console.hpp"
#include "common/file.hpp"
#include "common/sysio_platform.hpp"
#include "test_util.hpp"

namespace chg {
namespace {

// A fatal error waits only in a console window of the program's own, read from that window.
TEST(ErrorPause, WhenTheWindowClosesAtExit) {
  const struct {
    unsigned long processes;  // attached to the console; 0 when the call fails (no console)
    bool input_is_console;
    bool waits;
  } cases[] = {
      {1, true, true},    // double-clicked: the window is the program's alone
      {1, false, false},  // its own window, but input redirected: nobody to press ENTER
      {2, true, false},   // started from a shell, which keeps the window open
      {3, true, false},  {0, true, false}, {0, false, false},
  };
  for (const auto& wc : cases) {
    SCOPED_TRACE(std::to_string(wc.processes) + (wc.input_is_console ? ", console input" : ""));
    EXPECT_EQ(window_closes_at_exit(wc.processes, wc.input_is_console), wc.waits);
  }
#ifndef _WIN32
  EXPECT_FALSE(window_closes_at_exit());
#endif
}

// A table that cannot be created takes its condition from the open's own errno, whatever the
// status query of the name leaves in errno after it (ENOENT for a table not made yet).
TEST(TableOpen, ConditionFromTheOpensErrno) {
  const std::string dir = test::temp_dir();
  const std::string older = test::temp_file("an older table\n", "charge.txt");
  const struct {
    std::string name;
    int err;
    condition cond;
  } cases[] = {
      {dir + "/charge.txt", EACCES, c_perm},          // a folder the user may not write
      {dir + "/charge.txt", EPERM, c_perm},           // the same, as some systems say it
      {older, EACCES, c_perm},                        // a read-only table
      {dir, EACCES, c_open},                          // a folder in the way, as Windows says it
      {dir + "/missing/charge.txt", ENOENT, c_open},  // a link into a folder that is not there
      {dir + "/charge.txt", ENXIO, c_open},           // a FIFO without a reader
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name + ", errno " + std::to_string(tc.err));
    EXPECT_EQ(write_open_cond(tc.name.c_str(), tc.err), tc.cond);
  }
}

// A read at an offset reads there whatever the descriptor's own offset, and 0 at or past the
// end; a descriptor that cannot be read gives -1.
TEST(ReadAt, ReadsAtTheOffsetItIsGiven) {
  condition cond = c_open;
  file f(open_read(test::temp_file("0123456789").c_str(), cond));
  ASSERT_TRUE(f.is_open());
  const struct {
    std::int64_t off;
    std::size_t n;
    std::string got;
  } cases[] = {{4, 3, "456"}, {0, 2, "01"}, {8, 5, "89"}, {10, 1, ""}, {1000, 4, ""}};
  for (const auto& rc : cases) {
    SCOPED_TRACE("offset " + std::to_string(rc.off));
    std::string out(rc.n, '#');
    const std::int64_t k = read_some_at(f.get(), rc.off, out.data(), rc.n);
    ASSERT_GE(k, 0);
    EXPECT_EQ(out.substr(0, static_cast<std::size_t>(k)), rc.got);
  }
  char b[4];
  EXPECT_EQ(read_some_at(-1, 0, b, sizeof b), -1);
}

TEST(ErrorPause, ReadsOneLineAndEndsQuietlyAtTheEndOfInput) {
  for (const char* input : {"\nnext\n", "abc\nnext\n", ""}) {
    SCOPED_TRACE(input);
    test::fake_console fc(input);
    pause_after_error(fc.con);
    EXPECT_EQ(fc.output(), " Press ENTER to exit\n");
    EXPECT_EQ(fc.input_left(), *input ? 5 : 0);
  }
}

#ifdef __linux__
// A pipe as the table is widened to 1 MiB where the system allows it (always for root), else
// left as wide as it was or wider.
TEST(OutputFile, PipeWidened) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const int before = fcntl(p[1], F_GETPIPE_SZ);
  widen_pipe(p[1]);
  const int after = fcntl(p[1], F_GETPIPE_SZ);
  close(p[0]);
  close(p[1]);
  EXPECT_GE(after, before);
  if (geteuid() == 0) {
    EXPECT_EQ(after, 1 << 20);
  }
}
#endif

#ifndef _WIN32
// A FIFO opens at once, and reads that do not wait tell a writer that has written nothing yet
// from none; a writer that came and went shows (on Linux) apart from one still to come.
TEST(Fifo, ReadsThatDoNotWaitTellTheWriter) {
  const std::string name = test::temp_dir() + "/dump.txt";
  ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
  condition cond = c_perm;
  file r(open_read(name.c_str(), cond));
  ASSERT_TRUE(r.is_open());
  EXPECT_TRUE(is_fifo(r.get()));
  char b[8];
  EXPECT_EQ(read_fifo_now(r.get(), b, sizeof b), 0);  // no writer yet
  EXPECT_FALSE(fifo_writer_left(r.get()));
  file w(open(name.c_str(), O_WRONLY | O_NONBLOCK));
  ASSERT_TRUE(w.is_open());
  EXPECT_EQ(read_fifo_now(r.get(), b, sizeof b), fifo_empty);
  ASSERT_EQ(write(w.get(), "abc", 3), 3);
  EXPECT_EQ(read_fifo_now(r.get(), b, 2), 2);
  EXPECT_EQ(read_fifo(r.get(), b, sizeof b), 1);  // what is there, without waiting for more
  EXPECT_EQ(b[0], 'c');
  w.close();
  EXPECT_EQ(read_fifo_now(r.get(), b, sizeof b), 0);
  EXPECT_EQ(read_fifo(r.get(), b, sizeof b), 0);
#ifdef __linux__
  EXPECT_TRUE(fifo_writer_left(r.get()));
#endif
  // A regular file is none, and neither is a terminal, which stays refused.
  file f(open_read(test::temp_file("x").c_str(), cond));
  EXPECT_FALSE(is_fifo(f.get()));
  cond = c_perm;
  if (access("/dev/tty", R_OK) == 0) {
    EXPECT_FALSE(file(open_read("/dev/tty", cond)).is_open());
  }
}

// The temporary file's folder: TMPDIR, unless it is empty or unset.
TEST(Fifo, TemporaryFolder) {
  const char* was = std::getenv("TMPDIR");
  const std::string saved = was != nullptr ? was : "";
  setenv("TMPDIR", "/some/where", 1);
  EXPECT_EQ(temp_folder(), "/some/where");
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(temp_folder(), "/tmp");
  unsetenv("TMPDIR");
  EXPECT_EQ(temp_folder(), "/tmp");
  if (was != nullptr) setenv("TMPDIR", saved.c_str(), 1);
}
#endif

}  // namespace
}  // namespace chg
