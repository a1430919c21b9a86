// What keeps the office's files whole across a kill: files written beside
// the ones they replace and renamed into place together after a list of
// the renames is written (a start that finds the list finishes them), the
// removal of half-written files a kill left, and the stamps of the tables
// as this program last left them, by which a change made by another
// program is noticed.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace data {

// The list of renames a replacement of several files writes first.
constexpr const char* kRenameList = "LAWDESK.RNM";
// The stamps of the tables of a directory.
constexpr const char* kStampFile = "LAWDESK.STM";

// Renames each (new file, file it replaces) of `dir`, all or (after a
// kill) the rest of them at the next start.
void replace_together(
    const std::filesystem::path& dir,
    const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& renames);

// Finishes an interrupted replace_together and removes the half-written
// files (NAME.EXT.tmp of the office's kinds of file) a kill left behind.
void recover_directory(const std::filesystem::path& dir);

// A table file holding bytes past the records its header counts (an append
// a kill cut short before it counted its record) cut back to its counted
// records and end mark, and synced.  Gives the number of bytes cut off
// (the end mark not counted), 0 when the file was whole.  A file too
// short for its header is left to the table's own open to report.
uint64_t cut_uncounted_tail(const std::filesystem::path& dbf);

// A memo file (.DBT) whose header names a next free block past the file's
// end (a file cut short, or its header damaged): the header set to the
// block after the file's last, and synced.  The table opens either way (its
// new memos go at the file's real end); this is for the start to tell it.
// Gives the block named before and after; nothing when the header is sound
// (or too damaged to be read: the table's open reports that).
struct MemoMend {
  uint64_t was = 0, now = 0;
};
std::optional<MemoMend> mend_memo_header(const std::filesystem::path& dbt);

// What this program compares to tell whether another program changed a
// table: the file's inode (a program that saves a new file replaces it),
// its size and its time of last change to the nanosecond (one that writes
// it in place), all three from one stat of the file; and a check of its
// bytes (the whole of a small file; of a large one its first and last
// 4 KiB and 30 pieces of 4 KiB spread between), so that the same file
// copied or put back (another inode, another time) is known for the same.
struct Stamp {
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t mtime_ns = 0;
  uint64_t check = 0;  // 0: not taken
  // The same file as stamped: inode, size and time (the check aside).
  bool operator==(const Stamp& o) const {
    return inode == o.inode && size == o.size && mtime_ns == o.mtime_ns;
  }
};
Stamp stamp_of(const std::filesystem::path& file);
// The stamp with the check of the file's bytes taken.
Stamp checked_stamp_of(const std::filesystem::path& file);
// Whether `now` is the file stamped `was` (this program's own file): the
// same stamp, or another inode of the same size whose bytes give the same
// check (a copy, a restore), and for a file too large to be checked whole,
// the same time as well.  A file changed in place (the same inode, a new
// time) is never the same.
bool same_file(const Stamp& was, const Stamp& now, const std::filesystem::path& file);

// The stamps of a directory's tables, read from and written to its stamp
// file (without a sync: a stamp lost in a crash only makes the next start
// rebuild that table's indexes).
class Stamps {
 public:
  void load(const std::filesystem::path& dir);
  // nullopt-like: false when the table has no stamp yet.
  bool find(const std::string& table, Stamp& out) const;
  void set(const std::string& table, const Stamp& s);
  // When changed since loaded or saved: the file's lines as they are now
  // (another desk may have written some), with this program's own set
  // since then in place of theirs.
  void save();
  bool changed() const { return changed_; }
  // The table's line read again from the file (another desk may have
  // moved it on); this program's own stamp not yet saved stays.
  void reread(const std::string& table);

 private:
  std::map<std::string, Stamp> read_file() const;
  std::filesystem::path dir_;
  std::map<std::string, Stamp> stamps_;
  std::set<std::string> mine_;  // set since loaded or saved
  bool changed_ = false;
};

}  // namespace data
