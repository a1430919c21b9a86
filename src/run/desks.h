// A desk among several on one office: the run's workspace shares the
// office through the run's lock (office/lock.h), one step between two waits
// for a key; a wait for another desk's step that lasts says so, and Esc
// gives it up; the lookup arrays follow what other desks change; and the
// steps that need the office alone say who else is in and wait for them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "run/run.h"

namespace run {

// The office is shared from now on (after the lock was taken): reads and
// writes in steps (the arrays follow other desks' changes through
// upkeep/outside.h watch_outside_changes).  A wait for another desk of more than a moment
// shows "Another desk is writing - waiting (Esc gives up)" on row 0; Esc
// raises base::FileError (EBUSY) naming the lock file, which a step that
// writes answers with its retry question.
void share_office(Run& run);

// A step that needs the office alone (the close, a reindex, a pack ...):
// while the guard lives, no other desk or companion can come in.  While
// others are in, a box names them (host, process, since when) and the step
// waits for them to leave, looking again every half second; Esc gives up,
// and the guard is then false (the step is not done).  True at once for a
// run without a lock (the tests' offices) or alone already.
class OfficeAlone {
 public:
  OfficeAlone(Run& run, std::string_view step);
  ~OfficeAlone();
  OfficeAlone(const OfficeAlone&) = delete;
  OfficeAlone& operator=(const OfficeAlone&) = delete;
  explicit operator bool() const { return had_; }

 private:
  Run& run_;
  bool had_ = false;
  bool took_ = false;  // this guard took it (an outer one may hold it already)
};

// While it lives this desk alone replaces the office's files that are not
// tables (the lookup arrays), so that two desks' writes of one never cross.
class OneWriter {
 public:
  explicit OneWriter(Run& run);
  ~OneWriter();
  OneWriter(const OneWriter&) = delete;
  OneWriter& operator=(const OneWriter&) = delete;

 private:
  data::OfficeDesks* desks_ = nullptr;
};

// The lines of the box that names the desks in: one a desk, cut to `width`.
std::vector<std::string> desk_lines(const std::vector<data::DeskInfo>& desks, size_t width);

}  // namespace run
