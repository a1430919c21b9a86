// The journal of a step that changes several files (the month-end close,
// the restore of carried entries, closing casefiles, the docket removal).
// Before the step changes anything it writes its intent, with what it needs
// to finish, to LAWDESK.JNL in the data directory; after each stage it
// marks the stage done; when the last stage is done the journal goes.  A
// start that finds a journal finishes the step from the first stage not
// done, before anything else reads the tables (run/recovery.h).  Each
// stage is written so that doing it again after an interruption leaves
// the same files, so nothing is ever applied twice.
//
//   run::Step step(run::journal_dir(run), "CLOSE", {{"codefive", "120"}});
//   ... the first stage ...  step.done("balances");
//   ... the next stage ...   step.done("carried");
//   step.finish();
//
// The file is text: "STEP name" on the first line, then the step's
// "key value" lines, then one "DONE stage" line per stage done.  The lines
// before the first DONE are written whole (a new file synced and renamed
// into place); each DONE line is appended and synced.  A last line cut
// short by a crash is no line.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/workspace.h"

namespace run {

inline constexpr const char* kJournalFile = "LAWDESK.JNL";

using JournalLines = std::vector<std::pair<std::string, std::string>>;

// A journal as read back at start-up.
class Journal {
 public:
  // The journal of `dir`; none when no step is under way.  base::DataError
  // when the file is there but is not a journal.
  static std::optional<Journal> read(const std::filesystem::path& dir);

  const std::string& step() const { return step_; }
  // The first value of `key` ("" when there is none), every value of it.
  std::string value(std::string_view key) const;
  std::vector<std::string> values(std::string_view key) const;
  bool done(std::string_view stage) const;

 private:
  std::string step_;
  JournalLines lines_;
  std::vector<std::string> done_;
};

// A step under way.  The journal is written when the step is made and
// stays until finish(): a step left by an error or a kill is finished by
// the next start.
class Step {
 public:
  Step(const std::filesystem::path& dir, std::string_view name, const JournalLines& lines);
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;

  // A line added to the step's record after it began (a bill run notes its
  // bills one by one); kept until sync() writes the lines added so far and
  // makes them durable.
  void add(std::string_view key, std::string_view value);
  // Room for this many bytes of lines to come, so that many lines are
  // added without their text being copied as it grows.
  void reserve(size_t bytes) { added_.reserve(bytes); }
  void sync();
  // Marks a stage done; the files it changed must be synced already.
  void done(std::string_view stage);
  // The step is over: the journal goes.
  void finish();

  // Marks a stage of the journal in `dir` done, and removes it, for the
  // recovery that finishes a step.
  static void mark(const std::filesystem::path& dir, std::string_view stage);
  static void remove(const std::filesystem::path& dir);

 private:
  std::filesystem::path dir_;
  std::string added_;  // lines added and not yet written
};

// The fields of `from`'s current record written into `to`'s by name (the
// fields both tables have), with its deletion mark: a record copied as
// APPEND FROM copies it.
void copy_record(data::Area& to, const data::Area& from);

}  // namespace run
