/*
 * Loads the firm values from VARO.MEM into run.firm, and lets the user edit them in a four-field
 * form before saving them back. Both functions switch the default to the program directory first,
 * because the file's path is built from run.default_dir(). The form edits run.firm in place, so
 * there is no separate copy to fall back on.
 */
#include "session/nameinfo.h"

#include "base/files.h"
#include "base/text.h"
#include "data/memfile.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "run/guards.h"
#include "ui/form.h"

namespace session {

void restore_firm(run::Run& run) {
  run::Proc proc(run, "NAMEINFO");
  proc.line(90);
  run::DirGuard dir(run, run.settings.SCRPROG);
  data::MemVars vars;
  run::with_retry(
      run, [&] { vars = data::restore_mem(base::path_for_write(run.default_dir(), kFirmFile)); });
  // Reached only after the restore returned, so a failed read leaves run.firm as it was.
  run.firm.read(vars);
}

void NAMEINFO(run::Run& run) {
  run::Proc proc(run, "NAMEINFO");
  run::DirGuard dir(run, run.settings.SCRPROG);
  run::ScreenGuard screen(run.screen);

  auto& f = run.firm;
  proc.line(10);
  if (run.db.file_exists("varo.mem")) {
    data::MemVars vars;
    run::with_retry(
        run, [&] { vars = data::restore_mem(base::path_for_write(run.default_dir(), kFirmFile)); });
    f.read(vars);
    // Brought to the 40 characters that the blank values below have: "YOUR NAME" gets 31 blanks
    // behind it.
    f.M_NAME8 = base::pad(base::trim(f.M_NAME8), 40);
    f.M_STREE8 = base::pad(base::trim(f.M_STREE8), 40);
    f.M_STATE8 = base::pad(base::trim(f.M_STATE8), 40);
  } else {
    f.M_NAME8 = f.M_STREE8 = f.M_STATE8 = std::string(40, ' ');
    // Twelve blanks, one for each position of the phone picture 999-999-9999.
    f.M_PHONE8 = std::string(12, ' ');
  }

  proc.line(20);
  // Fields are left only with Enter while the firm screen is up.
  run::Setting<bool> confirm(run.forms.confirm, true);
  run.screen.set_color(run.colors.COLORNORM);
  run.screen.clear(2, 3, 17, 72);
  run.screen.box(2, 3, 17, 72, ui::kFrameDouble);
  // The instructions stay inside the frame (columns 4 to 71).
  run.screen.say(4, 7, "Enter the name to appear on bills  (e.g. SMITH & JONES, P.C.)");
  run.screen.say(7, 7, "Enter the street address           (e.g. 100 MAIN STREET)");
  run.screen.say(10, 7, "Enter the city, state and zip      (e.g. SPRINGFIELD, IL 62701)");
  run.screen.say(13, 7, "Enter the phone number             (e.g. 217-555-0100)");

  proc.line(30);
  {
    ui::PlaceGuard place(run.keys, ui::WaitPlace{"NAMEINFO", 30, ""});
    ui::Form form(run.screen, run.keys, run.forms);
    form.add(ui::field(5, 7, "M_NAME8", &f.M_NAME8).picture("@!"));
    form.add(ui::field(8, 7, "M_STREE8", &f.M_STREE8).picture("@!"));
    form.add(ui::field(11, 7, "M_STATE8", &f.M_STATE8).picture("@!"));
    form.add(ui::field(14, 7, "M_PHONE8", &f.M_PHONE8).picture("999-999-9999"));
    form.read();
  }

  proc.line(40);
  // The name alone decides: left blank, it replaces all four values, even a street or phone just
  // typed.
  if (base::trim(f.M_NAME8).empty()) {
    f.M_NAME8 = "YOUR NAME";
    f.M_STREE8 = "YOUR STREET";
    f.M_STATE8 = "YOUR CITY/ST/ZIP";
    f.M_PHONE8 = "123-456-7890";
  }
  // Saved on every pass, changed or not; the DirGuard above must still be in force for the path.
  run::with_retry(
      run, [&] { data::save_mem(base::path_for_write(run.default_dir(), kFirmFile), f.write()); });
}

}  // namespace session
