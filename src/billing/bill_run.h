// The bill run: the dialogue that chooses the casefiles to print and prints
// a client bill (BILL) or an office preview (BILL2) for each.
//
// Casefiles are chosen by number, ticked in the client list, or as a range
// of numbers (all of them when no beginning number is typed).  A carried
// casefile (second character of its number "4" or "8": its entries survive
// the month-end close in CODEFIVE) is billed only when chosen alone by
// number; runs over several casefiles pass over it.
#pragma once
#include <cstddef>

#include "run/run.h"
#include "ui/picklist.h"

namespace billing {

// The tick of a client line in the multiple choice: character 12 of the
// line (CP437 check mark when ticked, "-" when not).
constexpr size_t kTickColumn = 11;
constexpr char kTicked = '\xFB';
constexpr char kUnticked = '-';

// The dialogue, pass after pass, until Esc; then the logo screen is back.
// M_REVIEW true prints office previews, false client bills.  The four work
// areas of the Clients menu are open.
void BB(run::Run& run, bool M_REVIEW);

// The client list with ticks (Space ticks or unticks a line, F5 ticks all,
// F6 unticks all, Enter prints the ticked casefiles, Esc leaves).  No tick
// survives it.
void MULTISEL(run::Run& run, bool M_REVIEW);

// Where the multiple-choice list stands, so that it reopens there after
// each key: the element (1-based) and its row in the window.
struct ListPlace {
  int MEL = 1;
  int MRE = 1;
};

// The key callback of the multiple-choice list: remembers element and row
// and chooses, so every key the list hands over ends it.
ui::PickAnswer GETFIELD(ListPlace& place, ui::PickMode mode, int element, int row);

}  // namespace billing
