// Closing casefiles.  The user picks open casefiles one at a time (by name
// or file number, or from the client pick list) and confirms each; a
// confirmed casefile is marked deleted in CURRENT with its entries in
// SERVICE and CODEFIVE.  Leaving the screen moves every marked casefile to
// CLOSED and removes it and its entries for good.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "run/run.h"

namespace casefiles {

// `search_index` is the index of CURRENT that gives the search order
// ("currname" or "currnmbr"), `second_index` the other one.  Leaves CURRENT
// selected, ordered CURRNMBR, CURRNAME, on its first record.
void CLOSEDC(run::Run& run, std::string_view search_index, std::string_view second_index);

// The move of the marked casefiles, one stage a function, each leaving the
// tables closed.  The move keeps its progress in the file CLOSING.MEM of the
// data directory, so that a move that was interrupted is finished (never
// done twice) by the next visit of the closing screen:
//
//   copy_marked       CURRENT's marked records, in the controlling order,
//                     into a new TEMP; then the progress says Append.
//   append_to_closed  TEMP's records into CLOSED, unmarked, at the places
//                     after the records CLOSED had before (so a repeated
//                     append writes the same places again); then Pack.
//   pack_tables       CURRENT packed, TEMP erased, the moved casefiles'
//                     entries (marked or not) taken out of SERVICE and
//                     CODEFIVE, every other entry kept as it is (a
//                     deleted-marked one with its mark); the moved
//                     casefiles leave the client array A1 and NAME.ARR.
//   reindex_tables    every index rebuilt; then the progress file goes.
namespace closing {

constexpr const char* kProgressFile = "CLOSING.MEM";
// The move's step in the journal of the data directory (office/journal.h),
// with the controlling index of CURRENT ("order") and the second one
// ("second"): a move killed before its progress file was written is done
// again from the marked casefiles by the next start.
constexpr const char* kMoveStep = "CLOSING";

struct Progress {
  enum class Stage { Append, Pack } stage = Stage::Append;
  uint32_t closed_before = 0;  // CLOSED's record count before the append
  uint32_t moving = 0;         // casefiles being moved
};

// The progress of a move under way, none when no move is.
std::optional<Progress> read_progress(run::Run& run);

// Each stage; the progress file tells which one comes next.  CURRENT must
// be selected, in its controlling order, for copy_marked.
Progress copy_marked(run::Run& run);
void append_to_closed(run::Run& run, const Progress& progress);
void pack_tables(run::Run& run, const Progress& progress);
void reindex_tables(run::Run& run);

// From the stage `progress` names to the end: the stages, then the casefile
// tables opened again in their areas with the loading words on row 22.
void finish_move(run::Run& run, Progress progress);

// Finishes a move that was interrupted; true when there was one.
bool finish_interrupted_move(run::Run& run);

}  // namespace closing

}  // namespace casefiles
