// What a start does, before anything reads the tables, for an office whose
// last run was cut short (killed, the power gone, a failure): the step that
// was under way is finished, a print job cut short is taken out of its
// file, and after an unclean end every index and the client array are made
// again from the tables.
#pragma once
#include <string>
#include <vector>

#include "run/run.h"

namespace app {

// Finishes what an interrupted run left under way: the step of the journal
// (the month-end close, a restore of carried entries, the docket removal),
// a move of closed casefiles, a print job cut short.  Every table is closed
// afterwards.  Gives one line for each thing done.
std::vector<std::string> finish_interrupted(run::Run& run);

// After an unclean end: each table holding bytes past the records its
// header counts (an append cut short) cut back to them; one line for each
// ("SERVICE.DBF: 75 bytes past its 8 records cut off").
std::vector<std::string> cut_uncounted_tails(run::Run& run);

// Each memo file of the office whose header names a next free block past
// its end (cut short, or its header damaged) mended; one line for each
// ("CURRENT.DBT damaged or cut short: next free block 4294967295 set to
// 3"; the memos it no longer holds read as damaged).
std::vector<std::string> mend_memo_headers(run::Run& run);

// Every index file rebuilt (the reindex box), with the index files the
// reindex leaves to their owners (CODE1, CODEFIVE) as well.
void rebuild_every_index(run::Run& run);

}  // namespace app
