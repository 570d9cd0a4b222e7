// The few operating-system calls the utility makes, behind one small interface so that the
// rest of the code is the same on Linux and Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/fatal.hpp"

namespace chg {

// True when `name` exists and is not a directory (its status only; permissions do not matter).
bool file_present(const char* name);

// The working directory, the platform's separator and `name`: the form diagnostics use.
std::string full_path(std::string_view name);

// The name of standard input in diagnostics: the terminal's name, or the path of the
// process's descriptor 0 when input is not a terminal.
std::string stdin_name();

// The name of standard output in diagnostics, in the same way.
std::string stdout_name();

// Whether a fatal error waits before the program ends: when the console was opened for this
// process alone (a double-clicked program's window, which closes with it) and standard input is
// that console. `processes` is the count of processes attached to the console.
bool window_closes_at_exit(unsigned long processes, bool input_is_console);

// The same, asked of the system: on Windows, GetConsoleProcessList and standard input's
// console mode; elsewhere there is no such window, and it is false.
bool window_closes_at_exit();

// Makes sure descriptors 0, 1 and 2 are open, so that no file the run opens can take the place
// of a closed standard stream.
void guard_std_streams();

// Opens `name` for reading only; returns the descriptor, or -1 with the condition number of the
// failure in `cond` (file not found, permission denied, open failure). A file that cannot be
// read again from its start (a pipe, a terminal) is an open failure.
int open_read(const char* name, condition& cond);

// Creates `name` or empties it, for writing; new files get read and write permission for
// everyone as far as the file-creation mask allows. Returns -1 with the condition on failure
// (permission denied or open failure; a FIFO without a reader is an open failure).
int open_write(const char* name, condition& cond);

// Reads up to n bytes from byte `off` of the file, whatever the descriptor's own offset (which
// is not kept: Windows moves it); returns the count, 0 at the end, -1 on an error.
std::int64_t read_some_at(int fd, std::int64_t off, char* p, std::size_t n);

// Writes all n bytes; false on an error.
bool write_all(int fd, const char* p, std::size_t n);

bool close_file(int fd);

// Whether reserving the room of the file open for writing as `fd` before it is written makes
// writing it faster: a regular file on ext4 (not on tmpfs, where it is slower, nor on file
// systems not measured yet; CONTRIBUTING.md's Speed section).
bool room_pays(int fd);

// Reserves bytes `from` to `from + bytes` of the file open for writing as `fd`, before they are
// written. The file's size still grows only with the writes, and a failure is ignored: a full
// disk is then reported by the write that meets it.
void reserve_room(int fd, std::int64_t from, std::int64_t bytes);

// Gives back what a reservation holds past the bytes written so far, so that a table cut short
// holds on disk no more than it holds.
void release_room(int fd);

// Widens the pipe open for writing as `fd` (a FIFO named as the table) to 1 MiB, or the most the
// system allows below that: a large table moves through a 1 MiB pipe buffer much faster than
// through the usual 64 KiB (CONTRIBUTING.md's Speed section). Anything else, or a system that
// allows no more, is left as it is.
void widen_pipe(int fd);

// The signals of a run, set once at its start. A write that fails ends the run as every failed
// write does, with the diagnostic, on POSIX systems too: a FIFO or pipe whose reader quit
// (SIGPIPE) and the file-size limit (SIGXFSZ) then fail the write instead of killing the
// process. A stop (SIGINT, SIGTERM, SIGHUP) still ends the run as it would have, after giving
// back the room reserved for the file guard_room names. A stop the run was started with ignored
// (nohup) stays ignored. On Windows a failed write fails as it is, and nothing is reserved.
void set_up_signals();

// The file whose reserved room a stop gives back before the run ends: `fd`, or none for -1.
void guard_room(int fd);

}  // namespace chg
