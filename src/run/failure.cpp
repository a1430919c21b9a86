#include "run/failure.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>

#include "base/error.h"
#include "base/text.h"
#include "run/run.h"
#include "ui/keys.h"

namespace run {

// A procedure that begins or moves on (other than in the clean-up of a
// failure on its way out) means any earlier failure was dealt with; the
// first procedure left by a failure notes where it was raised.
// A line the procedure has not set itself is kept negative: the place of
// its start, or of the with_retry call under way.
Proc::Proc(Run& run, std::string name, std::source_location at)
    : run_(run), unwinding_(std::uncaught_exceptions()) {
  if (unwinding_ == 0) run_.failed_at.clear();
  run_.procs.emplace_back(std::move(name), -static_cast<int>(at.line()));
}

Proc::~Proc() {
  if (std::uncaught_exceptions() > unwinding_ && run_.failed_at.empty()) {
    run_.failed_at = where(run_);
    run_.failed_depth = run_.procs.size();
  }
  run_.procs.pop_back();
}

void Proc::line(int n) {
  if (!run_.failed_at.empty() && std::uncaught_exceptions() == 0) run_.failed_at.clear();
  run_.procs.back().second = n;
}

std::string where(const Run& run) {
  if (run.procs.empty()) return "Proc MAIN line 0";
  const auto& [name, line] = run.procs.back();
  return "Proc " + name + " line " + std::to_string(line < 0 ? -line : line);
}

std::string where_failed(const Run& run) {
  if (!run.failed_at.empty() && run.failed_depth > run.procs.size()) return run.failed_at;
  return where(run);
}

std::string open_error(const std::string& file, int sys_errno) {
  std::string name = std::filesystem::path(file).filename().string();
  if (name.empty()) name = file;
  return "open error " + name + " (" + std::to_string(sys_errno) + ")";
}

std::string open_error_text(const Run& run, const std::string& file, int sys_errno) {
  return where_failed(run) + ", " + open_error(file, sys_errno);
}

std::string reason(int sys_errno) {
  switch (sys_errno) {
    case ENOSPC:
    case EDQUOT:
      return "disk full";
    case EROFS:
    case EBADF:  // a file the office let us open for reading only
      return "read-only";
    case EACCES:
    case EPERM:
      return "no permission";
    case EIO:
      return "I/O error";
    case EFBIG:
      return "file too large";
    case ENOENT:
    case ENOTDIR:
      return "not found";
    default:
      return std::strerror(sys_errno);
  }
}

std::string write_error(const Run& run, const std::string& file, int sys_errno) {
  std::string name = std::filesystem::path(file).filename().string();
  if (name.empty()) name = file;
  // A new copy written beside a file is named as the file the user knows.
  if (name.size() > 4 && base::iequals(name.substr(name.size() - 4), ".tmp"))
    name.resize(name.size() - 4);
  if (run.read_only) return name + " not written (read-only office)";
  return "write error " + name + " (" + std::to_string(sys_errno) + ") " + reason(sys_errno);
}

namespace {

// Row 0 shows the failure and "Retry? (Y/N)"; true for Y.
bool ask_retry(Run& run, const std::string& text) {
  run.screen.clear_eol(0, 0);
  run.screen.say(0, 0, text.substr(0, 65));
  run.screen.say(0, 65, "Retry? (Y/N)");
  for (;;) {
    int k = run.keys.wait_key();
    if (k == 'Y' || k == 'y') {
      run.screen.clear_eol(0, 0);
      return true;
    }
    if (k == 'N' || k == 'n') return false;
  }
}

[[noreturn]] void refuse(Run& run, const std::string& text) {
  run.db.close_all();
  throw ProgramExit{kExitRetryRefused, text, true};
}

}  // namespace

void tell_failure(Run& run, const std::string& text) {
  run.screen.clear_eol(0, 0);
  run.screen.say(0, 0, text.substr(0, 67));
  run.screen.say(0, 68, "Hit any key");
  run.keys.wait_key();
  run.screen.clear_eol(0, 0);
}

void with_retry(Run& run, const std::function<void()>& op, const std::function<void()>& give_up,
                std::source_location at) {
  // Whatever was drawn before the work ("Standby....", a progress box) is
  // on the terminal before the work starts.
  run.keys.present();
  // A procedure that set no line of its own is named by this place.
  struct Place {
    Run& run;
    size_t depth;
    int old = 0;
    Place(Run& r, int line) : run(r), depth(r.procs.size()) {
      if (depth == 0 || run.procs.back().second > 0) return;
      old = run.procs.back().second;
      run.procs.back().second = -line;
    }
    ~Place() {
      if (old != 0 && run.procs.size() == depth && run.procs.back().second < 0)
        run.procs.back().second = old;
    }
  } place(run, static_cast<int>(at.line()));
  for (;;) {
    std::string text;
    bool writing = false;
    try {
      op();
      return;
    } catch (const base::FileError& e) {
      writing = e.writing();
      text = writing ? where_failed(run) + ", " + write_error(run, e.file(), e.sys_errno())
                     : open_error_text(run, e.file(), e.sys_errno());
    } catch (const base::PrinterError&) {
      text = where_failed(run) + ", printer not ready";
    }
    run.failed_at.clear();
    if (writing && run.read_only) {
      tell_failure(run, text);
    } else if (ask_retry(run, text)) {
      continue;
    }
    if (!writing) refuse(run, text);
    if (give_up) give_up();
    throw WriteAbandoned{text};
  }
}

void store_changes(Run& run) {
  if (run.storing_changes || !run.db.changes_pending()) return;
  struct Asking {
    bool& on;
    explicit Asking(bool& b) : on(b) { on = true; }
    ~Asking() { on = false; }
  } asking(run.storing_changes);
  with_retry(
      run,
      [&] {
        // What the screen stored reaches the disk before the program
        // waits for the next key: a power cut then loses none of it.
        run.db.commit_all();
        run.db.flush();
      },
      [&] {
        try {
          run.db.drop_all_changes();
        } catch (const base::FileError&) {  // the failure being reported is the one the user saw
        }
      });
}

void store_record(Run& run, data::Area& area, const std::function<void(data::Area&)>& fill,
                  std::source_location at) {
  store_records(
      run, area, 1, [&](data::Area& a, size_t) { fill(a); }, at);
}

void store_records(Run& run, data::Area& area, size_t count,
                   const std::function<void(data::Area&, size_t)>& fill, std::source_location at) {
  const uint32_t before = area.reccount();  // the records the table had before the group
  auto take_back_quietly = [&] {
    try {
      area.drop_appended(before);
    } catch (const base::FileError&) {  // the failure being reported is the one that counts
    }
  };
  with_retry(
      run,
      [&] {
        // What a try before could not take back of the group goes first.
        if (area.reccount() > before) area.drop_appended(before);
        try {
          for (size_t n = 0; n < count; ++n) {
            area.append_blank();
            fill(area, n);
          }
          area.commit();
          area.flush();  // on the disk before the screen goes on
        } catch (const base::FileError&) {
          // Nothing of the group stays; a failure of the taking back is
          // the one the user is asked about, and the next try finishes it.
          area.drop_appended(before);
          throw;
        } catch (...) {
          take_back_quietly();
          throw;
        }
      },
      take_back_quietly, at);
}

void fail(Run& run, const std::string& description) {
  std::string text = where_failed(run) + ", " + description;
  run.screen.clear_eol(0, 0);
  run.screen.say(0, 0, text);
  // The line stays up for a moment before the terminal is put back; the
  // message goes to standard error as well.
  run.keys.inkey(3);
  throw ProgramExit{kExitFailure, text};
}

}  // namespace run
