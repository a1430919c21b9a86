// The monthly docket printout of the docket print menu ("Date"): the run
// dialog and, for the attorney, each month's grid with its critical
// deadlines and, after all months, each month's general reminder list.
// The secretary's form is PTICKLER (docket/ptickler.h).
//
// The print menu calls M_DPD with REMCAL open in date order and TCODE2
// true: the first month printed in a run opens with the three-month page
// and the past self-imposed deadlines, and clears TCODE2; every run ends by
// setting it again.
#pragma once
#include "docket/month_pages.h"
#include "run/run.h"

namespace docket {

// The run dialog (start date, number of months, attorney or secretary)
// and the runs, until Esc.
void M_DPD(run::Run& run);

// One attorney month: the opening pieces, the title and the list of the
// month's critical deadlines from m.list_start to m.last, then the eject.
void NEWPTICK(run::Run& run, DocketMonth& m);

// One month's general reminder list: every entry but the critical
// deadlines from m.list_start to m.last, then the eject.
void ENDPTICK(run::Run& run, DocketMonth& m);

// The page test of the monthly lists: past row 56 the page is ejected and
// printing goes on at row 4, without a heading.
void LINELONG(run::Run& run, int& prow);

}  // namespace docket
