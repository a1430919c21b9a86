// The engine's own state of a work area and what its rooms share: the
// settings of the workspace, the open indexes, the current record and its
// changes.  Included only by the engine's own files (area*.cpp, workspace.cpp).
#pragma once
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/decimal.h"
#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "data/cache.h"
#include "data/codepage.h"
#include "data/dbf.h"
#include "data/desk_steps.h"
#include "data/keys.h"
#include "data/ntx.h"
#include "data/numbers.h"
#include "data/recovery.h"
#include "data/workspace.h"

namespace data {
namespace fs = std::filesystem;

// What the engine keeps in memory of the files: blocks of the tables and
// pages of the indexes, each up to a fixed size whatever the size of the
// files.
inline constexpr size_t kTableBlock = 4096;
// 8 MiB: a table read from end to end (the docket's printouts read REMCAL
// whole, 92 MB at 1,000,000 entries) gains nothing from more, and each MiB
// more is a MiB of the program's peak (the docket printout at 200,000
// casefiles: 77 MiB with 24, 60 with 8; print all, the close and the
// reindex as fast with either).
inline constexpr size_t kTableBlocks = 2048;
inline constexpr size_t kIndexPages = 8192;  // 8 MiB
// Records gathered before a batch of appends is written.
inline constexpr size_t kBatchBytes = 1 << 18;

[[noreturn]] inline void fail(const std::string& why) {
  throw base::DataError(why);
}

inline std::string with_extension(std::string_view name, std::string_view ext) {
  std::string n(name);
  if (n.find('.') == std::string::npos) n += ext;
  return n;
}

inline fs::path must_find(const fs::path& dir, const std::string& name) {
  auto p = base::find_file(dir, name);
  if (!p) throw base::FileError(base::upper(name), ENOENT, "cannot open " + base::upper(name));
  return *p;
}

// ASCII letters made upper case, as the keys' UPPER() makes them.
inline void to_upper(char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] >= 'a' && p[i] <= 'z') p[i] = static_cast<char>(p[i] - 'a' + 'A');
}

// A number as a numeric field holds it, right-aligned with the field's
// decimals; nullopt when it does not fit.  Money holds hundredths: places
// past the second are zeros, so that the point stands where the field's
// decimals put it.
inline std::optional<std::string> number_text(const FieldDef& d, base::Decimal v) {
  const int places = std::min(d.decimals, 2);
  const int zeros = std::max(d.decimals - places, 0);
  if (d.width < zeros) return std::nullopt;
  std::optional<std::string> t = v.to_field(d.width - zeros, places);
  if (t) t->append(static_cast<size_t>(zeros), '0');
  return t;
}

// Settings of the workspace the areas read, and what they share.
struct Shared {
  fs::path dir;
  bool hide_deleted = false;
  BlockCache table_blocks{kTableBlock, kTableBlocks};
  BlockCache index_pages{kNtxPage, kIndexPages};
  std::set<fs::path> ready;  // directories whose leftovers were seen to
  bool sweeps = true;        // false beside a run's main workspace (Workspace::beside_another)
  std::map<fs::path, Stamps> stamps;  // by directory
  Workspace::OutsideChange on_change;
  Workspace::Progress progress;
  Workspace* workspace = nullptr;
  // While every index is rebuilt, the tables found changed elsewhere are
  // noted here instead of being seen to at once.
  std::vector<std::string>* changed_during_rebuild = nullptr;
  int changing = 0;  // areas with a change of their record under way
  // The steps on an office shared with other desks (nothing without them).
  DeskSteps steps;

  // The first touch of a directory: a replacement a kill interrupted is
  // finished and half-written files are removed, before anything is read.
  void make_ready(const fs::path& d) {
    if (d.empty() || ready.count(d)) return;
    ready.insert(d);
    if (!sweeps) return;
    // Beside other desks, in a write step and holding the lock of the
    // files that are not tables: no desk is half-way through writing a
    // file beside the one it replaces (an index, a lookup array).
    if (steps.shared()) {
      steps.writing(kStampFile);
      steps.desks()->lock_files();
      struct Unlock {
        OfficeDesks* d;
        ~Unlock() { d->unlock_files(); }
      } unlock{steps.desks()};
      recover_directory(d);
      return;
    }
    recover_directory(d);
  }
  Stamps& stamps_of(const fs::path& d) {
    auto it = stamps.find(d);
    if (it == stamps.end()) {
      it = stamps.emplace(d, Stamps()).first;
      it->second.load(d);
    }
    return it->second;
  }
};

// The stamp file written when a stamp moved (by one desk at a time).
inline void save_stamps(Shared& sh, Stamps& stamps) {
  if (stamps.changed() && sh.steps.shared()) sh.steps.writing(kStampFile);
  stamps.save();
}

// An open index file with the key it is built by: pieces of the record's
// bytes, or the builder of a registered key.
struct OpenIndex {
  NtxFile file;
  KeyDef def;
  struct Piece {
    size_t at;
    size_t len;
    bool upper;
  };
  std::vector<Piece> pieces;
  bool native = false;
  size_t key_len = 0;
};

struct Area::Impl {
  Shared* ws = nullptr;
  std::optional<DbfTable> table;
  std::string alias;
  std::vector<OpenIndex> indexes;
  int order = 0;
  uint32_t recno = 1;
  bool eof = true;
  bool bof = true;
  bool found = false;
  std::optional<Condition> filter;
  std::optional<Condition> locate;

  // The current record as the area holds it, and its changes not yet written.
  std::string rec;
  uint32_t rec_of = 0;                           // the record `rec` holds (0: none)
  bool dirty = false;                            // `rec` differs from the record in the file
  bool changing = false;                         // a change of the record is under way (orig, held)
  bool new_record = false;                       // the change began with an append
  bool appended = false;                         // the new record is in the file and counted
  std::string orig;                              // the record as in the file before the change
  std::vector<std::optional<std::string>> held;  // the key each index holds for it
  bool wrote = false;                            // this program changed the table while it was open

  // The place of the walk in the controlling index.
  ntx::Path path;
  uint64_t path_gen = 0;
  int path_order = -1;
  uint32_t path_recno = 0;
  int direction = 0;  // of the steps counted below
  uint64_t steps = 0;

  // The table, read inside a step when other desks share the office (the
  // first touch after a step ended begins the next one).
  DbfTable& t() {
    if (!table) fail("no table in use in this work area");
    ws->steps.reading();
    return *table;
  }
  const DbfTable& t() const {
    if (!table) fail("no table in use in this work area");
    ws->steps.reading();
    return *table;
  }
  int field(std::string_view name) const {
    int i = t().field_index(name);
    if (i < 0) fail(alias + ": no field " + base::upper(name));
    return i;
  }
  OpenIndex* controlling() {
    ws->steps.reading();
    return order >= 1 && order <= static_cast<int>(indexes.size()) ? &indexes[order - 1] : nullptr;
  }
  uint32_t count() const { return t().count(); }
  // A new record not yet written: held in `rec` alone, numbered after the
  // table's last record.
  bool pending_append() const { return new_record && !appended; }
  void forget_place() { path_order = -1; }
};

// Whether a change of the area's record is under way; the workspace counts
// them, so that writing them all is nothing when there are none.
inline void set_changing(Area::Impl& a, bool on) {
  if (a.changing == on) return;
  a.changing = on;
  if (on)
    ++a.ws->changing;
  else
    --a.ws->changing;
}

// Before the area's table or its indexes are written: a write step on a
// shared office, which first drops what the workspace holds of the tables
// other desks changed.  Nothing is read for the write before it.
inline void writing(Area::Impl& a) {
  if (a.ws->steps.shared()) a.ws->steps.writing(a.alias);
}

// What the engine's own functions reach of an area.
struct AreaAccess {
  static Area::Impl& of(Area& a) { return *a.impl_; }
  static Area make(Shared* ws) {
    Area a;
    a.impl_->ws = ws;
    return a;
  }
};

using Impl = Area::Impl;

// ---- the current record ----

inline const std::string& record(Impl& a) {
  if (a.rec_of != a.recno) {
    a.rec.resize(a.t().record_length());
    a.t().read_record(a.recno, a.rec.data());
    a.rec_of = a.recno;
  }
  return a.rec;
}

inline std::string key_of(Area& area, Impl& a, OpenIndex& ix, const char* rec) {
  std::string key;
  if (ix.native) {
    key.reserve(ix.key_len);
    for (const auto& p : ix.pieces) {
      size_t at = key.size();
      key.append(rec + p.at, p.len);
      if (p.upper) to_upper(key.data() + at, p.len);
    }
  } else {
    // A registered builder reads the area's current record.
    (void)a;
    key = ix.def.build(area);
  }
  key.resize(ix.key_len, ' ');
  return key;
}

inline void set_eof(Impl& a) {
  a.eof = true;
  a.recno = a.count() + 1;
  a.forget_place();
}

// ---- field values ----

// A field of record bytes as the area reads it: a text in code page 437, a
// memo's text, other fields as stored.
inline std::string field_text(const Impl& a, int f, std::string_view rec) {
  const FieldDef& d = a.t().fields()[static_cast<size_t>(f)];
  std::string_view raw(rec.data() + a.t().offset(f), static_cast<size_t>(d.width));
  if (d.type == FieldType::Memo) return to_437(a.t().memo(raw), a.t().code_page());
  if (d.type == FieldType::Character) return to_437(raw, a.t().code_page());
  return std::string(raw);
}

// A field's text as a number (data/numbers.h), the table's error for one
// that holds none.
inline base::Decimal number_of(const Impl& a, std::string_view field, std::string_view s) {
  auto v = field_number(s);
  if (!v)
    fail(a.alias + ": field " + base::upper(field) + " holds \"" + std::string(s) +
         "\", not a number");
  return *v;
}

inline bool logical_of(const std::string& s) {
  return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
}

// ---- across the rooms ----

// The key of an index resolved against a table's fields: pieces of the
// record's bytes.  base::DataError when the table lacks a field of it
// (area_files.cpp).
OpenIndex resolve_key(const DbfTable& t, const KeyDef& def, const std::string& file_name,
                      const std::string& alias);
void open_index_file(Impl& a, OpenIndex& ix, const fs::path& path);
// Every open index of the area rebuilt from `t` beside its file; gives the
// (new file, old file) pairs (area_files.cpp).
std::vector<std::pair<fs::path, fs::path>> build_beside(Area& area, Impl& a, const DbfTable& t);
// The same for records appended: the keys of the area's table from
// record `from` on merged with the entries each index holds, those of
// every record before it (built over every record where an index holds
// others).  The files come out as a build over every record makes them.
std::vector<std::pair<fs::path, fs::path>> merge_beside(Area& area, Impl& a, uint32_t from);
// The records a scope command reaches, in the area's order
// (area_conditions.cpp).
std::vector<uint32_t> in_scope(Area& area, const Predicate& p, bool rest);

}  // namespace data
