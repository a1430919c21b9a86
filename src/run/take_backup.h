// The backup a procedure takes before a step that removes or rewrites
// entries: office/backup.h's dated backup of the run's data directory, with
// the retry question when a file cannot be written.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "office/backup.h"

namespace run {

struct Run;

// "YYYYMMDD-HHMMSS" of the run's clock.
std::string backup_stamp(Run& run);

// A backup of the tables in the run's data directory before `step`; a file
// that cannot be written shows the failure with the retry question (Y tries
// the whole backup again, N ends the program before the step changes
// anything).
std::filesystem::path take_backup(Run& run, std::string_view step,
                                  const std::vector<std::string>& tables);

}  // namespace run
