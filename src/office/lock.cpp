#include "office/lock.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "base/error.h"
#include "base/files.h"

namespace run {

namespace {

std::string now_text() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  return buf;
}

std::string host_name() {
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return "unknown";
  return std::string(buf).substr(0, 120);
}

}  // namespace

OfficeLock::OfficeLock(const std::filesystem::path& data_dir, std::string_view program, bool writes)
    : dir_(data_dir), program_(program), writes_(writes) {
  // Opening an existing lock file changes nothing in it: a program that
  // finds the office had alone leaves every file as it was.  A program
  // that only reads may read an office it cannot write to.
  desks_ = std::make_unique<data::OfficeDesks>(base::path_for_write(data_dir, kLockFile), !writes);
  read_only_ = desks_->read_only();
  if (!desks_->join()) {
    const std::string line = in_use_line(desks_->others());
    desks_.reset();
    throw OfficeInUse(line);
  }
  // Read behind a write step under way, so that a desk killed in it is
  // seen here as gone.
  desks_->begin(data::OfficeDesks::Hold::Read);
  bool own_marked = false;
  for (const data::DeskInfo& d : desks_->desks()) {
    if (!d.in_use) continue;
    if (d.place == desks_->place()) {
      own_marked = true;  // this place's last desk ended uncleanly
    } else if (!d.live) {
      dead_.push_back(d);
    }
  }
  desks_->end({});
  unclean_before_ = own_marked || !dead_.empty();
  // A program that only reads keeps a mark left by an unclean end.
  write_state(writes_ || own_marked);
}

OfficeLock::~OfficeLock() = default;  // closing the file lets its locks go

std::string OfficeLock::in_use_line(const std::vector<data::DeskInfo>& who) const {
  std::string line;
  for (const data::DeskInfo& d : who) line += (line.empty() ? "" : "; ") + d.line();
  if (line.empty()) line = "another program";
  return "the office in " + dir_.string() + " is in use by " + line;
}

std::vector<data::DeskInfo> OfficeLock::others() const {
  return desks_->others();
}

bool OfficeLock::try_alone() {
  return desks_->try_alone();
}

void OfficeLock::end_alone() {
  desks_->end_alone();
}

void OfficeLock::mark_in_use() {
  if (writes_) return;
  if (read_only_)
    throw base::FileError(kLockFile, EBADF, "cannot write " + (dir_ / kLockFile).string());
  write_state(true);
  writes_ = true;
}

void OfficeLock::repaired() {
  repaired_ = true;
  if (read_only_) return;
  for (const data::DeskInfo& d : dead_)
    if (!desks_->place_live(d.place)) desks_->write_place_of(d.place, state_text(d, false));
  dead_.clear();
}

void OfficeLock::end_deliberately() {
  if (!unclean_before_ || repaired_) end_cleanly();
}

void OfficeLock::end_cleanly() {
  if (!writes_) return;
  if (!repaired_) repaired();
  write_state(false);
  unclean_before_ = false;
}

std::string OfficeLock::state_text(const data::DeskInfo& d, bool in_use) {
  return "program " + d.program + "\nhost " + d.host + "\nprocess " + d.process + "\nsince " +
         d.since + "\nstate " + (in_use ? "in-use" : "ended") + "\n";
}

void OfficeLock::write_state(bool in_use) {
  if (read_only_) return;
  data::DeskInfo me;
  me.program = program_;
  me.host = host_name();
  me.process = std::to_string(::getpid());
  me.since = now_text();
  // The mark is on the disk before the tables are written to.
  desks_->write_place(state_text(me, in_use));
}

}  // namespace run
