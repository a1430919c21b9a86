/*
 * Makes a dated backup of the named tables in the SCRDATA directory, asking again when a write
 * fails.
 */
#include "run/take_backup.h"

#include <cstdio>

#include "run/failure.h"
#include "run/run.h"

namespace run {
namespace fs = std::filesystem;

std::string backup_stamp(Run& run) {
  base::Date d = run.clock.today();
  int s = run.clock.seconds_of_day();
  char buf[32];
  // Second 45296 of the day gives 12, 34 and 56.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", d.year(), d.month(), d.day(),
                s / 3600, s / 60 % 60, s % 60);
  return buf;
}

fs::path take_backup(Run& run, std::string_view step, const std::vector<std::string>& tables) {
  fs::path data_dir = run.drives.resolve(run.settings.SCRDATA);
  fs::path made;
  with_retry(run, [&] {
    // Each retry takes a new stamp, since the clock is read inside the lambda.
    made = make_backup(data_dir, backup_stamp(run), step, tables, run.drives.backups_kept());
  });
  return made;
}

}  // namespace run
