/*
 * Turns a condition into an exception in steps: the short fail looks up a stock wording, the long
 * one appends unit and file and throws, and the fatal_error constructor adds the numbered prefix
 * for what().
 */
#include "common/fatal.hpp"

#include <utility>

namespace chg {

namespace {

// Conditions without a case, such as c_mismatch (72), get the default wording; their detail must
// come through the fail that takes a text.
std::string_view cond_text(condition cond) {
  switch (cond) {
    case c_perm:
      return "permission to access file denied";
    case c_eof:
      return "end-of-file during read";
    case c_not_found:
      return "file not found";
    case c_open:
      return "open failure";
    case c_write:
      return "error during write";
    case c_read:
      return "error during read";
    case c_memory:
      return "insufficient virtual memory";
    case c_syntax:
      return "list-directed I/O syntax error";
    case c_conv:
      return "input conversion error";
    default:
      return "unknown condition";
  }
}

}  // namespace

void fail(condition cond, int unit, std::string_view file) {
  fail(cond, cond_text(cond), unit, file);
}

void fail(condition cond, std::string_view text, int unit, std::string_view file) {
  // With c_eof's stock text, unit 10 and file "a": "end-of-file during read, unit 10, file a".
  std::string t(text);
  t += ", unit ";
  t += std::to_string(unit);
  t += ", file ";
  t += file;
  throw fatal_error{cond, std::move(t)};
}

std::string diagnostic(condition cond, std::string_view text) {
  return "chgio: severe (" + std::to_string(cond) + "): " + std::string(text);
}

// The base is initialized before the members, so diagnostic reads t before it is moved from.
fatal_error::fatal_error(condition c, std::string t)
    : std::runtime_error(diagnostic(c, t)), cond(c), text(std::move(t)) {}

}  // namespace chg
