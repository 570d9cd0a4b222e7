// The few operating-system calls the utility makes, behind one small interface so that the
// rest of the code is the same on Linux and Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/fatal.hpp"

namespace chg {

// True when `name` exists and is not a directory (its status only; permissions do not matter).
bool file_present(const char* name);

// The working directory, the platform's separator and `name`: the form diagnostics use; a
// name from the root (or a drive) as it is.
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

// True when the stream `f` is a terminal (a console window on Windows).
bool is_terminal(std::FILE* f);

// Makes sure descriptors 0, 1 and 2 are open, so that no file the run opens can take the place
// of a closed standard stream.
void guard_std_streams();

// Opens `name` for reading only; returns the descriptor, or -1 with the condition number of the
// failure in `cond` (file not found, permission denied, open failure). A file that cannot be
// read again from its start (a terminal) is an open failure, except a FIFO (below), and so is
// any other character device but the null device, which reads as an empty file (on POSIX
// systems; Windows opens devices as it does).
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
// writing it faster: a regular file on ext4 (not on xfs or btrfs, where it measured no faster,
// nor on tmpfs, where it is slower, nor on file systems not measured; CONTRIBUTING.md's Speed
// section).
bool room_pays(int fd);

// Reserves bytes `from` to `from + bytes` of the file open for writing as `fd`, before they are
// written. The file's size still grows only with the writes, and a failure is ignored: a full
// disk is then reported by the write that meets it.
void reserve_room(int fd, std::int64_t from, std::int64_t bytes);

// Cuts the file open for writing as `fd` at the last whole line of `line` bytes among the bytes
// written so far, so that a table cut short by a failed write ends with a whole line and holds
// on disk no more than that: what a reservation holds past it is given back too. Where nothing
// can be cut (a pipe, a device), nothing is.
void release_room(int fd, std::int64_t line);

// Opens again by `name`, for writing but without emptying it, the regular file that open_write
// has just emptied as `fd`: the descriptor to write it through, or -1 where that is not done
// (not a regular file, the name now leading to another file, any failure; every system but
// Linux). xfs, btrfs and ext4 mark a file that held data and is emptied to be written out at its
// next close, so that a crash cannot leave it empty; a big table written after that is then
// written out to the disk by the close, in the run's time, which writing a fresh file does not
// pay. Closing the descriptor that emptied it before anything is written clears that mark.
int reopen_emptied(const char* name, int fd);

// The most bytes one write hands whole or not at all to `fd`: PIPE_BUF for a pipe or FIFO,
// whose bytes, once written, no cut can take back; 0 for anything else.
std::size_t whole_write_max(int fd);

// Widens the pipe open for writing as `fd` (a FIFO named as the table) to 1 MiB, or the most the
// system allows below that: a large table moves through a 1 MiB pipe buffer much faster than
// through the usual 64 KiB (CONTRIBUTING.md's Speed section). Anything else, or a system that
// allows no more, is left as it is.
void widen_pipe(int fd);

// The signals of a run, set once at its start. A write that fails ends the run as every failed
// write does, with the diagnostic, on POSIX systems too: a FIFO or pipe whose reader quit
// (SIGPIPE) and the file-size limit (SIGXFSZ) then fail the write instead of killing the
// process. A stop (SIGINT, SIGTERM, SIGHUP) still ends the run as it would have, after giving
// back the room reserved for the file guard_room names and cutting it at its last whole line. A
// stop the run was started with ignored (nohup) stays ignored. On Windows a failed write fails as
// it is, and nothing is reserved.
void set_up_signals();

// The file that a stop cuts at its last whole line of `line` bytes (release_room) before the
// run ends: `fd`, or none for -1.
void guard_room(int fd, std::int64_t line);

// A dump that streams: a FIFO named as the dump, which the dump command fills as the run reads
// it. It is read once, front to back, and what the run reads again is kept (fifo_source). A
// POSIX system's; Windows has no FIFO in a folder, and there is_fifo is false.

// True when `fd` is a FIFO.
bool is_fifo(int fd);

// What read_fifo_now gives when a writer holds the FIFO open and has written nothing yet.
constexpr std::int64_t fifo_nothing_yet = -2;

// One read of up to n bytes of the FIFO `fd` that does not wait: the count; 0 when no process
// holds it open for writing; fifo_nothing_yet when one does and there is nothing to read yet;
// -1 on an error.
std::int64_t read_fifo_now(int fd, char* p, std::size_t n);

// True when a writer opened the FIFO and closed it again since it was opened here, so that an
// empty read means an empty stream and not a writer still to come. Linux tells this (a hang-up
// seen by poll); elsewhere it is always false.
bool fifo_writer_left(int fd);

// One read of up to n bytes of the FIFO or pipe, waiting for its writer as long as one holds it
// open: the count, 0 at its end (no writer any more), -1 on an error.
std::int64_t read_fifo(int fd, char* p, std::size_t n);

// The folder for temporary files: TMPDIR when it is set and not empty, else /tmp.
std::string temp_folder();

// Makes a new file in `folder` for reading and writing that no name leads to, so that the
// system deletes it when it is closed, also when the run is killed. On Linux it has no name
// from the start; elsewhere (or on a file system of Linux that cannot make such a file) its
// name is removed at once, with the stop signals held back from its making to the removal.
// Returns the descriptor, with the name it is known by in diagnostics in `path`: the name it
// was made under, or where it never had one, `folder`/chgextract-dump.XXXXXX. On a failure,
// returns -1 with its condition in `cond` (permission denied, open failure) and `path` the
// name as it was to be; `left` is then true where the file was made but its name could not be
// removed: it is closed, unwritten, and left under the name in `path`.
int open_scratch(const std::string& folder, std::string& path, condition& cond, bool& left);

// Test seams:

// open_scratch where a file cannot be made without a name: the name made, then removed.
int open_named_scratch(std::string& path, condition& cond, bool& left);

}  // namespace chg
