// Where the module's dump comes from: a file or FIFO named by its path, read as the program
// reads dump.txt, or the read end of a pipe that a dump command writes, read as a stream as the
// program reads a FIFO. The only place the module opens a dump.
#pragma once

#include <string>

#include "text/cursor.hpp"

namespace chg::python {

struct dump_input {
  std::string path;  // a file or FIFO; unused when fd is set
  int fd = -1;       // a pipe's read end, owned by the caller, which closes it after the read
  std::string name;  // the pipe's name in diagnostics (the dump command)
};

// The cursor over the input. A file or FIFO opens as the program opens dump.txt, with its
// fatal errors; a pipe is a stream whose writer is there already (fifo_source::from_open),
// read through a descriptor of its own, so that the caller's stays the caller's. A pipe that
// cannot be taken over, or whose read fails, is an open failure or an error during read.
dump_cursor open_input(const dump_input& in);

}  // namespace chg::python
