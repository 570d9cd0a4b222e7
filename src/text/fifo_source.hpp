// A stream's bytes, as a FIFO or a pipe gives them: each byte once, front to back, while the
// run reads the dump in several passes, each from its start. What the stream gave is kept
// (spill_store), in memory up to a bound and beyond it in a temporary file, and read again at
// its offsets; a read past it asks the stream for more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "os/file.hpp"
#include "text/byte_source.hpp"
#include "text/spill_store.hpp"

namespace chg {

// The bytes of a stream kept in memory; the rest of what it gave goes to a temporary file.
constexpr std::size_t stream_memory_bytes = std::size_t{48} << 20;

// How long a FIFO that no process holds open for writing is waited for: the dump command
// started in the background just before the run may not have opened it yet.
constexpr int fifo_grace_ms = 1500;

class fifo_source final : public byte_source {
 public:
  // The FIFO open for reading as `f` (opened without waiting, as open_read opens one), once a
  // process holds it open for writing: waits up to fifo_grace_ms for one, keeping what it writes
  // meanwhile. None within the grace is an open failure on the dump's unit, named by `path`, as
  // a FIFO without a writer was refused before FIFOs were read; a writer that came and went
  // leaves an empty stream.
  static std::unique_ptr<fifo_source> after_writer(file f, std::string path);

  // The stream read from `f`, a blocking descriptor whose writer is there already or has gone,
  // such as a pipe from the dump command's standard output handed in: no grace wait. Up to
  // `in_memory` of its bytes are kept in memory.
  static std::unique_ptr<fifo_source> from_open(file f, std::string path,
                                                std::size_t in_memory = stream_memory_bytes);

  // The bytes at `at` come from what the stream gave, or are asked of it: those up to `at` kept
  // on the way, those from `at` on read straight into `out` and kept from there. A stream at
  // its end gives no more, as a file cut there. A failing read of the stream is an error during
  // read on the dump's unit; of the temporary file, spill_store's.
  std::size_t read_at(std::int64_t at, char* out, std::size_t n) override;

 private:
  fifo_source(file f, std::string path, std::size_t in_memory);
  bool await_writer();

  // The FIFO or pipe. A writer still there meets the closed end at its next write (a broken
  // pipe) once the source is gone.
  file fifo_;
  std::string path_;  // for diagnostics
  spill_store kept_;  // the bytes the stream gave so far
  bool ended_ = false;
};

}  // namespace chg
