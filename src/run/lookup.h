// The lookup arrays of the pick lists: A1 (client lines from CURRENT), A2
// and A3 (first and second billing codes from TWO), their array files
// NAME.ARR, CODE1.ARR and CODE2.ARR in the program directory, and their
// loading at start-up.
#pragma once
#include <string>
#include <vector>

#include "run/run.h"

namespace run {

// Rebuild A1, A2, A3 from the tables (data directory) and write their files
// (program directory); each leaves the program directory the default and
// every table closed.
void MAKE_NAME(Run& run);
void MAKE_1CODE(Run& run);
void MAKE_2CODE(Run& run);

// Start-up: each array from its file when the file is there, otherwise
// rebuilt.  Leaves the program directory the default.
void load_arrays(Run& run);

// The line of A1 for CURRENT's record: name (10), " - ", reference (10),
// blank, file number.
std::string client_line(const data::Area& current);

}  // namespace run
