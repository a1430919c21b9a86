// Choosing the printer: the list of printer definitions (DBPRINT, kept as
// PRINTER.ARR in the program directory), the settings made from the chosen
// definition, the port menu, and PRINTER.SYS, which holds the PR_ values
// between runs.  Reports send control codes through PRINTCODES only.
#pragma once
#include <string>
#include <string_view>

#include "run/run.h"

namespace printer {

// The whole selection: list, choice, settings, port, PRINTER.SYS.  Esc in
// the list keeps the printer as it was (nothing is asked or written).
// Leaves the program directory as the default; the caller sets it back.
void PTR_LOOK_U(run::Run& run);

// Builds PRINTER.ARR (program directory) from the PTR_DESC of every DBPRINT
// record (data directory), in stored order.
void GET_PR_ARR(run::Run& run);

// The 23 printer settings from the current record of the selected area (the
// DBPRINT record found); at end of file every setting is empty.
void PTR_SET_UP(run::Run& run);

// The port menu: sets PR_PORT (Esc keeps it) and opens that port.
void PTR_PORT(run::Run& run);

// The bytes a code text stands for: "027/069" gives 27 and 69.  Each code
// is read from position 1 + 4 x (i - 1), three characters wide; blanks at
// both ends of the result are dropped.
std::string M_STORE_PA(std::string_view text);

// How many times `pattern` occurs in `text`, overlapping occurrences
// counted; 0 for an empty pattern.
int OCCURENCE(std::string_view pattern, std::string_view text);

// Sends control codes to the printer without moving the print position;
// returns the empty text, so it can stand as the text of a printed item.
std::string PRINTCODES(run::Run& run, std::string_view bytes);

// Restores PRINTER.SYS from the program directory into run.pr, when the
// file is there.
void load_printer(run::Run& run);

// Restores PRINTER.SYS from the program directory and opens the port it
// names, as start-up and the Utilities menu do after a selection; a failure
// is reported under `proc`, the procedure doing it.
void start_printer(run::Run& run, const char* proc = "MAIN");

// Makes run.printer print to the port named by run.pr.PR_PORT.  A name that
// is not one of LPT1, LPT2, LPT3, COM1, COM2 (an unselected printer
// included) is taken as LPT1.  A destination that cannot take a job asks
// the run's "printer not ready" retry question.
void open_port(run::Run& run);

// Ends a job still open (delivered, with the retry question on failure) and
// lets the port go.  The program calls it before the run ends, so that no
// delivery is left to the print device's destructor, when nobody can be
// asked any more.
void close_port(run::Run& run);

// Writes the PR_ values to PRINTER.SYS in the current default directory.
void save_printer(run::Run& run);

}  // namespace printer
