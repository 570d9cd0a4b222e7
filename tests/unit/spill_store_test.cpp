// The spill store: a stream's bytes kept in memory up to a bound and beyond it in a temporary
// file, read back at their offsets; the fatal errors of a temporary file that cannot be made or
// written.
#include "text/spill_store.hpp"

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "common/fatal.hpp"
#include "test_util.hpp"

namespace chg {
namespace {

// Bytes that differ from their neighbours and from those a piece's length away.
std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
  return s;
}

// Every read back gives the bytes appended at its offset, across the memory's pieces, into the
// file and across the two, whatever the sizes of the appends.
TEST(SpillStore, ReadsBackWhatWasAppended) {
  const std::size_t mib = std::size_t{1} << 20;
  const struct {
    std::size_t in_memory;
    std::size_t size;
  } cases[] = {{0, 5000}, {1, 5000}, {4097, 20000}, {20000, 20000}, {2 * mib + 5, 3 * mib}};
  const std::size_t appends[] = {1, 4095, 3, 65536, 2, 700};
  test::run_log log;
  for (const auto& sc : cases) {
    const std::string bytes = pattern(sc.size);
    spill_store st(sc.in_memory, test::temp_dir());
    for (std::size_t at = 0, i = 0; at < bytes.size(); ++i) {
      const std::size_t k = std::min(appends[i % std::size(appends)], bytes.size() - at);
      st.append(bytes.data() + at, k);
      at += k;
    }
    const std::string where = std::to_string(sc.in_memory) + " bytes in memory";
    log.add(where + ", size", st.size() == static_cast<std::int64_t>(sc.size) ? "" : "wrong");
    // Around each place a piece or the memory ends, and reads that run past the end.
    std::vector<std::size_t> at = {0, 1, sc.in_memory, sc.size - 1, sc.size};
    for (std::size_t edge = mib; edge < sc.size; edge += mib) at.push_back(edge);
    for (std::size_t a0 : std::vector<std::size_t>(at)) {
      for (std::size_t d : {1u, 2u, 4097u}) at.push_back(a0 >= d ? a0 - d : 0);
    }
    for (std::size_t a : at) {
      for (std::size_t n : {std::size_t{1}, std::size_t{3}, std::size_t{8192}, 2 * mib}) {
        std::string got(n, '#');
        got.resize(st.read_at(static_cast<std::int64_t>(a), got.data(), n));
        const std::string want = a < sc.size ? bytes.substr(a, n) : "";
        log.add(
            where + ", " + std::to_string(n) + " bytes at " + std::to_string(a),
            got == want ? "" : "got " + test::shown(got) + ", not the kept " + test::shown(want));
      }
    }
  }
}

// The temporary file has no name: nothing of it is left in its folder, even while it is used.
TEST(SpillStore, TemporaryFileHasNoName) {
  const std::string dir = test::temp_dir();
  spill_store st(0, dir);
  st.append("abc", 3);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  char b[3];
  EXPECT_EQ(st.read_at(0, b, 3), 3u);
  EXPECT_EQ(std::string(b, 3), "abc");
}

// A temporary file that cannot be made (a folder that does not exist) or written (a full disk;
// here a file-size limit, with its signal ignored as a full disk sends none) loses the bytes
// from the failed append on, and that is fatal only for a read that asks for one of them: open
// failure, or error during write, on unit 12, naming the file. The bytes before are read back
// as they were kept (in memory, or in the file before the write that failed), also by a read
// that runs on into the lost ones.
TEST(SpillStore, LostBytesFailOnlyWhereTheyAreRead) {
  const std::string dir = test::temp_dir();
  struct rlimit was;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &old), 0);
  const std::string bytes = pattern(100000);
  const struct {
    const char* what;
    std::string folder;
    std::size_t in_memory;
    rlim_t file_size;
    std::size_t lost;  // the first byte lost
    condition cond;
    std::string named;  // the diagnostic, up to the file name's last six characters
  } cases[] = {
      {"a missing folder", dir + "/missing", 4, was.rlim_cur, 4, c_open,
       "open failure, unit 12, file " + dir + "/missing/chgextract-dump."},
      {"a file-size limit", dir, 1000, 65536, 6000, c_write,
       "error during write, unit 12, file " + dir + "/chgextract-dump."},
  };
  test::run_log log;
  for (const auto& sc : cases) {
    spill_store st(sc.in_memory, sc.folder);
    struct rlimit small = was;
    small.rlim_cur = sc.file_size;
    setrlimit(RLIMIT_FSIZE, &small);
    auto e = test::fatal_of([&] {
      st.append(bytes.data(), sc.lost);
      st.append(bytes.data() + sc.lost, bytes.size() - sc.lost);
    });
    setrlimit(RLIMIT_FSIZE, &was);
    const std::string where = sc.what;
    log.add(where + ", append", e ? "raised " + e->text : "");
    log.add(where + ", size", st.size() == 100000 ? "" : std::to_string(st.size()));
    std::string got(10, '#');
    const std::int64_t from = static_cast<std::int64_t>(sc.lost) - 3;
    got.resize(st.read_at(from, got.data(), got.size()));
    log.add(where + ", the kept bytes before",
            got == bytes.substr(sc.lost - 3, 3) ? "" : std::to_string(got.size()) + " bytes");
    for (std::int64_t at : {std::int64_t(sc.lost), std::int64_t{99999}}) {
      e = test::fatal_of([&] { st.read_at(at, got.data(), 1); });
      const bool named = e && e->cond == sc.cond &&
                         e->text.substr(0, sc.named.size()) == sc.named &&
                         e->text.size() == sc.named.size() + 6;
      log.add(where + ", a read at " + std::to_string(at), named ? ""
                                                           : e   ? "raised " + e->text
                                                                 : "raised nothing");
    }
  }
  sigaction(SIGXFSZ, &old, nullptr);
}

}  // namespace
}  // namespace chg
