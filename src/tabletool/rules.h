// What the office's tables may hold beyond each field's type, as the
// program's screens keep them: one record per casefile number in CURRENT
// (never a blank one), one record per billing code in TWO, entries
// (SERVICE, CODEFIVE) of a casefile of CURRENT and of a kind SER, EXP or
// PAY, docket times of a 24-hour clock or "REM  ", and no control
// characters (a tab, a line feed, a bell) inside a character field.  The
// import refuses a file that breaks them and the check reports a table
// that does, both by the place of each fault.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/table_def.h"

namespace tabletool {

// A casefile number or code (at most eight characters, trailing blanks
// left out) as one number, for sets of them that stay small on a large
// office; and back.
uint64_t packed_key(std::string_view text);
std::string unpacked_key(uint64_t key);

class Rules {
 public:
  // The rules of `table` over records of `fields`.
  Rules(std::string table, const std::vector<data::FieldDef>& fields);

  // The casefile numbers of CURRENT (packed_key of each record's
  // FILE_NMBR), which the entries must name.  Without a call every entry
  // names an unknown casefile.
  void set_casefiles(std::vector<uint64_t> numbers);
  // Whether the table's records name casefiles of CURRENT.
  bool names_casefiles() const {
    return nmbr_ >= 0 && (table_ == "SERVICE" || table_ == "CODEFIVE");
  }

  // A fault of a record: the field (into `fields`), what is wrong, and
  // whether it is an entry of a casefile CURRENT lacks (which the import's
  // --force takes).
  struct Fault {
    int field = -1;
    std::string what;
    bool unknown_casefile = false;
  };
  using Report = std::function<void(int64_t place, const Fault&)>;

  // One record: `text(i)` is field i as stored (code page 437, blanks
  // that pad it or none), `place` what the faults are told at (a line of a
  // file, a record number).  Faults of the record alone are told at once;
  // those between records (a number twice) when finish() is called.
  void record(const std::function<std::string(int field)>& text, int64_t place,
              const Report& report);
  // The casefile number or code of a record already in the table, at
  // `place` (below 0, in record order), which a record given to record()
  // may not repeat; such records are never told themselves.
  void add_existing(std::string_view text, int64_t place);
  // The second and later record of each casefile number or code held
  // twice, told at their place (the first one's place in the text).
  // `first_where` says a place as the messages give it.
  void finish(const std::function<std::string(int64_t place)>& first_where, const Report& report);

  // The entries told as naming a casefile CURRENT lacks.
  size_t unknown_casefiles() const { return unknown_; }

 private:
  std::string table_;
  std::vector<data::FieldDef> fields_;
  int nmbr_ = -1;    // FILE_NMBR
  int unique_ = -1;  // the field that is one per record (CURRENT's number, TWO's code)
  int kind_ = -1;    // KIND of an entry
  int time_ = -1;    // TIME of a docket entry
  std::vector<uint64_t> casefiles_;                 // sorted
  std::vector<std::pair<uint64_t, int64_t>> keys_;  // the unique field's key, place
  size_t unknown_ = 0;
};

// What is wrong with a character field's text that no screen lets in (a
// control character: "holds a tab"), empty when nothing is.
std::string control_fault(std::string_view text);

}  // namespace tabletool
