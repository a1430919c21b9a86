/*
 * Rebuilds the index files of five tables, one table after another, with a message box showing the
 * step. Each step sets the line number that a failure is reported with, opens its table without
 * naming any index, and creates the indexes on it. The default directory is not set here, so the
 * caller must have made it the one with the tables. Answering N to a failed write leaves by
 * exception: indexes already rebuilt stay, the later ones are not reached.
 */
#include "run/rindex.h"

#include "run/dialogs.h"
#include "run/failure.h"

namespace run {

namespace {

// Each message replaces the last one whole.
void progress(Run& run, std::string_view text) {
  // Clears just the inside of the box RINDEX draws (rows 10 to 13, columns 24 to 56), so the frame
  // stays.
  run.screen.clear(11, 25, 12, 55);
  run.screen.say(11, 26, text);
}

void open_alone(Run& run, std::string_view table) {
  with_retry(run, [&] { run.db.use(table); });
}

// Works on the selected table, so open_alone has to come first.
void create(Run& run, std::string_view file, std::string_view key) {
  with_retry(run, [&] { run.db.current().create_index(file, key); });
}

}  // namespace

void RINDEX(Run& run) {
  Proc proc(run, "RINDEX");
  if (!run.SCR_BACK_G.empty()) run.screen.restore(run.SCR_BACK_G);
  run.screen.clear(10, 24, 13, 56);
  run.screen.box(10, 24, 13, 56, ui::kFrameDouble);
  progress(run, "Rebuilding indexes ... standby");
  run.db.close_all();

  proc.line(10);
  progress(run, "Rebuilding Current indexes ...");
  open_alone(run, "CURRENT");
  create(run, "CURRNMBR", "file_nmbr");
  progress(run, "currnmbr index ready...");
  create(run, "CURRNAME", "clientname");
  progress(run, "currname index ready ...");

  proc.line(20);
  progress(run, "Rebuilding Closed indexes ...");
  open_alone(run, "CLOSED");
  create(run, "CLOSNMBR", "file_nmbr");
  progress(run, "closnmbr index ready ...");
  create(run, "CLOSNAME", "SUBSTR(clientname,1,10)");
  progress(run, "closname index ready ...");

  proc.line(30);
  progress(run, "Rebuilding Service indexes ...");
  open_alone(run, "SERVICE");
  // DTOS gives year, month, day as digits, so within one file number the text order is also the
  // date order.
  create(run, "SFILE_NMBR", "file_nmbr+DTOS(DATE)");
  progress(run, "sfile_nmbr index ready");

  proc.line(40);
  progress(run, "Rebuilding Code index");
  open_alone(run, "TWO");
  create(run, "CODE", "code");
  run.db.close_all();

  proc.line(50);
  // Every table was closed just above, so the run holds none of these files open when they are
  // erased.
  progress(run, "Deleting remcal.ntx");
  run.db.erase("REMCAL.NTX");
  progress(run, "Deleting critical.ntx");
  run.db.erase("CRITICAL.NTX");
  progress(run, "Deleting filenmbr.ntx");
  run.db.erase("FILENMBR.NTX");

  proc.line(60);
  open_alone(run, "REMCAL");
  progress(run, "Rebuilding indexes");
  create(run, "REMCAL", "DTOS(DAY)+TIME");
  create(run, "CRITICAL", "critical+DTOS(DAY)+TIME");
  create(run, "FILENMBR", "file_nmbr+DTOS(DAY)+TIME");

  run.db.close_all();
  run.LEVEL1 = 1;
  if (!run.SCR_LOGO.empty()) run.screen.restore(run.SCR_LOGO);
}

}  // namespace run
