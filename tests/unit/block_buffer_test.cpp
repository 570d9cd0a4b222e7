#include "text/block_buffer.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "test_util.hpp"

namespace chg {
namespace {

// The text a row reads: `size` letters, a to z over and over, so that any byte out of place
// shows.
std::string letters(std::size_t size) {
  std::string s(size, ' ');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

// One call on the buffer and what must hold after it. `more` is read_more(keep); otherwise
// bytes_from(at, keep), which must give the text from `at` to the held end. Then the held
// bytes end at `end`, the source has brought `bytes` in all, and the bytes from `kept` to the
// held end are held: bytes_from there reads nothing and gives the text.
struct step {
  bool more;
  std::int64_t at;  // bytes_from's offset
  std::int64_t keep;
  bool got;  // what read_more returns, or whether bytes_from gives any bytes
  std::int64_t end;
  std::int64_t bytes;
  std::int64_t kept;
};

step more(std::int64_t keep, bool got, std::int64_t end, std::int64_t bytes, std::int64_t kept) {
  return {true, 0, keep, got, end, bytes, kept};
}

step from(std::int64_t at, std::int64_t keep, std::int64_t end, std::int64_t bytes,
          std::int64_t kept) {
  return {false, at, keep, at < end, end, bytes, kept};
}

struct buffer_case {
  const char* name;
  std::size_t size;  // of the text
  std::size_t block;
  std::vector<step> steps;
};

const buffer_case buffer_cases[] = {
    {"a block at a time, keeping all",
     20,
     4,
     {more(0, true, 4, 4, 0), more(0, true, 8, 8, 0), more(0, true, 12, 12, 0)}},
    {"the bytes from keep on stay",
     20,
     4,
     {more(0, true, 4, 4, 0), more(2, true, 8, 8, 2), more(7, true, 12, 12, 7),
      more(12, true, 16, 16, 12)}},
    {"a keep past the held bytes keeps nothing, and reads on after them",
     20,
     4,
     {more(0, true, 4, 4, 0), more(100, true, 8, 8, 4)}},
    {"a keep before the held bytes keeps them all",
     20,
     4,
     {more(0, true, 4, 4, 0), more(3, true, 8, 8, 3), more(0, true, 12, 12, 3)}},
    {"the end of the text: the last block short, then nothing read",
     20,
     8,
     {more(0, true, 8, 8, 0), more(0, true, 16, 16, 0), more(0, true, 20, 20, 0),
      more(0, false, 20, 20, 0), more(19, false, 20, 20, 0)}},
    {"a held offset reads nothing",
     20,
     4,
     {from(0, 0, 4, 4, 0), from(2, 0, 4, 4, 0), from(3, 3, 4, 4, 0)}},
    {"just past the held bytes: reads on, keeping from keep",
     20,
     4,
     {from(0, 0, 4, 4, 0), from(4, 2, 8, 8, 2), from(9, 9, 13, 12, 9)}},
    {"a line that runs over blocks stays whole from its start",
     30,
     4,
     {from(5, 5, 9, 4, 5), from(9, 5, 13, 8, 5), from(13, 5, 17, 12, 5), from(17, 5, 21, 16, 5)}},
    {"behind the held bytes: read again from keep",
     20,
     4,
     {from(0, 0, 4, 4, 0), more(4, true, 8, 8, 4), from(1, 1, 5, 12, 1), from(0, 0, 4, 16, 0)}},
    {"far past the held bytes: the gap is not read",
     20,
     4,
     {from(0, 0, 4, 4, 0), from(15, 14, 18, 8, 14), from(19, 18, 20, 10, 18)}},
    {"at the end of the text: no bytes",
     20,
     8,
     {from(20, 20, 20, 0, 20), from(25, 20, 20, 0, 20), from(19, 16, 20, 4, 16),
      from(20, 16, 20, 4, 16)}},
    {"a block of one byte",
     5,
     1,
     {from(0, 0, 1, 1, 0), more(0, true, 2, 2, 0), from(2, 1, 3, 3, 1), from(3, 1, 4, 4, 1),
      from(4, 1, 5, 5, 1), from(5, 1, 5, 5, 1)}},
    {"past the held bytes with a keep within them: read again from keep",
     5,
     1,
     {more(0, true, 1, 1, 0), more(0, true, 2, 2, 0), from(4, 1, 5, 6, 1)}},
    {"a block of none reads a byte at a time", 3, 0, {from(0, 0, 1, 1, 0), from(1, 0, 2, 2, 0)}},
    // The room beside a block holds 4,096 bytes kept: more than that grows the buffer, and
    // what is kept moves with it.
    {"more kept than the room beside a block",
     20000,
     1000,
     {more(0, true, 1000, 1000, 0), more(0, true, 2000, 2000, 0), more(0, true, 3000, 3000, 0),
      more(0, true, 4000, 4000, 0), more(0, true, 5000, 5000, 0), more(0, true, 6000, 6000, 0),
      more(0, true, 7000, 7000, 0), more(0, true, 8000, 8000, 0), more(0, true, 9000, 9000, 0),
      more(0, true, 10000, 10000, 0), more(0, true, 11000, 11000, 0),
      more(100, true, 12000, 12000, 100), more(11500, true, 13000, 13000, 11500)}},
    {"a large block, read whole", 5000, dump_block, {from(4999, 0, 5000, 5000, 0)}},
};

// What differs after a step, or "".
std::string check(block_buffer& b, const test::source_counts& n, const std::string& text,
                  const step& s) {
  // The text from `at` to `to`, or as much of it as there is.
  auto view = [&](std::int64_t at, std::int64_t to) {
    const auto size = static_cast<std::int64_t>(text.size());
    at = std::clamp<std::int64_t>(at, 0, size);
    return std::string_view(text).substr(
        static_cast<std::size_t>(at), static_cast<std::size_t>(std::max(to - at, std::int64_t{0})));
  };
  std::string said;
  auto differs = [&](const char* what, auto got, auto want) {
    if (got != want && said.empty()) {
      said = std::string(what) + " " + std::to_string(got) + ", want " + std::to_string(want);
    }
  };
  if (s.more) {
    differs("read_more gave", b.read_more(s.keep), s.got);
  } else {
    const std::string_view got = b.bytes_from(s.at, s.keep);
    if (got != view(std::min(s.at, b.held_end()), b.held_end()) && said.empty()) {
      said = "bytes_from gave [" + std::string(got.substr(0, 40)) + "] of " +
             std::to_string(got.size()) + " bytes";
    }
    differs("bytes_from gave bytes:", !got.empty(), s.got);
  }
  differs("held_end", b.held_end(), s.end);
  differs("bytes brought", n.bytes, s.bytes);
  if (!said.empty() || s.kept >= b.held_end()) return said;
  const std::int64_t before = n.bytes;
  const std::string_view held = b.bytes_from(s.kept, s.kept);
  if (n.bytes != before) return "offset " + std::to_string(s.kept) + " not held: read again";
  if (held != view(s.kept, b.held_end()))
    return "the bytes from " + std::to_string(s.kept) + " moved";
  return "";
}

std::string step_name(const step& s) {
  return s.more ? "read_more(" + std::to_string(s.keep) + ")"
                : "bytes_from(" + std::to_string(s.at) + ", " + std::to_string(s.keep) + ")";
}

TEST(BlockBuffer, KeepOffsetAndBlockAgainstTheBytesHeld) {
  test::run_log log;
  for (const buffer_case& bc : buffer_cases) {
    const std::string text = letters(bc.size);
    test::source_counts n;
    block_buffer b(text_source(twin::counted_bytes(text, n), "mem"), bc.block);
    n.reads = n.bytes = 0;  // the look for a byte-order mark
    n.largest = 0;
    std::string diff;
    std::size_t k = 0;
    for (; k < bc.steps.size() && diff.empty(); ++k) diff = check(b, n, text, bc.steps[k]);
    if (diff.empty() && n.largest > std::max<std::size_t>(bc.block, 1)) {
      diff = "a read brought " + std::to_string(n.largest) + " bytes";
    }
    const std::string where = diff.empty() ? std::string(bc.name)
                                           : std::string(bc.name) + ", step " + std::to_string(k) +
                                                 " " + step_name(bc.steps[k - 1]);
    log.add(where, diff);
  }
}

// A closed buffer holds and reads nothing more, and still names its dump.
TEST(BlockBuffer, ClosedHoldsNothing) {
  const std::string text = letters(100);
  test::source_counts n;
  block_buffer b(text_source(twin::counted_bytes(text, n), "/w/dump.txt"), 8);
  EXPECT_EQ(b.bytes_from(0, 0), "abcdefgh");
  b.close();
  EXPECT_EQ(b.path(), "/w/dump.txt");
  EXPECT_FALSE(b.read_more(0));
  EXPECT_EQ(b.bytes_from(0, 0), "");
  EXPECT_EQ(n.bytes, 2 + 8);  // the look for a byte-order mark, and one block
}

}  // namespace
}  // namespace chg
