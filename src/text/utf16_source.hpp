// The text of a UTF-16 dump (as Windows PowerShell 5.1 writes `>` redirections), decoded from
// the bytes of any source: each code unit below 128 is that byte, any other one byte '?', and
// a lone last byte is dropped. Text offset p is the code unit after the byte-order mark and p
// units.
#pragma once

#include <memory>

#include "text/byte_source.hpp"

namespace chg {

// The text that `units` hold after their byte-order mark, little-endian (FF FE) or big-endian
// (FE FF) code units.
std::unique_ptr<byte_source> utf16_text(std::unique_ptr<byte_source> units, bool little_endian);

}  // namespace chg
