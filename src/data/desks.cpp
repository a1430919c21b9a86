/*
 * Lets several processes share one office through a single file: locks on single bytes tell who is
 * in, who may write and which places are taken, while fixed rooms of text hold the places, the
 * step mark and the change counters. A caller constructs the object, joins, then brackets its
 * table work between begin and end, and end moves the counters by which other desks notice a
 * changed table. The members hold_, place_, in_ and alone_ mirror what the open file has locked,
 * so each must change together with its lock.
 */
#include "data/desks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include "base/error.h"
#include "data/bytes.h"
#include "data/desk_steps.h"

namespace data {

namespace {

// Where the text of the file lies, and the locked bytes far past it.
constexpr uint64_t kPlaceRoom = 256;
// With 64 places of 256 bytes the mark lies at 16384 and the counters at 16640; 256 counters of 8
// bytes then end at 18688, far below the locked bytes. Processes that share the file must agree on
// these offsets.
constexpr uint64_t kStepMarkAt = OfficeDesks::kPlaces * kPlaceRoom;
constexpr uint64_t kStepMarkRoom = 256;
constexpr uint64_t kCountersAt = kStepMarkAt + kStepMarkRoom;
constexpr uint64_t kLockBase = uint64_t{1} << 30;
constexpr uint64_t kInByte = kLockBase;
constexpr uint64_t kStepByte = kLockBase + 1;
constexpr uint64_t kTextByte = kLockBase + 2;
constexpr uint64_t kFilesByte = kLockBase + 3;
// Place 0 locks the byte at kLockBase + 16, place 63 the one at kLockBase + 79, clear of the four
// single bytes above.
constexpr uint64_t place_byte(int place) {
  return kLockBase + 16 + static_cast<uint64_t>(place);
}

struct flock range(uint64_t at, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(at);
  fl.l_len = 1;
  fl.l_pid = 0;  // an open-file-description lock asks for 0
  return fl;
}

// Only the first space splits a line, so a value may hold spaces itself: "since 2027-01-04
// 09:14:03" keeps both date and time. Lines without a space and unknown keys are passed over, and
// a repeated key takes its last value.
DeskInfo parse_place(int place, const std::string& text) {
  DeskInfo d;
  d.place = place;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::string key = line.substr(0, space), value = line.substr(space + 1);
    if (key == "program") d.program = value;
    if (key == "host") d.host = value;
    if (key == "process") d.process = value;
    if (key == "since") d.since = value;
    if (key == "state") d.in_use = value == "in-use";
  }
  return d;
}

}  // namespace

std::string DeskInfo::line() const {
  std::string who = program.empty() ? "another program" : program;
  if (!host.empty()) who += " on host " + host;
  if (!process.empty()) who += ", process " + process;
  if (!since.empty()) who += ", since " + since;
  return who;
}

OfficeDesks::OfficeDesks(const std::filesystem::path& lock_file, bool may_read_only)
    : path_(lock_file) {
  // Opening an existing lock file changes nothing in it.
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // Only a refusal of write access leads to the second try, which has no O_CREAT, so a missing
  // file is still an error there.
  if (fd_ < 0 && may_read_only && (errno == EACCES || errno == EROFS)) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    read_only_ = fd_ >= 0;
  }
  if (fd_ < 0)
    throw base::FileError(path_.filename().string(), errno, "cannot open " + path_.string());
  struct statfs fs {};
  if (::fstatfs(fd_, &fs) == 0) {
    const auto type = static_cast<unsigned long>(fs.f_type);
    network_ = type == 0x6969 /* NFS */ || type == 0x517B /* SMB */ ||
               type == 0xFF534D42 /* CIFS */ || type == 0xFE534D42 /* SMB2 */;
  }
}

OfficeDesks::~OfficeDesks() {
  // The loop walks a copy, so that it stays valid even if attach leads to remove_user, which
  // shrinks users_.
  const std::vector<DeskSteps*> users = users_;
  for (DeskSteps* s : users) s->attach(nullptr);
  if (fd_ >= 0) ::close(fd_);  // closing the file lets every lock go
}

void OfficeDesks::add_user(DeskSteps* s) {
  users_.push_back(s);
}

void OfficeDesks::remove_user(DeskSteps* s) {
  users_.erase(std::remove(users_.begin(), users_.end(), s), users_.end());
}

bool OfficeDesks::lock(uint64_t at, short type, bool wait) {
  // A file opened for reading takes shared locks only; the kernel refuses
  // an exclusive one on it.
  struct flock fl = range(at, read_only_ && type == F_WRLCK ? F_RDLCK : type);
  if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return true;
  // EAGAIN and EACCES are how the kernel says that another holds a conflicting lock; EINTR is
  // treated as a try that did not succeed. Other errors are thrown, even when the caller did not
  // ask to wait.
  if (errno != EAGAIN && errno != EACCES && errno != EINTR)
    throw base::FileError(path_.filename().string(), errno, "cannot lock " + path_.string());
  if (!wait) return false;
  if (!on_wait_) {
    for (;;) {
      fl = range(at, type);
      if (::fcntl(fd_, F_OFD_SETLKW, &fl) == 0) return true;
      if (errno != EINTR)
        throw base::FileError(path_.filename().string(), errno, "cannot lock " + path_.string());
    }
  }
  // The one who waits is told (and may give up) now and then.
  auto last = std::chrono::steady_clock::now();
  // Set once on_wait_(true) has been called, so that on_wait_(false) follows only a wait that was
  // reported. A wait shorter than about 100 ms makes no call at all.
  bool told = false;
  for (int tries = 0;; ++tries) {
    // The first 200 tries are 200 microseconds apart, about 40 ms in all, to catch short steps
    // quickly; after that a try every 5 ms keeps a long wait cheap.
    std::this_thread::sleep_for(std::chrono::microseconds(tries < 200 ? 200 : 5000));
    fl = range(at, type);
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) {
      if (told) on_wait_(false);
      return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - last >= std::chrono::milliseconds(100)) {
      last = now;
      told = true;
      on_wait_(true);
    }
  }
}

void OfficeDesks::unlock(uint64_t at) {
  struct flock fl = range(at, F_UNLCK);
  ::fcntl(fd_, F_OFD_SETLK, &fl);
}

// F_OFD_GETLK asks whether the lock could be placed and takes nothing. The kernel sets l_type to
// F_UNLCK when nothing stands in the way, and locks of this same open file never do, so only other
// holders show. A query that fails counts as not held.
bool OfficeDesks::held_by_other(uint64_t at, short type) const {
  struct flock fl = range(at, type);
  if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

bool OfficeDesks::join() {
  if (in_) return true;
  if (!lock(kInByte, F_RDLCK, false)) return false;
  // The first free place whose desk ended cleanly, else the first free one.
  const std::vector<DeskInfo> all = desks();
  auto marked = [&](int p) {
    for (const DeskInfo& d : all)
      if (d.place == p) return d.in_use;
    return false;
  };
  // The first pass skips places still marked in use, so the text a killed desk left there is not
  // overwritten while another place is free. If place 0 is so marked and place 1 is empty, place 1
  // is taken; the second pass takes a marked place only when nothing else is left.
  for (int pass = 0; pass < 2 && place_ < 0; ++pass)
    for (int p = 0; p < kPlaces && place_ < 0; ++p)
      if ((pass == 1 || !marked(p)) && lock(place_byte(p), F_WRLCK, false)) place_ = p;
  if (place_ < 0) {
    // The shared hold is given back before the throw, otherwise this process would keep others
    // from having the office alone without being in itself.
    unlock(kInByte);
    throw base::FileError(path_.filename().string(), EBUSY,
                          "every place of " + path_.string() + " is taken");
  }
  in_ = true;
  return true;
}

// Turns the shared hold of the "in" byte into an exclusive one in a single call. When another
// holder refuses it, the shared hold stays as it was, so the desk is still in.
bool OfficeDesks::try_alone() {
  if (alone_) return true;
  if (!lock(kInByte, F_WRLCK, false)) return false;
  alone_ = true;
  return true;
}

void OfficeDesks::end_alone() {
  if (!alone_) return;
  // Shared again in one call: no one comes in between.
  lock(kInByte, F_RDLCK, false);
  alone_ = false;
}

// Asking about an exclusive lock makes even a shared hold of another desk count as a conflict.
bool OfficeDesks::others_in() const {
  return held_by_other(kInByte, F_WRLCK);
}

bool OfficeDesks::place_live(int place) const {
  // A desk's own lock never shows in held_by_other, so without this test its own place would look
  // dead.
  if (place == place_) return true;
  return held_by_other(place_byte(place), F_WRLCK);
}

// Gives fewer than n bytes when the file ends early or a read fails, so callers must look at the
// size of the result.
std::string OfficeDesks::read_text(uint64_t at, size_t n) const {
  std::string text(n, '\0');
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd_, text.data() + got, n - got, static_cast<off_t>(at + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  text.resize(got);
  return text;
}

std::vector<DeskInfo> OfficeDesks::desks() const {
  std::vector<DeskInfo> out;
  const std::string all = read_text(0, kStepMarkAt);
  for (int p = 0; p < kPlaces; ++p) {
    const size_t at = static_cast<size_t>(p) * kPlaceRoom;
    // A lone desk leaves a file shorter than one room, so the later places may not exist at all;
    // gaps between written places read as NUL bytes and are skipped as empty below.
    if (at >= all.size()) break;
    std::string text = all.substr(at, kPlaceRoom);
    text.resize(std::strlen(text.c_str()));
    if (text.empty()) continue;
    DeskInfo d = parse_place(p, text);
    d.live = place_live(p);
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<DeskInfo> OfficeDesks::others() const {
  std::vector<DeskInfo> out;
  for (DeskInfo& d : desks())
    if (d.live && d.place != place_) out.push_back(std::move(d));
  return out;
}

// Keeps at most room - 1 bytes, 255 of 256, so that a NUL always ends the text. The whole room is
// written, so nothing of a longer earlier text stays behind.
void OfficeDesks::write_text(uint64_t at, const std::string& text, size_t room) {
  std::string out = text.substr(0, room - 1);
  out.resize(room, '\0');
  if (::pwrite(fd_, out.data(), out.size(), static_cast<off_t>(at)) !=
      static_cast<ssize_t>(out.size()))
    throw base::FileError(path_.filename().string(), errno, "cannot write " + path_.string());
}

void OfficeDesks::write_place(const std::string& text) {
  write_place_of(place_ < 0 ? 0 : place_, text);
}

void OfficeDesks::write_place_of(int place, const std::string& text) {
  if (read_only_) return;
  // One writer of the text at a time: a cut of the file never takes
  // another desk's lines with it.
  const bool own_lock = hold_ != Hold::Write;
  if (own_lock) lock(kTextByte, F_WRLCK, true);
  // Lets the text byte go on every way out, the throws below included.
  struct Release {
    OfficeDesks* d;
    bool own;
    ~Release() {
      if (own) d->unlock(kTextByte);
    }
  } release{this, own_lock};
  const uint64_t at = static_cast<uint64_t>(place) * kPlaceRoom;
  // A desk alone in the first place, with no other place marked, leaves
  // the file its own lines and nothing else.
  bool whole = place == 0 && !others_in();
  if (whole)
    for (const DeskInfo& d : desks())
      if (d.place != 0 && (d.in_use || d.live)) whole = false;
  bool ok;
  if (whole) {
    // The text goes in without padding and the file is cut right behind it, which drops the step
    // mark and the counters too; read_state then gives no mark and zeros.
    ok = ::pwrite(fd_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
         ::ftruncate(fd_, static_cast<off_t>(text.size())) == 0;
  } else {
    write_text(at, text, kPlaceRoom);
    ok = true;
  }
  // The mark must be on the disk before the tables are written to.
  if (!ok || ::fsync(fd_) != 0)
    throw base::FileError(path_.filename().string(), errno, "cannot write " + path_.string());
}

void OfficeDesks::lock_files() {
  if (read_only_) return;
  lock(kFilesByte, F_WRLCK, true);
}

void OfficeDesks::unlock_files() {
  if (read_only_) return;
  unlock(kFilesByte);
}

bool OfficeDesks::begin(Hold h) {
  if (h == Hold::None || h == hold_ || (h == Hold::Read && hold_ == Hold::Write)) return false;
  // With nothing held there is nothing to give up, so the answer is false even after a long wait.
  if (hold_ == Hold::None) {
    lock(kStepByte, h == Hold::Write ? F_WRLCK : F_RDLCK, true);
    hold_ = h;
    return false;
  }
  // From reading to writing: in one call when no one else reads, else the
  // byte let go and taken again behind the others (two desks waiting for
  // each other's shared hold would wait for ever).
  if (lock(kStepByte, F_WRLCK, false)) {
    hold_ = Hold::Write;
    return false;
  }
  unlock(kStepByte);
  // Set before the wait, because on_wait_ may throw to give up; hold_ then says truly that nothing
  // is held.
  hold_ = Hold::None;
  lock(kStepByte, F_WRLCK, true);
  hold_ = Hold::Write;
  return true;
}

namespace {

// Reads back what mark_text writes: "place 3", then "tables A B", gives place 3 and the two tables
// A and B.
OfficeDesks::StepMark parse_mark(const std::string& text) {
  OfficeDesks::StepMark m;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    if (word == "place") {
      in >> m.place;
    } else if (word != "tables") {
      m.tables.push_back(word);
    }
  }
  return m;
}

}  // namespace

void OfficeDesks::read_state(Counters& out, std::optional<StepMark>* mark) const {
  out.fill(0);
  std::string b = read_text(kStepMarkAt, kStepMarkRoom + kCounters * 8);
  if (mark != nullptr) {
    std::string text = b.substr(0, std::min<size_t>(b.size(), kStepMarkRoom));
    text.resize(std::strlen(text.c_str()));
    if (text.empty())
      mark->reset();
    else
      *mark = parse_mark(text);
  }
  if (b.size() <= kStepMarkRoom) return;
  b.erase(0, kStepMarkRoom);
  // Counters are stored lowest byte first, whatever the machine: the bytes 2, 1 and six zeros give
  // 258. An incomplete counter at the end of a short file stays zero.
  for (size_t i = 0; i + 8 <= b.size(); i += 8) {
    uint64_t v = 0;
    for (int k = 7; k >= 0; --k) v = (v << 8) | static_cast<uint8_t>(b[i + static_cast<size_t>(k)]);
    out[i / 8] = v;
  }
}

void OfficeDesks::read_counters(Counters& out) const {
  read_state(out, nullptr);
}

// Letters are folded to upper case first, so "debtor" and "DEBTOR" share a counter. Different
// names can fall on the same one of the 256, and a move for one then looks like a move for the
// other. The desks must compute this alike, since only the number reaches the file.
int OfficeDesks::counter_of(std::string_view table) {
  uint64_t h = 1469598103934665603ull;
  for (char c : table) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  }
  return static_cast<int>(h % kCounters);
}

bool OfficeDesks::end(const std::vector<int>& moved, Counters* after, int others,
                      const std::string* mark) {
  if (hold_ == Hold::None) return false;
  bool told = false;
  // Lets the step byte go before throwing, so that a failed write does not leave other desks
  // waiting. The error number comes in as an argument because unlock may change errno.
  auto fail = [&](int err) {
    unlock(kStepByte);
    hold_ = Hold::None;
    throw base::FileError(path_.filename().string(), err, "cannot write " + path_.string());
  };
  if (hold_ == Hold::Write && !read_only_) {
    if (!moved.empty() && (others < 0 ? others_in() : others == 1)) {
      // The mark and the counters side by side, in one write.
      std::string b = read_text(kStepMarkAt, kStepMarkRoom + kCounters * 8);
      // A file that ends early is filled up with zeros, so counters not yet written start from 0.
      // With no new mark given, the mark bytes just read go back unchanged.
      b.resize(kStepMarkRoom + kCounters * 8, '\0');
      if (mark != nullptr) {
        std::string m = mark->substr(0, kStepMarkRoom - 1);
        m.resize(kStepMarkRoom, '\0');
        b.replace(0, kStepMarkRoom, m);
      }
      Counters c;
      read_counters(c);
      // The indexes are not checked here and must lie in 0 to 255, as counter_of gives them. An
      // index listed twice moves its counter by two, which still reads as changed.
      for (int i : moved) ++c[static_cast<size_t>(i)];
      for (size_t i = 0; i < c.size(); ++i)
        for (size_t k = 0; k < 8; ++k)
          b[kStepMarkRoom + i * 8 + k] = static_cast<char>((c[i] >> (8 * k)) & 0xFF);
      if (::pwrite(fd_, b.data(), b.size(), static_cast<off_t>(kStepMarkAt)) !=
          static_cast<ssize_t>(b.size()))
        fail(errno);
      if (after != nullptr) *after = c;
      told = true;
    } else if (mark != nullptr) {
      // No counters need moving here, so the mark is written alone. The error is caught only to
      // let the step go through fail before it is thrown again.
      try {
        write_text(kStepMarkAt, *mark, kStepMarkRoom);
      } catch (const base::FileError& e) {
        fail(e.sys_errno());
      }
    }
  }
  unlock(kStepByte);
  hold_ = Hold::None;
  return told;
}

std::string OfficeDesks::mark_text(const std::vector<std::string>& tables, int place) const {
  std::string text = "place " + std::to_string(place < 0 ? place_ : place) + "\ntables";
  for (const std::string& t : tables) text += " " + t;
  return text + "\n";
}

void OfficeDesks::mark_step(const std::vector<std::string>& tables, int place) {
  if (read_only_) return;
  write_text(kStepMarkAt, mark_text(tables, place), kStepMarkRoom);
}

// An empty text fills the room with NUL bytes, which read_state takes as no mark.
void OfficeDesks::clear_step() {
  if (read_only_) return;
  write_text(kStepMarkAt, "", kStepMarkRoom);
}

std::optional<OfficeDesks::StepMark> OfficeDesks::step_mark() const {
  Counters c;
  std::optional<StepMark> m;
  read_state(c, &m);
  return m;
}

}  // namespace data
