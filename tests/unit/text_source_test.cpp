// The text source: the same text from each kind of source (a file, a stream in odd pieces, a
// dump held in memory) in each form (bytes, UTF-16 little- and big-endian), read back at
// several block sizes and at offsets in any order; nothing once closed; and a stream's bytes
// kept in memory up to the bound exactly.
#include "text/text_source.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../plain/counted_source.hpp"
#include "../plain/piece_stream.hpp"
#include "common/fatal.hpp"
#include "test_util.hpp"
#include "text/fifo_source.hpp"

namespace chg {
namespace {

enum class kind { file, stream, memory };
enum class form { bytes, utf16le, utf16be };

const char* name_of(kind k) {
  return k == kind::file ? "file" : k == kind::stream ? "stream" : "memory";
}
const char* name_of(form f) {
  return f == form::bytes ? "bytes" : f == form::utf16le ? "UTF-16 LE" : "UTF-16 BE";
}

// Printable bytes that differ from their neighbours and from those a piece's length away.
std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(' ' + (i * 7 + i / 251) % 95);
  return s;
}

// A source of each kind, and what a stream needs for as long as it is read; from memory, the
// counting source, whose budget stops a reading that would not end.
struct made {
  twin::source_counts counts;
  std::optional<twin::piece_stream> pieces;
  std::optional<text_source> src;
};

void make(made& m, kind k, const std::string& bytes) {
  if (k == kind::file) {
    m.src.emplace(text_source::open(test::temp_file(bytes).c_str(), "/w/dump.txt"));
  } else if (k == kind::stream) {
    m.pieces.emplace(bytes);
    m.src.emplace(fifo_source::from_open(m.pieces->reading_end(), "/w/dump.txt"), "/w/dump.txt");
  } else {
    m.src.emplace(twin::counted_bytes(bytes, m.counts), "/w/dump.txt");
  }
}

// `text` in the form, and the text read back from it: UTF-16 gives each unit from 128 on as
// '?', and drops a lone last byte (`odd`).
std::string encoded(const std::string& text, form f, bool odd) {
  if (f == form::bytes) return text;
  return test::utf16(text, f == form::utf16le) + (odd ? "\x01" : "");
}
std::string decoded(std::string text, form f) {
  if (f == form::bytes) return text;
  for (char& ch : text) ch = static_cast<unsigned char>(ch) < 128 ? ch : '?';
  return text;
}

// The text, front to back, `block` bytes asked at a time, as the block buffer asks, up to its
// end or `most` bytes: a source that would give more than its text stops there.
std::string read_through(text_source& src, std::size_t block, std::size_t most = SIZE_MAX) {
  std::string got, b(block, '#');
  while (got.size() < most) {
    const auto at = static_cast<std::int64_t>(got.size());
    const std::size_t k = src.read_at(at, b.data(), std::min(block, most - got.size()));
    if (k == 0) break;
    got.append(b, 0, k);
  }
  return got;
}

std::string mismatch(const std::string& got, const std::string& want) {
  return got == want ? "" : "got " + test::shown(got) + ", want " + test::shown(want);
}

// The texts: none, one byte, every byte value (a NUL, those from 128 on), line ends of both
// kinds, and one long enough for the stream's pieces to end on every kind of byte.
std::vector<std::pair<const char*, std::string>> texts() {
  std::string high;
  for (int b = 0; b < 256; ++b) high += static_cast<char>(b);
  return {{"empty", ""},
          {"one byte", "x"},
          {"every byte value", "a" + high},
          {"line ends", "ab\r\ncd\n\r\n"},
          {"70000 bytes", pattern(70000)}};
}

constexpr kind kinds[] = {kind::file, kind::stream, kind::memory};
constexpr form forms[] = {form::bytes, form::utf16le, form::utf16be};

TEST(TextSource, EachKindAndFormAtEachBlock) {
  test::run_log log;
  for (const auto& [name, text] : texts()) {
    for (kind k : kinds) {
      for (form f : forms) {
        for (bool odd : {false, true}) {
          if (odd && f == form::bytes) continue;
          const std::string where = std::string(name) + ", " + name_of(k) + ", " + name_of(f) +
                                    (odd ? " with a lone last byte" : "");
          for (std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                                    std::size_t{4097}, std::size_t{1} << 18}) {
            made m;
            make(m, k, encoded(text, f, odd));
            const std::string want = decoded(text, f);
            log.add(where + ", block " + std::to_string(block),
                    mismatch(read_through(*m.src, block, want.size() + 1), want));
          }
        }
      }
    }
  }
}

// Reads at offsets in any order give the text there: ahead of what a stream has given, back
// to the start, across the end, past it. A read may bring fewer bytes than asked, never others.
TEST(TextSource, ReadsAtAnyOffset) {
  const std::string text = pattern(10000);
  const struct {
    std::int64_t at;
    std::size_t n;
  } reads[] = {{5000, 100}, {0, 10}, {2990, 20}, {4000, 3000}, {9990, 50}, {10000, 5}, {12000, 5}};
  test::run_log log;
  for (kind k : kinds) {
    for (form f : forms) {
      made m;
      make(m, k, encoded(text, f, false));
      const std::string want_all = decoded(text, f);
      for (const auto& r : reads) {
        std::string got(r.n, '#');
        got.resize(m.src->read_at(r.at, got.data(), r.n));
        const auto a = static_cast<std::size_t>(r.at);
        const std::string want = a < want_all.size() ? want_all.substr(a, r.n) : "";
        const bool ok = !got.empty() ? want.substr(0, got.size()) == got : want.empty();
        log.add(std::string(name_of(k)) + ", " + name_of(f) + ", " + std::to_string(r.n) +
                    " bytes at " + std::to_string(r.at),
                ok ? "" : mismatch(got, want));
      }
    }
  }
}

// The next descriptor a file opened now gets: the lowest one free.
int next_descriptor() {
  const int fd = dup(0);
  close(fd);
  return fd;
}

// Once closed, a source gives nothing, from wherever it is asked, and its file or stream is
// closed; it still names its dump.
TEST(TextSource, ClosedGivesNothing) {
  test::run_log log;
  for (kind k : kinds) {
    for (form f : forms) {
      made m;
      const int fd = next_descriptor();
      make(m, k, encoded("abcdef", f, false));
      const std::string where = std::string(name_of(k)) + ", " + name_of(f);
      log.add(where + ", before", mismatch(read_through(*m.src, 2, 3), "abc"));
      m.src->close();
      char b[8];
      std::string after;
      for (std::int64_t at : {0, 3, 6}) after += std::string(b, m.src->read_at(at, b, 3));
      log.add(where + ", read after close", mismatch(after, ""));
      if (k != kind::memory) {
        log.add(where + ", descriptor", fcntl(fd, F_GETFD) == -1 ? "" : "still open");
      }
      log.add(where + ", path", mismatch(m.src->path(), "/w/dump.txt"));
    }
  }
}

// A stream keeps exactly `in_memory` of its bytes in memory, not one more: with TMPDIR a
// folder that is not there, a stream of the bound is read whole twice, as the run's passes read
// it, and one byte more needs the temporary file for the second pass, which cannot be made (open
// failure on unit 12).
TEST(TextSource, StreamKeptInMemoryUpToTheBoundExactly) {
  const char* was = std::getenv("TMPDIR");
  const std::string saved = was != nullptr ? was : "";
  const std::string missing = test::temp_dir() + "/missing";
  setenv("TMPDIR", missing.c_str(), 1);
  test::run_log log;
  for (std::size_t bound : {std::size_t{1}, std::size_t{4097}, stream_memory_bytes}) {
    for (std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
      const std::string bytes = pattern(bound + extra);
      twin::piece_stream pieces(bytes, {65536, 4093, 1});
      auto e = test::fatal_of([&] {
        text_source src(fifo_source::from_open(pieces.reading_end(), "/w/dump.txt", bound),
                        "/w/dump.txt");
        for (int pass = 0; pass < 2; ++pass) {
          const std::size_t got = read_through(src, std::size_t{1} << 18, bytes.size() + 1).size();
          if (got != bytes.size()) ADD_FAILURE() << "read " << got << " of " << bytes.size();
        }
      });
      const std::string where =
          std::to_string(bound + extra) + " bytes, " + std::to_string(bound) + " kept in memory";
      const std::string spilled =
          "open failure, unit 12, file " + missing + "/chgextract-dump.XXXXXX";
      log.add(where, extra == 0      ? (e ? "failed: " + e->text : "")
                     : e.has_value() ? mismatch(e->text, spilled)
                                     : "read whole, without the temporary file");
    }
  }
  if (was != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

}  // namespace
}  // namespace chg
