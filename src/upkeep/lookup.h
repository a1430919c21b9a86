// The lookup arrays of the pick lists: A1 (client lines from CURRENT), A2
// and A3 (first and second billing codes from TWO), their array files
// NAME.ARR, CODE1.ARR and CODE2.ARR in the program directory, and their
// loading at start-up.
//
// A1 holds a line for every record of CURRENT (deleted ones included), in
// client name order, however many there are.  The screens that add, change
// or remove casefiles keep A1 and NAME.ARR current at once through the
// client_* calls below, so that a new casefile is billed by the next "print
// all" without a rebuild from the Utilities menu.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "run/run.h"

namespace run {

// Rebuild A1, A2, A3 from the tables (data directory) and write their files
// (program directory); each leaves the program directory the default and
// every table closed.  An empty CURRENT gives an empty A1.
void MAKE_NAME(Run& run);
// A1 and its keys made again from CURRENT in the data directory, without
// writing NAME.ARR: for another desk's change of CURRENT, whose desk wrote
// NAME.ARR with it (an unclean end of that desk makes it again at the next
// start).
void read_client_array(Run& run);
void MAKE_1CODE(Run& run);
void MAKE_2CODE(Run& run);

// Start-up: each array from its file when the file is there, otherwise
// rebuilt.  A file that cannot be read back (short, malformed) is rebuilt
// as well, with one line saying so (row 0, or `said`); with `rebuild` (after an
// unclean end, when a file may be older than its table) every one is.
// Leaves the program directory the default.
// With `said`, the line for an array file that could not be read and was
// rebuilt goes there (for the start to show with its other lines) instead
// of row 0.
void load_arrays(Run& run, bool rebuild = false, std::vector<std::string>* said = nullptr);

// The line of A1 for CURRENT's record: name (10), " - ", reference (10),
// blank, file number.
std::string client_line(const data::Area& current);

// The casefile the CURRENT area `current` stands on was just appended: its
// line goes into A1 at its place in name order and NAME.ARR is written.
// The area's record pointer and index order are as they were afterwards.
void client_added(Run& run, data::Area& current);

// The name, reference or number of the casefile `current` stands on was
// changed: its line is replaced and moved to its new place in name order,
// and NAME.ARR is written.
void client_changed(Run& run, data::Area& current);

// The records of CURRENT with these numbers (as they were numbered before
// the pack) were packed away: their lines leave A1, and NAME.ARR is
// written.  Call it right after the pack, with CURRENT open in some area.
void clients_packed(Run& run, const std::vector<uint32_t>& packed_away);

}  // namespace run
