// The checks of the office made before the screen opens: the drives and
// port destinations of LAWDESK.CFG, and whether the office can be written.
// Whatever is wrong is named on one line; the user then chooses to start
// anyway (for an office that cannot be written: to run read-only, where
// the menus that only read work and every write says why it is not made)
// or to quit.
#pragma once
#include <filesystem>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "office/drives.h"

namespace run {

// The drives and port destinations of LAWDESK.CFG that cannot be used, one
// text each, as "drive B = /srv/law: not found": a drive whose directory is
// not there or cannot be written, a file port whose file cannot be written
// (or made: its folder is not there or cannot be written), a device port
// that is not there or cannot be written, a print queue (plain or PDF)
// without the system's lp command, a PDF folder that cannot be written or
// made.
std::vector<std::string> config_problems(const Drives& drives);

// The data and program directories of the office started in the start
// directory, as its SCREEN.SYS names them (drive C for both on a first run,
// or when SCREEN.SYS cannot be read: start-up reports that itself).
struct OfficeDirs {
  std::filesystem::path data, program;
};
OfficeDirs office_dirs(const Drives& drives);

// Why the office cannot be written: the first of its data and program
// directories, or of the files lawdesk writes in them, that cannot be, with
// the reason in words ("data directory /srv/law: read-only"); empty when
// all can be written.
std::string read_only_reason(const Drives& drives);

struct StartChoice {
  bool start = true;
  bool read_only = false;  // the user chose to run an office that cannot be written
  int exit_code = 0;       // when not starting: 2
};

// The checks, with the line and the question on `err` and the answer read
// from `in` (y or yes starts; anything else quits).  When `ask` is false
// (standard input is not a terminal) a problem is named and start-up ends.
StartChoice check_office(const Drives& drives, std::istream& in, std::ostream& err, bool ask);

}  // namespace run
