// Failure reporting.  An error of the table, screen or printer services is
// written on row 0 as "Proc " + procedure + " line " + line + ", " +
// description.  A file that cannot be opened adds its name and the system
// error number and asks "Retry? (Y/N)" at row 0, column 65: Y tries again,
// N ends the program.  A file that cannot be written (a full disk, a
// read-only office, an I/O error) is named with the reason in words and the
// same question: Y tries the same write again (after the user freed
// space), N leaves the screen without storing and the menu that called it
// shows again; the program goes on.  The line is a stable number of ours
// for each place.
#pragma once
#include <functional>
#include <source_location>
#include <string>

#include "data/workspace.h"

namespace run {

struct Run;

// Thrown to end the program; main() restores the terminal and exits with code.
struct ProgramExit {
  int code = 0;
  std::string message;  // the failure line, for standard error after the terminal is restored
  // The user chose the end (N to a retry question) with every table
  // closed: the office is as sound as after Quit (office/lock.h).
  bool deliberate = false;
};

// Thrown when a write failed and the user answered N (or the run is
// read-only and was told why): what the screen was storing is given up, and
// the menu that called the screen catches this and shows itself again.
// During start-up, before any menu, it ends the program (exit code 1).
struct WriteAbandoned {
  std::string message;  // the failure line
};

// Exit codes: 0 the Quit menu or "[Exit]"; 1 the user ended a retry with N
// (and "No mouse installed"); 3 any other failure.
constexpr int kExitRetryRefused = 1;
constexpr int kExitFailure = 3;

// Names the procedure running, for the failure line; set the line number
// as the procedure moves through its steps.  Until it sets one, a failure
// names the place in our source where the procedure began, or, inside
// with_retry, the place of that call: every place has a number of its own,
// never 0.
class Proc {
 public:
  Proc(Run& run, std::string name, std::source_location at = std::source_location::current());
  ~Proc();
  void line(int n);
  Proc(const Proc&) = delete;
  Proc& operator=(const Proc&) = delete;

 private:
  Run& run_;
  int unwinding_ = 0;  // exceptions already in flight when the procedure began
};

// The text "Proc NAME line N" of the innermost procedure.
std::string where(const Run& run);
// The same for a failure: the innermost procedure running when it was
// raised, even after the procedures have been left on its way out.
std::string where_failed(const Run& run);

// Runs an operation that opens or writes files (a table, an index, a port),
// after bringing the terminal up to date with what was drawn before it; a
// base::FileError or base::PrinterError shows the retry question, Y runs
// it again.  N to a file that cannot be opened or a printer not ready ends
// the program (ProgramExit with code 1, every table closed first); N to a
// write that failed calls `give_up` (which takes back what the operation
// had begun) and throws WriteAbandoned.  In a read-only run a write is not
// tried again: the line says why it was not stored and waits for a key.
// The line of a procedure that set none of its own is the line of the call.
void with_retry(Run& run, const std::function<void()>& op,
                const std::function<void()>& give_up = {},
                std::source_location at = std::source_location::current());

// The tables' record changes written (data::Workspace::commit_all), as
// before every key wait: a write that fails asks the retry question, Y
// writes the same changes again, N forgets them (nothing of the record is
// stored) and throws WriteAbandoned.  The key waits of the question itself
// write nothing.
void store_changes(Run& run);

// Appends a record to `area`, filled by `fill`, and writes it, whole or not
// at all: a write that fails takes the record back and asks the retry
// question; Y appends and fills it again, N stores nothing and throws
// WriteAbandoned.  `fill` only sets fields of the record.  As in
// with_retry, the line of a procedure that set none is that of the call.
void store_record(Run& run, data::Area& area, const std::function<void(data::Area&)>& fill,
                  std::source_location at = std::source_location::current());

// The same for a group of `count` records that belong together (an entry
// with the reminders made from it): record n (0 first) is filled by
// `fill(area, n)`.  A write that fails takes back every record of the
// group already written; Y writes the whole group again, N leaves none of
// it.
void store_records(Run& run, data::Area& area, size_t count,
                   const std::function<void(data::Area&, size_t)>& fill,
                   std::source_location at = std::source_location::current());

// Shows a failure the user cannot retry on row 0 with "Hit any key" at
// column 68, waits for the key and clears the row.
void tell_failure(Run& run, const std::string& text);

// Reports any other failure on row 0 and ends the program (exit code 3).
[[noreturn]] void fail(Run& run, const std::string& description);

// The text of row 0 for a file that cannot be opened:
// "Proc NAME line N, open error FILE (errno)"; open_error() gives the part
// after the comma.
std::string open_error(const std::string& file, int sys_errno);
std::string open_error_text(const Run& run, const std::string& file, int sys_errno);

// A system error in words, as a user reads it: "disk full", "read-only",
// "I/O error", "no permission", "file too large", "not found"; others in
// the system's own words.
std::string reason(int sys_errno);
// The part after the comma for a file that cannot be written:
// "write error FILE (errno) REASON", or in a read-only run
// "FILE not written (read-only office)".
std::string write_error(const Run& run, const std::string& file, int sys_errno);

}  // namespace run
