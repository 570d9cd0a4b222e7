// The fast run: the program's own stages and writer, with the console kept in memory and the
// table written to a temporary file; and the comparison of the two runs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "common/fatal.hpp"
#include "counted_source.hpp"
#include "output/charge_writer.hpp"
#include "piece_stream.hpp"
#include "runs.hpp"
#include "stages/dump_reader.hpp"
#include "text/fifo_source.hpp"
#include "text_diff.hpp"

namespace chg::twin {

namespace {

std::string scratch(const char* what) {
  return (std::filesystem::temp_directory_path() /
          ("chgtwin-" + std::to_string(getpid()) + "-" + what))
      .string();
}

std::string slurp(const std::string& path) {
  std::string s;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char b[65536];
    std::size_t n;
    while ((n = std::fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
    std::fclose(f);
  }
  return s;
}

// What was written to f, read back from its start.
std::string read_back(std::FILE* f) {
  std::fflush(f);
  std::string s(static_cast<std::size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  s.resize(std::fread(s.data(), 1, s.size(), f));
  return s;
}

// Set once a run from memory has read past its budget: a run from a file reads through the
// same buffer, with no budget to stop it, and would hang the test or the fuzzer.
bool endless = false;

// Where two texts part: the first line that differs, as the plain run and the fast run have it.
std::string parting(const char* what, const std::string& fast, const std::string& plain) {
  return std::string(what) + ", " + line_difference(plain, fast, "plain", "fast");
}

}  // namespace

// The dump as a file, opened and then removed at once: the cursor holds it open until it
// closes, and its diagnostics name it as the plain run does.
dump_cursor file_cursor(const setup& s) {
  const std::string path = scratch("dump.txt");
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(s.dump.data(), 1, s.dump.size(), f);
    std::fclose(f);
  }
  struct removed {
    const std::string& path;
    ~removed() { std::remove(path.c_str()); }
  } gone{path};
  return open_dump(path.c_str(), s.block, "/w/dump.txt");
}

// The dump as a stream, handed in as a pipe's descriptor: the pieces it gives run through
// uneven sizes, as a FIFO's reads bring what the writer has written so far.
dump_cursor stream_cursor(const setup& s, piece_stream& pieces) {
  return dump_cursor(
      text_source(fifo_source::from_open(pieces.reading_end(), "/w/dump.txt", s.kept_in_memory),
                  "/w/dump.txt"),
      s.block);
}

// The writer of a real FIFO: a thread that writes the dump in pieces of uneven sizes once the
// run has opened it, and stops where the run closes it (a broken pipe, its signal ignored for
// the while). It is done when it goes out of scope.
class fifo_feed {
 public:
  explicit fifo_feed(std::string_view bytes) : path_(scratch("fifo.txt")) {
    if (mkfifo(path_.c_str(), 0600) != 0) std::abort();
    was_ = std::signal(SIGPIPE, SIG_IGN);
    writer_ = std::thread([this, bytes] { feed(bytes); });
  }
  fifo_feed(const fifo_feed&) = delete;
  fifo_feed& operator=(const fifo_feed&) = delete;
  ~fifo_feed() {
    writer_.join();
    std::remove(path_.c_str());
    std::signal(SIGPIPE, was_);
  }
  const std::string& path() const { return path_; }

 private:
  void feed(std::string_view bytes) {
    int fd = -1;
    // A FIFO opens for writing without waiting only once it has a reader.
    for (int i = 0; i < 10000 && fd < 0; ++i) {
      fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (fd < 0) return;
    fcntl(fd, F_SETFL, 0);
    for (std::size_t at = 0, turn = 0; at < bytes.size();) {
      const std::size_t k =
          std::min(uneven_pieces[turn++ % uneven_pieces.size()], bytes.size() - at);
      const auto w = write(fd, bytes.data() + at, k);
      if (w <= 0) break;
      at += static_cast<std::size_t>(w);
    }
    close(fd);
  }

  std::string path_;
  void (*was_)(int) = SIG_DFL;
  std::thread writer_;
};

using file_ptr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

result fast_run(const setup& s) {
  result out;
  file_ptr in(std::tmpfile(), std::fclose);
  file_ptr said(std::tmpfile(), std::fclose);
  if (!in || !said) std::abort();
  std::fwrite(s.input.data(), 1, s.input.size(), in.get());
  std::rewind(in.get());
  console con{in.get(), said.get()};
  const std::string table = scratch("charge.txt");
  if (s.from_file && endless) {
    out.overrun = "not run from a file: a run from memory read past its budget before";
    return out;
  }
  source_counts counts;
  std::optional<fifo_feed> fifo;
  if (s.from_fifo) fifo.emplace(s.dump);
  std::optional<piece_stream> pieces;
  if (s.streamed && !fifo) pieces.emplace(std::string(s.dump));
  try {
    dump_cursor c =
        fifo          ? open_dump(fifo->path().c_str(), s.block, "/w/dump.txt")
        : s.from_file ? file_cursor(s)
        : pieces
            ? stream_cursor(s, *pieces)
            : dump_cursor(text_source(counted_bytes(std::string(s.dump), counts), "/w/dump.txt"),
                          s.block);
    molecule_list ml = read_molecule_list(c, con);
    type_table tt = read_type_charges(c, con, ml);
    c.close();
    if (atom_total(ml, tt) <= s.max_rows && ml.total <= s.max_rows) {
      write_charge_table(con, ml, tt, table.c_str());
      out.table = slurp(table);
      out.written = true;
      std::remove(table.c_str());
    }
  } catch (const fatal_error& e) {
    out.cond = e.cond;
    out.text = e.text;
  }
  flush_after_error(con);  // what the run said after its last pause, as main hands it on
  out.console = read_back(said.get());
  out.overrun = counts.overrun;
  endless = endless || !counts.overrun.empty();
  return out;
}

std::string difference(const result& fast, const result& plain) {
  if (!fast.overrun.empty()) return "fast run: " + fast.overrun;
  if (fast.cond != plain.cond) {
    return "condition: fast " + std::to_string(fast.cond) + " (" + fast.text + "), plain " +
           std::to_string(plain.cond) + " (" + plain.text + ")";
  }
  if (fast.text != plain.text) return parting("diagnostic", fast.text, plain.text);
  if (fast.console != plain.console) return parting("console", fast.console, plain.console);
  if (fast.written != plain.written) return "only one run wrote the table";
  if (fast.table != plain.table) return parting("charge.txt", fast.table, plain.table);
  return "";
}

std::string compare_runs(const setup& s) {
  return difference(fast_run(s), plain_run(s));
}

}  // namespace chg::twin
