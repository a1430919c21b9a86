// The UIDs of the docket's calendar events, kept beside the docket in
// REMCAL.UID (a text file no other reader of the tables looks at), so that
// an entry keeps its UID for its life: across changes of its date, time or
// texts (on the screens or from outside), packs and reindexes.  Each export
// of the calendar finds every entry's UID again, gives new entries new
// ones, and keeps the entries that are gone as cancelled, with their last
// day, so that the next export of that day tells the calendar to remove
// them.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/date.h"

namespace docket {

// What the book knows of a docket entry: enough to find it again.
struct EntryPrint {
  uint32_t recno = 0;
  base::Date day;
  std::string time, file, kind;
  uint64_t event1 = 0, event2 = 0;  // digests of the texts

  bool operator==(const EntryPrint& o) const {
    return day == o.day && time == o.time && file == o.file && kind == o.kind &&
           event1 == o.event1 && event2 == o.event2;
  }
  // How many of the six parts (day, time, file, kind and the two texts)
  // are the same.
  int alike(const EntryPrint& o) const;
};

uint64_t text_digest(std::string_view text);

struct UidEntry {
  std::string uid;
  int sequence = 0;        // goes up each time the entry changes
  bool cancelled = false;  // gone from the docket
  EntryPrint print;
};

class UidBook {
 public:
  // The book of the docket in `data_dir` (none yet: empty).
  static UidBook load(const std::filesystem::path& data_dir);
  // Written whole beside its place and renamed over it.
  void save(const std::filesystem::path& data_dir) const;

  // Finds the UID of each of the docket's entries (all of them, in record
  // order), in this order: the same record unchanged; an unchanged entry
  // that a pack moved; the same record changed in at most half its parts;
  // another record changed in one part.  Every other entry gets a new UID;
  // an entry of the book that none of them is becomes cancelled, and one
  // cancelled more than `keep_days` before `today` is forgotten.  Gives the
  // book's entry of each entry, in the order given.
  std::vector<const UidEntry*> assign(const std::vector<EntryPrint>& docket, base::Date today,
                                      int keep_days = 400);

  // The cancelled entries.
  std::vector<const UidEntry*> cancelled() const;

  const std::vector<UidEntry>& entries() const { return entries_; }

 private:
  std::vector<UidEntry> entries_;
};

// The book's file name in the data directory.
inline constexpr const char* kUidFile = "REMCAL.UID";

}  // namespace docket
