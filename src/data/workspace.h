// The table engine's working surface: up to 255 work areas, each holding one
// open DBF table with its open NTX indexes (the first controls the order),
// a record pointer and the eof/bof/found flags.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/decimal.h"
#include "data/errors.h"
#include "data/table_def.h"

namespace data {

class Area;
class OfficeDesks;
using Predicate = std::function<bool(const Area&)>;

// A condition text of the program with the predicate that evaluates it.
// Texts are fixed; there is no expression evaluator.
struct Condition {
  std::string text;
  Predicate test;
};

class Area {
 public:
  bool used() const;
  const std::string& alias() const;  // the table name, upper case
  const std::vector<FieldDef>& fields() const;
  bool has_field(std::string_view name) const;

  // Navigation in the controlling index's order (record order with none).
  // Every move but a seek or a locate clears the found flag.
  void go_top();
  void go_bottom();
  void go_to(uint32_t recno);
  void skip(int n = 1);
  // Seek in the controlling index: a shorter key finds the first key that
  // begins with it; a longer one is cut to the key's length.  Not found
  // leaves the area at end of file.
  bool seek(std::string_view key);
  void set_order(int n);  // 0 record order, 1.. the open indexes
  int order() const;

  uint32_t recno() const;  // reccount() + 1 at end of file
  uint32_t reccount() const;
  bool eof() const;
  bool bof() const;
  bool found() const;
  bool deleted() const;

  // Field values of the current record, by name (any case).  At end of
  // file every field reads blank.
  std::string str(std::string_view field) const;  // C padded; M the memo text; others as stored
  base::Decimal num(std::string_view field) const;
  base::Date date(std::string_view field) const;
  bool logical(std::string_view field) const;

  // The current record's bytes as the table holds them, its changes not
  // yet written included (RecordReader reads its fields); empty at end of
  // file.  Good until the area moves or changes.
  std::string_view record_bytes() const;

  // Every record the area shows (not hidden as deleted, passing the
  // filter) in record order, read in large pieces past the block cache:
  // fn(recno, the record's bytes).  The current record's changes are
  // written first; the area stays where it was.  RecordReader reads the
  // fields of the bytes.
  void scan(const std::function<void(uint32_t, std::string_view)>& fn);
  // The same records in runs of neighbours: fn(first recno, n, the n
  // records side by side), for a reader that goes through many records
  // with little work on each.
  void scan_runs(const std::function<void(uint32_t, uint32_t, const char*)>& fn);
  bool filtered() const;  // a filter is set

  // Replacing keeps every open index of the area current.  At end of file
  // nothing changes; a number too wide for its field raises
  // base::DataError and leaves the field as it was.  The changes of one
  // record are gathered and written together (the record in one write, then
  // the index entries that moved) when the area moves, when another command
  // of the area runs, at any call of the workspace (select, current, use,
  // close ...), before the program waits for a key (Workspace::commit_all),
  // or at commit().  The index entries of a record the table has follow
  // every replace at once; those of a new record are made at its commit.
  // C cut/padded, M; N a number's text (blanks: the number left blank).
  void replace(std::string_view field, std::string_view text);
  void replace(std::string_view field, base::Decimal v);
  void replace(std::string_view field, base::Date v);
  void replace(std::string_view field, bool v);
  // A text literal is a text, not a logical.
  void replace(std::string_view field, const char* text) { replace(field, std::string_view(text)); }
  // A number by the field's place in fields() (as RecordReader::field
  // gives it), for a caller that replaces the same fields many times.
  void replace_field(int field, base::Decimal v);

  // A blank record after the last one, the area's current record at once
  // (reccount() counts it): the files have it only from its first commit,
  // which writes it whole (record and end mark, then the count in the
  // header, then its index entries).  Until then another reader of the
  // table does not see it, and a kill leaves nothing of it.
  void append_blank();
  void delete_record();  // written at once, with the record's other changes
  void recall();
  // Writes the current record's changes now.  A write that fails raises
  // base::FileError with the system error number and keeps the changes, so
  // that commit() can be tried again (after the user freed space); nothing
  // is half stored: a new record is counted only once it is all written.
  void commit();
  // Forgets the current record's changes not yet written (a new record is
  // taken back); what a commit that failed half-way had written is undone.
  void drop_changes();
  // The table back to its first `keep` records: the records after them
  // are taken back, the last first, with their index entries, and so is a
  // change not yet written (drop_changes).  For a group of new records that
  // could not all be written.  A write that fails raises base::FileError;
  // calling again finishes the work.  The area is then at end of file.
  void drop_appended(uint32_t keep);
  // A new table file (and new index files for the open indexes, and for a
  // zap a new memo file) written beside the old ones, then all renamed into
  // place together: after a kill the next start finishes the renames.
  void pack();
  void zap();
  // The records `p` picks removed, as a pack removes the marked ones; every
  // other record stays, a deleted-marked one with its mark.
  void remove_where(const Predicate& p);

  // INDEX ON: builds the file over every record and makes it the area's
  // only open index.  The key text must be one the engine knows.  The new
  // file is written beside the old one and renamed over it.
  void create_index(std::string_view file, std::string_view key_text);
  void reindex();
  // Every change reaches the files as it is made; this also syncs the
  // table, its memo file and its index files to the disk.
  void flush();
  // The open index files' key texts, in order (1 first).
  std::vector<std::string> index_keys() const;

  void set_filter(Condition c);  // navigation skips records that fail it
  void clear_filter();
  bool locate(Condition c);  // from the top; found() tells
  bool continue_locate();

  // Record-scope commands over all records (rest = from the current one).
  int count(const Predicate& p, bool rest = false);
  void delete_where(const Predicate& p, bool rest = false);
  void replace_where(const Predicate& p, const std::function<void(Area&)>& change,
                     bool rest = false);
  // Many records changed in one go (the balances of the month-end close):
  // `change` is called with each record of `recnos`
  // (rising record numbers) as the current record and replaces its
  // fields; the changed records are written a run at a time, records side
  // by side in one write.  Index entries follow each change as replace
  // makes them.  A write that fails raises base::FileError: the records of
  // the runs written before it keep their changes, the others are as they
  // were.  The area goes back to the record it was on.
  void change_records(const std::vector<uint32_t>& recnos,
                      const std::function<void(Area&)>& change);
  // COPY TO: a new table with this table's fields, holding the matching
  // records; a record marked deleted stays marked in the copy.
  void copy_to(std::string_view table, const Predicate& p);
  // APPEND FROM: the records of another table, field by field under the
  // same names, each keeping its deletion mark.  `finish`, when given, is
  // called with the source area on each record taken and the new record's
  // bytes in this table's layout, its fields of the same names copied: it
  // may write this table's other fields into them (RecordReader::offset
  // gives where they are), in the field's own form.
  using Finish = std::function<void(const Area& from, std::string& record)>;
  void append_from(std::string_view table, const Predicate& p = nullptr,
                   const Finish& finish = nullptr);

  struct Impl;  // the engine's own state of the area

 private:
  friend class Workspace;
  friend class RecordReader;
  friend struct AreaAccess;
  std::unique_ptr<Impl> impl_;
  Area();
  void keep_only(const std::vector<uint32_t>& keep);

 public:
  ~Area();
  Area(Area&&) noexcept;
  Area& operator=(Area&&) noexcept;
};

// The fields of the record bytes Area::scan gives, read as Area::str, num,
// date and logical read the current record's, each field found by name
// once.  The area keeps its table open while the reader is used.
class RecordReader {
 public:
  explicit RecordReader(const Area& area);
  // The field's number; base::DataError when the table has no such field.
  int field(std::string_view name) const;
  std::string_view raw(std::string_view rec, int f) const;  // the field's bytes as stored
  std::string str(std::string_view rec, int f) const;
  void str(std::string_view rec, int f, std::string& out) const;  // into `out`, reusing its room
  base::Decimal num(std::string_view rec, int f) const;
  base::Date date(std::string_view rec, int f) const;
  bool logical(std::string_view rec, int f) const;
  static bool deleted(std::string_view rec) { return !rec.empty() && rec[0] == '*'; }
  size_t record_length() const;  // the bytes of one record
  size_t offset(int f) const;    // where the field's bytes begin in a record

 private:
  const Area::Impl* a_;
};

class Workspace {
 public:
  explicit Workspace(std::filesystem::path directory);
  ~Workspace();

  // The default directory: every file name is looked up here, ignoring case.
  void set_directory(std::filesystem::path dir);
  const std::filesystem::path& directory() const;

  void select(int area);                // 1..255
  void select(std::string_view alias);  // an open table's name
  int selected() const;
  int next_free_area() const;
  Area& current();
  Area& operator[](std::string_view alias);
  Area& area(int n);

  // USE: opens the table (and its memo file) in the selected area with the
  // given index files, replacing what was open there.  A file that cannot be
  // opened raises base::FileError with its name and the system error number.
  void use(std::string_view table, const std::vector<std::string>& indexes = {});
  void close();  // the selected area
  void close_all();
  void flush();       // every open area's files synced to the disk
  void commit_all();  // every open area's record changes written (Area::commit)
  // Whether some area has record changes not yet written.
  bool changes_pending() const;
  // Every open area's record changes not yet written are forgotten
  // (Area::drop_changes), none written first: what a screen was storing
  // when the user gave up a write that failed.
  void drop_all_changes();

  // A table another program changed since this program last wrote it is
  // noticed when it is opened, before any index of it is read: this
  // program compares the table file's inode, size and time of last change
  // (one stat) with what it noted when it last closed the table after
  // writing it.  `handler` is then called with the table's name (its
  // indexes are not open yet; it may rebuild them and the lookup arrays);
  // without a handler the office's index files of the table are rebuilt.
  using OutsideChange = std::function<void(Workspace&, const std::string& table)>;
  void on_outside_change(OutsideChange handler);

  // A table file this program put into place itself, renamed in rather
  // than written through a work area (the month-end close's new CURRENT and
  // SERVICE), is its own: its stamp is taken now, so that no open takes it
  // for another program's change.
  void stamp_own(std::string_view file);

  void set_deleted(bool hide);  // SET DELETED
  bool deleted_hidden() const;

  bool file_exists(std::string_view name) const;  // in the default directory
  bool erase(std::string_view name);

  // Creates an empty table (DBF, and DBT when it has memo fields).
  void create_table(const TableDef& def);

  // Long work over a whole table (an index built) tells how far it is:
  // the table, the records done and the records in all, now and then
  // (every few thousand records) and once at the end.  Nothing by default.
  using Progress = std::function<void(std::string_view table, uint32_t done, uint32_t total)>;
  void set_progress(Progress progress);

  // Several desks on one office: the tables are shared with the other
  // desks through `desks` (this program's hold on the office's lock file),
  // nullptr for an office this workspace has alone.  Every read and write
  // then happens in a step (data/desk_steps.h): the first touch of a table
  // after a step ended begins the next, which first reads again what
  // other desks changed (table blocks, counts, index pages); a write step
  // takes its record numbers and writes its records and index entries
  // before it lets go.
  void share(OfficeDesks* desks);
  OfficeDesks* desks() const;
  // The step at an end, before the program waits for a key: every record
  // change written (commit_all), the other desks told what was written,
  // every lock let go.  Nothing on an office not shared.
  // `commit`: false when the caller has written them (or left them for the
  // user's answer to a failed write: they are written in a later step).
  void end_step(bool commit = true);
  // A read step begun now, before the program draws its next screen: the
  // tables other desks changed are read again and `on_desk_change` is told
  // of each of them (the lookup arrays made from them); the tables of a
  // desk killed in a write step get their indexes rebuilt first.
  // `to_write`: the step is to write at once (a post stored), and takes the
  // office's write lock from its start rather than after a read.
  void begin_step(bool to_write = false);
  using DeskChange = std::function<void(Workspace&, const std::string& table)>;
  void on_desk_change(DeskChange handler);

  // While it lives the work is one write step on a shared office: closing
  // the tables does not end it (a wait for a key still does, and the
  // next touch of a table begins a write step again).  For work no other
  // desk's step may come between (the start's repairs after an unclean
  // end: the tails cut, every index made again).
  // A workspace a program opens beside its main one (the lookup arrays
  // made again, a killed desk's indexes rebuilt): the main one saw to the
  // directories' leftovers at its start, and on a shared office another
  // desk's file may be half written beside its table now, so this one
  // removes none.
  void beside_another();

  class WriteStep {
   public:
    explicit WriteStep(Workspace& db);
    ~WriteStep();
    WriteStep(const WriteStep&) = delete;
    WriteStep& operator=(const WriteStep&) = delete;

   private:
    Workspace& db_;
  };

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Key texts the engine knows, with their builders and key lengths, as the
// index files carry them ("file_nmbr+DTOS(DATE)").  Compared ignoring case.
struct KeyDef {
  std::string text;
  int length;
  std::function<std::string(const Area&)> build;
};
const KeyDef* find_key(std::string_view text);
void register_key(KeyDef def);

}  // namespace data
