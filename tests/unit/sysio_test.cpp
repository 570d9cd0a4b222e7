#include "os/sysio.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>
#endif
#ifdef __linux__
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>

#include <csignal>
#include <ctime>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "os/console.hpp"
#include "os/file.hpp"
#include "os/sysio_platform.hpp"
#include "output/out_file.hpp"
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
  test::run_log log;
  for (const auto& wc : cases) {
    log.add(std::to_string(wc.processes) + " processes" +
                (wc.input_is_console ? ", console input" : ""),
            test::differ(window_closes_at_exit(wc.processes, wc.input_is_console), wc.waits));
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
  test::run_log log;
  for (const auto& tc : cases) {
    log.add(tc.name + ", errno " + std::to_string(tc.err),
            test::differ(write_open_cond(tc.name.c_str(), tc.err), tc.cond));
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
  test::run_log log;
  for (const auto& rc : cases) {
    std::string out(rc.n, '#');
    const std::int64_t k = read_some_at(f.get(), rc.off, out.data(), rc.n);
    log.add("offset " + std::to_string(rc.off),
            k < 0 ? "the read failed"
                  : test::differ(out.substr(0, static_cast<std::size_t>(k)), rc.got));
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

// A pipe as the table is widened to 1 MiB, or to the most the system lets any user give a
// pipe (/proc/sys/fs/pipe-max-size) when that is less: root and other users alike.
TEST(OutputFile, PipeWidened) {
#if defined(__linux__) && defined(F_GETPIPE_SZ)
  const std::string max_text = test::read_file("/proc/sys/fs/pipe-max-size");
  if (max_text.empty()) GTEST_SKIP() << "no /proc/sys/fs/pipe-max-size";
  const int most = std::min(1 << 20, std::stoi(max_text));
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const int before = fcntl(p[1], F_GETPIPE_SZ);
  widen_pipe(p[1]);
  const int after = fcntl(p[1], F_GETPIPE_SZ);
  close(p[0]);
  close(p[1]);
  if (most <= before) GTEST_SKIP() << "a pipe is " << before << " bytes already, the most allowed";
  EXPECT_EQ(after, most) << "from " << before << " bytes";
#else
  GTEST_SKIP() << "no F_GETPIPE_SZ: a pipe's size is the system's";
#endif
}

#ifdef __linux__
// On ext4 the room of a file is reserved a step ahead of its writes, not for all its bytes at
// once: a run killed outright leaves at most that step reserved past its end. A file closed
// short of the bytes it was opened for keeps none. Here 1 GiB is promised, 80 MiB written.
TEST(OutputFile, RoomReservedAStepAhead) {
  const std::string dir = test::temp_dir();
  if (!test::on_ext4(dir)) GTEST_SKIP() << "not on ext4";
  const std::string path = dir + "/charge.txt";
  auto on_disk = [&] {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return std::pair<std::int64_t, std::int64_t>{st.st_size, std::int64_t{st.st_blocks} * 512};
  };
  out_file f(path.c_str(), std::int64_t{1} << 30);
  for (int mib = 1; mib <= 80; ++mib) {
    std::memset(f.room(out_block).data(), 'x', out_block);
    f.commit(out_block);
    f.flush();
    const auto [size, disk] = on_disk();
    ASSERT_EQ(size, std::int64_t{mib} << 20);
    // The first write reserves the first step; later ones keep up to a step ahead.
    if (mib == 1) {
      EXPECT_EQ(disk, room_step);
    }
    ASSERT_GE(disk, size) << "after " << mib << " MiB";
    ASSERT_LE(disk, size + room_step) << "after " << mib << " MiB";
  }
  f.close();
  // No room is left past the end: what is on disk is the table's blocks, and at most the one
  // block of an extent index that ext4 counts with the file's own when the writes and the
  // reservations left it in more than four extents.
  const auto [size, disk] = on_disk();
  EXPECT_GE(disk, size);
  EXPECT_LE(disk, size + 4096);
}
#endif

#ifndef _WIN32
// The status of the child process `pid` once it has ended; its pid is left behind for none.
int child_status(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// A stop cuts the table at its last whole line: 100 bytes written, 3 lines of 33 kept. The stop
// comes to a child process, which it ends as SIGTERM ends a process.
TEST(OutputFile, StopCutsTheTableAtItsLastWholeLine) {
  const std::string path = test::temp_dir() + "/charge.txt";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGTERM, SIG_DFL);  // caught below even when the test started with it ignored
    set_up_signals();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string bytes(100, 'x');
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != 100) _exit(2);
    guard_room(fd, 33);
    raise(SIGTERM);
    _exit(3);
  }
  const int status = child_status(pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "child status " << status;
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 99);
}

#ifdef __linux__
// An old table emptied by the open is written through a second descriptor of the same file; a
// FIFO, or a name that leads to another file by the time it is opened again, keeps the first.
TEST(OutputFile, EmptiedTableOpenedAgain) {
  const std::string dir = test::temp_dir();
  const std::string name = dir + "/charge.txt";
  auto same_file = [](int a, int b) {
    struct stat sa;
    struct stat sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_ino == sb.st_ino &&
           sa.st_dev == sb.st_dev;
  };
  auto put = [](const std::string& path, const char* text) {
    file f(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    return f.is_open() && write_all(f.get(), text, std::strlen(text));
  };
  ASSERT_TRUE(put(name, "old table") && put(dir + "/other.txt", "other"));
  condition cond = c_perm;
  file first(open_write(name.c_str(), cond));
  ASSERT_TRUE(first.is_open());
  file again(reopen_emptied(name.c_str(), first.get()));
  ASSERT_TRUE(again.is_open());
  EXPECT_TRUE(same_file(first.get(), again.get()));
  EXPECT_NE(fcntl(again.get(), F_GETFL) & O_ACCMODE, O_RDONLY);
  // Another file put in its place since.
  ASSERT_EQ(rename((dir + "/other.txt").c_str(), name.c_str()), 0);
  EXPECT_EQ(reopen_emptied(name.c_str(), first.get()), -1);
  const std::string fifo = dir + "/table.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  file reader(open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
  file writer(open_write(fifo.c_str(), cond));
  ASSERT_TRUE(writer.is_open());
  EXPECT_EQ(reopen_emptied(fifo.c_str(), writer.get()), -1);
}
#endif

#ifdef FIONREAD
// A FIFO as the table, its reader slower than the run: a stop that comes while a write waits
// for room in the pipe leaves the reader whole lines, the bytes a write may have given of a
// torn one being beyond taking back. The writer is a child process that fills the pipe with
// lines and waits; the reader reads a little, and the rest once the child has been stopped.
TEST(OutputFile, StoppedWhileAFifoIsFullLeavesItsReaderWholeLines) {
  const std::string name = test::temp_dir() + "/charge.txt";
  ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
  file r(open(name.c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_TRUE(r.is_open());
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGTERM, SIG_DFL);
    set_up_signals();
    try {
      out_file f(name.c_str(), std::int64_t{1} << 40);
      for (;;) {
        const std::span<char> room = f.room(33);
        const std::size_t n = room.size() / 33 * 33;
        std::memset(room.data(), 'x', n);
        for (std::size_t i = 32; i < n; i += 33) room[i] = '\n';
        f.commit(n);
      }
    } catch (...) {
    }
    _exit(2);  // the child never returns into the tests
  }
  // Full: the pipe holds at least its smallest size, 64 KiB less a page, and has stayed so.
  int held = 0;
  for (int waited = 0; held < 61440 && waited < 10000; waited += 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ioctl(r.get(), FIONREAD, &held);
  }
  // Some pages' room given back, which the waiting write fills page by page: a write that hands
  // on as much as fits ends inside a line, and the stop comes as it waits for more room.
  char b[65536];
  std::int64_t got = std::max<std::int64_t>(0, read(r.get(), b, 40000));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(pid, SIGTERM);
  const int status = child_status(pid);
  ASSERT_GE(held, 61440) << "the writer gave the pipe " << held << " bytes in 10 s";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "child status " << status;
  for (std::int64_t k; (k = read(r.get(), b, sizeof b)) > 0;) got += k;
  EXPECT_GE(got, held);
  EXPECT_EQ(got % 33, 0) << got << " bytes";
}
#endif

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
  EXPECT_EQ(read_fifo_now(r.get(), b, sizeof b), fifo_nothing_yet);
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

// Of the character devices only the null device reads (as an empty dump); any other, which
// gives bytes for ever or waits for a person, is an open failure.
TEST(OpenRead, CharacterDevices) {
  const struct {
    const char* name;
    bool opens;
  } cases[] = {{"/dev/null", true}, {"/dev/zero", false}, {"/dev/urandom", false}};
  test::run_log log;
  for (const auto& dc : cases) {
    condition cond = c_perm;
    file f(open_read(dc.name, cond));
    std::string diff;
    if (f.is_open() != dc.opens) diff = dc.opens ? "refused" : "opened";
    if (!dc.opens && !f.is_open() && cond != c_open) diff = "condition " + std::to_string(cond);
    char b[1];
    if (f.is_open() && read_some_at(f.get(), 0, b, 1) != 0) diff = "not empty";
    log.add(dc.name, diff);
  }
}

// The temporary file where it cannot be made without a name: the name is gone once it is
// made, and the stop signals, held back meanwhile, come through again.
TEST(Scratch, NamedFileLosesItsName) {
  const std::string dir = test::temp_dir();
  sigset_t before;
  sigset_t after;
  ASSERT_EQ(sigprocmask(SIG_SETMASK, nullptr, &before), 0);
  std::string path = dir + "/chgextract-dump.XXXXXX";
  condition cond = c_perm;
  bool left = true;
  file f(open_named_scratch(path, cond, left));
  ASSERT_EQ(sigprocmask(SIG_SETMASK, nullptr, &after), 0);
  ASSERT_TRUE(f.is_open());
  EXPECT_FALSE(left);
  EXPECT_EQ(path.substr(0, path.size() - 6), dir + "/chgextract-dump.");
  EXPECT_NE(path.substr(path.size() - 6), "XXXXXX");
  EXPECT_EQ(access(path.c_str(), F_OK), -1);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EQ(sigismember(&after, sig), sigismember(&before, sig)) << "signal " << sig;
  }
  EXPECT_EQ(fcntl(f.get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
}

#ifdef __linux__
// The stop signals are held back from the making of the name to its removal: a stop that
// comes meanwhile ends the run only once the name is gone. A timer sends SIGHUP every 50 us
// while names are made and removed, so that many come due inside a making (the signal is then
// taken as the call returns); the handler looks at the folder's size, which on tmpfs counts its
// names, and must never find one there.
volatile std::sig_atomic_t names_seen = 0;
volatile std::sig_atomic_t stops_taken = 0;
volatile std::sig_atomic_t watched_fd = -1;
volatile std::sig_atomic_t empty_size = 0;

extern "C" void on_watched_stop(int) {
  struct stat st;
  if (fstat(watched_fd, &st) == 0 && st.st_size != empty_size) names_seen = 1;
  stops_taken = stops_taken + 1;
}

TEST(Scratch, NoStopWhileTheNameIsThere) {
  struct stat shm;
  struct statfs fs;
  if (stat("/dev/shm", &shm) != 0 || statfs("/dev/shm", &fs) != 0 || fs.f_type != TMPFS_MAGIC) {
    GTEST_SKIP() << "needs /dev/shm on tmpfs, whose folders' sizes count their names";
  }
  char made[] = "/dev/shm/chgscratch.XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr);
  const std::string dir = made;
  file d(open(dir.c_str(), O_RDONLY | O_DIRECTORY));
  struct stat st;
  ASSERT_TRUE(d.is_open() && fstat(d.get(), &st) == 0);
  watched_fd = d.get();
  empty_size = static_cast<std::sig_atomic_t>(st.st_size);
  names_seen = 0;
  stops_taken = 0;
  struct sigaction watch = {}, was = {};
  watch.sa_handler = on_watched_stop;
  watch.sa_flags = SA_RESTART;
  ASSERT_EQ(sigaction(SIGHUP, &watch, &was), 0);
  struct sigevent ev = {};
  ev.sigev_notify = SIGEV_SIGNAL;
  ev.sigev_signo = SIGHUP;
  timer_t timer;
  ASSERT_EQ(timer_create(CLOCK_MONOTONIC, &ev, &timer), 0);
  struct itimerspec every = {{0, 50000}, {0, 50000}};
  timer_settime(timer, 0, &every, nullptr);
  int made_count = 0;
  for (int i = 0; i < 2000; ++i) {
    std::string path = dir + "/chgextract-dump.XXXXXX";
    condition cond = c_perm;
    bool left = false;
    const int fd = open_named_scratch(path, cond, left);
    if (fd >= 0) {
      close(fd);
      ++made_count;
    }
  }
  timer_delete(timer);
  sigaction(SIGHUP, &was, nullptr);
  watched_fd = -1;
  rmdir(dir.c_str());
  EXPECT_EQ(made_count, 2000);
  EXPECT_GT(stops_taken, 100) << "too few stops came to show anything";
  EXPECT_EQ(names_seen, 0) << "a stop came while a temporary file had its name";
}
#endif

#ifdef __linux__
// A name that cannot be removed (here a folder that only takes new files: append-only, which
// root may set on ext4) is refused: the file closed, left empty under the name given, so that
// the diagnostic can name it, and open failure.
TEST(Scratch, NameThatStaysIsRefused) {
  const std::string dir = test::temp_dir() + "/keeps";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  file d(open(dir.c_str(), O_RDONLY | O_DIRECTORY));
  int flags = 0;
  if (!d.is_open() || ioctl(d.get(), FS_IOC_GETFLAGS, &flags) != 0) {
    GTEST_SKIP() << "the folder's flags cannot be read here";
  }
  const int was = flags;
  flags |= FS_APPEND_FL;
  if (ioctl(d.get(), FS_IOC_SETFLAGS, &flags) != 0) {
    GTEST_SKIP() << "needs a folder that takes no removal (append-only: root on ext4)";
  }
  std::string path = dir + "/chgextract-dump.XXXXXX";
  condition cond = c_perm;
  bool left = false;
  const int fd = open_named_scratch(path, cond, left);
  struct stat st = {};
  const bool there = stat(path.c_str(), &st) == 0;
  ioctl(d.get(), FS_IOC_SETFLAGS, &was);
  if (fd >= 0) close(fd);
  unlink(path.c_str());
  EXPECT_EQ(fd, -1);
  EXPECT_TRUE(left);
  EXPECT_EQ(cond, c_open);
  EXPECT_TRUE(there) << path;
  EXPECT_EQ(st.st_size, 0);
}
#endif

// The temporary file's folder: TMPDIR, unless it is empty or unset.
TEST(TempFolder, TmpdirUnlessEmptyOrUnset) {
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
