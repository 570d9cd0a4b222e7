// Where the module's dump comes from: a file or FIFO named by its path, read as the program
// reads dump.txt, or the read end of a pipe that a dump command writes, read as a stream as the
// program reads a FIFO. The only place the module opens a dump.
#pragma once

#include <atomic>
#include <string>

#include "text/cursor.hpp"

namespace chg::python {

struct dump_input {
  std::string path;  // a file or FIFO; unused when fd is set
  int fd = -1;       // a pipe's read end, owned by the caller, which closes it after the read
  std::string name;  // the pipe's name in diagnostics (the dump command)
  // Set by the caller to end a pipe's read: the next wait for bytes then raises `stopped`.
  const std::atomic<bool>* stop = nullptr;
};

// What a pipe's read raises once it is told to stop.
struct stopped {};

// The cursor over the input. A file or FIFO opens as the program opens dump.txt, with its
// fatal errors; a pipe is read in a wait of at most 50 ms at a time, between which `stop` is
// looked at. A pipe's failing read is an error during read.
dump_cursor open_input(const dump_input& in);

}  // namespace chg::python
