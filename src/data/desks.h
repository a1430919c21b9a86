// Several desks on one office: the byte-range locks on the office's lock
// file by which lawdesk processes (on one machine or on several, through a
// shared folder) read and write the same tables at once.
//
// Every lock is an open-file-description lock (F_OFD_SETLK), the kind a
// network file system passes to its server, on bytes far past the file's
// text, so that the text stays readable:
//   - the "in" byte: held shared by every desk and companion for its run,
//     exclusive by a step that needs the office alone;
//   - the "step" byte: held shared while a desk reads between two waits for
//     a key, exclusive while it writes; never across a wait for a key;
//   - one byte per desk's place: held by the desk in that place for its run,
//     so that a place whose byte is free belongs to no living desk.
// The file's text: each place's "program / host / process / since / state"
// lines at the place's offset (place 0 at the start, as a lone desk leaves
// it), then, written only while several desks are in, the mark of a step
// under way (which place, which tables) and one change counter per table.
// A desk that begins a step reads the counters and drops what it holds of
// a table whose counter moved; a desk that wrote a table moves its counter
// before it lets the step go.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace data {

class DeskSteps;

// What a desk's place tells of it.
struct DeskInfo {
  int place = 0;
  std::string program, host, process, since;
  bool in_use = false;  // it changes the tables and has not ended cleanly
  bool live = false;    // its process still holds the place
  // "lawdesk on host pc1, process 4711, since 2027-01-04 09:14:03"
  std::string line() const;
};

class OfficeDesks {
 public:
  static constexpr int kPlaces = 64;
  static constexpr int kCounters = 256;
  using Counters = std::array<uint64_t, kCounters>;

  // Opens (makes) the lock file; an office that cannot be written is opened
  // for reading (read_only()).  base::FileError when it cannot be opened.
  explicit OfficeDesks(const std::filesystem::path& lock_file, bool may_read_only);
  ~OfficeDesks();
  OfficeDesks(const OfficeDesks&) = delete;
  OfficeDesks& operator=(const OfficeDesks&) = delete;

  bool read_only() const { return read_only_; }
  // The office is on a network file system (NFS, SMB): what a desk wrote
  // is to be synced to the server before it lets a write step go.
  bool network() const { return network_; }
  const std::filesystem::path& path() const { return path_; }

  // ---- being in ----
  // Comes in beside the other desks: the "in" byte shared and a free
  // place.  False (nothing held) while another has the office alone.
  bool join();
  int place() const { return place_; }
  // The office alone (the "in" byte exclusive), while this desk is in:
  // false while another desk or companion is in.
  bool try_alone();
  bool alone() const { return alone_; }
  void end_alone();  // back beside the others
  // Every place that holds text, live or not.
  std::vector<DeskInfo> desks() const;
  // The other living desks and companions.
  std::vector<DeskInfo> others() const;
  // Whether anyone else is in (one system call).
  bool others_in() const;
  // This desk's place's text ("key value" lines).
  void write_place(const std::string& text);
  // Another place's text as it is kept once its desk is gone and seen to.
  void write_place_of(int place, const std::string& text);

  // ---- the office's other shared files ----
  // One desk at a time replaces a file of the office that is not a table
  // (the lookup arrays): taken (waiting as a step does, see on_wait) and
  // let go around the write.
  void lock_files();
  void unlock_files();

  // ---- steps ----
  enum class Hold { None, Read, Write };
  Hold hold() const { return hold_; }
  // Takes the step byte shared (Read) or exclusive (Write, from Read
  // too); waits while another holds it (see on_wait).  Gives true when the
  // byte had to be let go and taken again: another desk may have written
  // in between.
  bool begin(Hold h);
  // Lets the step byte go.  A write step that wrote while others are in
  // (`others`, as seen when it began to write: 1 or 0; -1 looks now) moves the counters `moved`
  // on first, and true tells so (`after` then has the counters as
  // written); `mark` is then the text of the mark of a step under way
  // written with them ("" clears it; nullptr leaves it as it is).
  bool end(const std::vector<int>& moved, Counters* after = nullptr, int others = -1,
           const std::string* mark = nullptr);
  // The counters as the file has them (zeros past its end).
  void read_counters(Counters& out) const;
  struct StepMark;
  // The counters and the mark of a step under way, in one read.
  void read_state(Counters& out, std::optional<StepMark>* mark) const;
  static int counter_of(std::string_view table);

  // The mark of a write step under way: which place, which tables
  // (written only while others are in, so that a desk killed in the step
  // is seen to by the next desk that writes).
  void mark_step(const std::vector<std::string>& tables, int place = -1);
  std::string mark_text(const std::vector<std::string>& tables, int place = -1) const;
  void clear_step();
  struct StepMark {
    int place = -1;
    std::vector<std::string> tables;
  };
  std::optional<StepMark> step_mark() const;
  // Whether the place's byte is held by a living desk.
  bool place_live(int place) const;

  // Called with true about every 100 ms while a lock is held by another:
  // it may show a message, and throw to give up the wait; called with
  // false once the lock is taken after such a call.  Without it a wait
  // blocks in the kernel until the lock is free.
  void on_wait(std::function<void(bool waiting)> fn) { on_wait_ = std::move(fn); }

  // The steps of the workspaces that share the office through this desk:
  // they are let go (attached to nothing) when the desk goes.
  void add_user(DeskSteps* s);
  void remove_user(DeskSteps* s);

 private:
  bool lock(uint64_t at, short type, bool wait);
  void unlock(uint64_t at);
  bool held_by_other(uint64_t at, short type) const;
  std::string read_text(uint64_t at, size_t n) const;
  void write_text(uint64_t at, const std::string& text, size_t room);

  std::filesystem::path path_;
  int fd_ = -1;
  bool read_only_ = false;
  bool network_ = false;
  int place_ = -1;
  bool in_ = false;
  bool alone_ = false;
  Hold hold_ = Hold::None;
  std::function<void(bool)> on_wait_;
  std::vector<DeskSteps*> users_;
};

}  // namespace data
