// The secretary's form of the monthly docket: per month the opening pieces
// of the attorney month (docket/month_pages.h) and then one boxed list of
// every entry from m.list_start to m.last, day by day, the kinds marked,
// critical deadlines in bold, and each planned length drawn as a column of
// half-hour marks.  A long list runs over numbered pages.
#pragma once
#include "base/date.h"
#include "docket/month_pages.h"
#include "run/run.h"

namespace docket {

// The page state of one month's list.
struct SecretaryPage {
  DocketMonth& m;       // m.prow is the print row
  int page = 1;         // counts the pages of the month's list
  base::Date memo_day;  // the day the next continued page names
};

void PTICKLER(run::Run& run, DocketMonth& m);

// The page break between entries: the closing line at the print row, the
// continued line, the eject, and the next page's "Memos continued" line;
// printing goes on at row 7.
void ENDOFPAGE(run::Run& run, SecretaryPage& page);

// The half-hour marks of the current entry (LENGTH above 0): one row per
// half hour after its start time, the last one underlined; past row 55
// they go on on a new page.
void LENGTH1(run::Run& run, SecretaryPage& page);

}  // namespace docket
