// The printed casefile lists of the Casefiles print menu: the long list of
// open casefiles (a block each, with address, phones and notes), the short
// list (one line each, two columns), and the lists of closed casefiles by
// name and by file number.  Each leaves CURRENT selected, ordered CURRNMBR,
// CURRNAME, on its first record, with the logo screen back.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "run/run.h"

namespace casefiles {

// The long list, in name order.  Enter or Esc while it prints ends it after
// the current page's bottom line and form feed.
void CL_LIST(run::Run& run);

// The short list, in name order.  Esc while it prints ends it (the closing
// carriage return and form feed still go out).
void PC3(run::Run& run);

// The closed casefiles by name (PC4) and by file number (PC5), 27 a page.
void PC4(run::Run& run);
void PC5(run::Run& run);

// The lines a memo text prints as: each hard line (ended by CR LF) wrapped
// into lines of at most `width` columns, broken after the last blank that
// lets a line fit (or at `width` inside a longer word), tabs taken to the
// next stop every `tab` columns.  Trailing blanks of the text are left out
// first, so a blank memo gives no line.  Lines keep no trailing blanks.
std::vector<std::string> memo_lines(std::string_view text, int width, int tab);

// How many casefiles the left and the right column of each page of the
// short list take, for `total` casefiles: the first page 52 and 52; a
// remainder R of at most 103 goes on one more page, INT(R/2) + 1 on the
// left and the rest on the right; a larger remainder fills whole pages of
// 52 and 52 until what is left takes that last split.
struct ShortPage {
  int left = 0;
  int right = 0;
};
std::vector<ShortPage> short_list_pages(int total);

}  // namespace casefiles
