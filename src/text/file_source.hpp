// A file's bytes, read where they lie on each request (pread): nothing is held or kept.
#pragma once

#include <memory>
#include <string>

#include "os/file.hpp"
#include "text/byte_source.hpp"

namespace chg {

// The bytes of the file open for reading as `f`, which the source then owns; a failing read is
// an error during read on the dump's unit, named by `path`.
std::unique_ptr<byte_source> file_bytes(file f, std::string path);

}  // namespace chg
