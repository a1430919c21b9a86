// The casefile add screen.  Each pass asks the file number, the client
// form, the notes question (and the notes), the billing box and the final
// question; only a "Y" there appends the casefile to CURRENT.  Nothing is
// checked: the file number is stored as typed, even when it exists already
// or is blank.
#include "casefiles/ac1.h"

#include <string>

#include "base/decimal.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/memo_editor.h"
#include "upkeep/lookup.h"

namespace casefiles {

namespace {

namespace keys = ui::keys;

// The values of one new casefile, reset for every pass.
struct NewCasefile {
  std::string FILE_NMBR = std::string(6, ' ');
  std::string CLIENTNAME = std::string(30, ' ');
  std::string CSTREET = std::string(35, ' ');
  std::string CCITY_ST = std::string(35, ' ');
  std::string CPHONE = std::string(12, ' ');
  std::string ALTPHONE = std::string(12, ' ');
  std::string CONTACT = std::string(26, ' ');
  std::string REFERENCE = std::string(24, ' ');
  std::string CAUSE_NMBR = std::string(15, ' ');
  std::string OPA_MEMO = std::string(248, ' ');
  bool HOLD = false;
  std::string CODE = "1";
  base::Decimal BEGIN_BAL;
};

// Puts the logo screen back however the add screen is left.
class LogoGuard {
 public:
  explicit LogoGuard(run::Run& r) : r_(r) {}
  ~LogoGuard() { r_.screen.restore(r_.SCR_LOGO); }
  LogoGuard(const LogoGuard&) = delete;
  LogoGuard& operator=(const LogoGuard&) = delete;

 private:
  run::Run& r_;
};

// Label at `col`, its entry field one column after it.
void label_field(ui::Form& form, ui::Screen& s, int row, int col, const std::string& label,
                 const char* name, ui::FieldTarget target, const char* picture = "") {
  s.say(row, col, label);
  form.add(ui::field(row, col + static_cast<int>(label.size()) + 1, name, target).picture(picture));
}

bool ask_file_number(run::Run& run, NewCasefile& c) {
  ui::Screen& s = run.screen;
  s.say(1, 15, "*** Casefile Information ***");
  ui::Form form(s, run.keys, run.forms);
  label_field(form, s, 3, 15, "New case File number or (ESC) to exit:", "MFILE_NMBR", &c.FILE_NMBR);
  return form.read().exit_key != keys::Esc;
}

bool ask_client(run::Run& run, NewCasefile& c) {
  ui::Screen& s = run.screen;
  ui::Form form(s, run.keys, run.forms);
  label_field(form, s, 5, 2, "  client's name :", "MCLIENTNAM", &c.CLIENTNAME, "@!");
  label_field(form, s, 6, 2, "  client street :", "MCSTREET", &c.CSTREET, "@!");
  label_field(form, s, 7, 2, "his city/st/zip :", "MCCITY_ST", &c.CCITY_ST, "@!");
  label_field(form, s, 8, 2, " client's phone :", "MCPHONE", &c.CPHONE);
  label_field(form, s, 9, 2, "alternate phone :", "MALTPHONE", &c.ALTPHONE);
  label_field(form, s, 10, 2, "        contact :", "MCONTACT", &c.CONTACT, "@!");
  label_field(form, s, 11, 2, "      reference :", "MREFERENCE", &c.REFERENCE, "@!");
  label_field(form, s, 12, 2, "   cause number :", "MCAUSE_NMB", &c.CAUSE_NMBR, "@!");
  return form.read().exit_key != keys::Esc;
}

// The notes question and, on yes, the memo editor over the notes.
void ask_notes(run::Run& run, NewCasefile& c) {
  ui::Screen& s = run.screen;
  run::ScreenGuard client_entries(s, 5, 15, 10, 59);
  s.clear(5, 15, 8, 59);
  s.box(5, 15, 8, 59, ui::kFrameSingle);
  s.say(6, 16, "Do you want to add information on the other");
  s.say(7, 16, "attorney, adjuster, etc. at this time (Y/N)");
  s.set_cursor(8, 16);
  if (!run::VERIFY(run)) return;
  s.clear(5, 15, 10, 59);
  s.box(5, 15, 10, 59, ui::kFrameSingle);
  run::ScreenGuard hint(s, 11, 15, 13, 59);
  s.clear(11, 15, 13, 59);
  s.box(11, 15, 13, 59, ui::kFrameSingle);
  s.say(12, 22, "CLRL-W to save, ESC to abandon");
  c.OPA_MEMO = ui::memo_edit(s, run.keys, c.OPA_MEMO, 6, 16, 9, 58, true).text;
}

// "EVERY THING OK Y or N? " with its one-character field.  Only Y, y, N, n
// and Esc answer it; any other key (the last digit of a balance typed one
// time too many) is passed over, so it never throws the casefile away.
bool everything_ok(run::Run& run) {
  ui::Screen& s = run.screen;
  const std::string prompt = "EVERY THING OK Y or N? ";
  const int col = 21 + static_cast<int>(prompt.size());
  s.say(22, 21, prompt);
  s.say(22, col, " ", s.colors().enhanced);
  s.set_cursor(22, col);
  ui::PlaceGuard place(run.keys, ui::WaitPlace{"AC1", 0, "MOK"});
  for (;;) {
    const int k = run.keys.wait_key_bound();
    if (k == keys::Esc) return false;
    if (k == 'Y' || k == 'y' || k == 'N' || k == 'n') {
      s.say(22, col, std::string(1, static_cast<char>(k)));
      return k == 'Y' || k == 'y';
    }
  }
}

// The billing box and the final question; true when the casefile is to be
// stored.
bool ask_billing(run::Run& run, NewCasefile& c) {
  ui::Screen& s = run.screen;
  run::ScreenGuard box(s, 15, 15, 20, 46);
  s.clear(15, 15, 20, 46);
  s.box(15, 15, 20, 46, ui::kFrameSingle);
  s.say(16, 17, "*** Billing Information ***");
  ui::Form form(s, run.keys, run.forms);
  label_field(form, s, 17, 17, "billing on hold Y or N? :", "MHOLD", &c.HOLD, "@!");
  label_field(form, s, 18, 17, "billing code (1 or 5) :", "MCODE", &c.CODE);
  // Dollars and cents, no wider than the narrowest balance fields hold.
  label_field(form, s, 19, 17, "beginning bal. :", "MBEGIN_BAL", &c.BEGIN_BAL, "99999.99");
  if (form.read().exit_key == keys::Esc) return false;
  return everything_ok(run);
}

void append_casefile(run::Run& run, const NewCasefile& c) {
  data::Area& current = run.db["CURRENT"];
  // A write that fails (a full disk) asks to retry; the casefile is stored
  // whole or not at all.
  run::store_record(run, current, [&](data::Area& a) {
    a.replace("CLIENTNAME", c.CLIENTNAME);
    a.replace("FILE_NMBR", c.FILE_NMBR);
    a.replace("CSTREET", c.CSTREET);
    a.replace("CCITY_ST", c.CCITY_ST);
    a.replace("CPHONE", c.CPHONE);
    a.replace("ALTPHONE", c.ALTPHONE);
    a.replace("CONTACT", c.CONTACT);
    a.replace("REFERENCE", c.REFERENCE);
    a.replace("OPA_MEMO", c.OPA_MEMO);
    a.replace("CAUSE_NMBR", c.CAUSE_NMBR);
    a.replace("HOLD", c.HOLD);
    a.replace("CODE", c.CODE);
    a.replace("BEGIN_BAL", c.BEGIN_BAL);
    a.replace("PREV_BAL", c.BEGIN_BAL);
    // Numbers, never blanks, which other readers of the table would take
    // for "no value" and leave out of their sums.
    for (const char* total : {"SER_BAL", "EXP_BAL", "PAY_BAL"}) a.replace(total, base::Decimal());
    // The amount due until the first bill: a month-end close before it
    // moves TPREV_BAL into PREV_BAL, and the beginning balance must survive
    // that.
    a.replace("TPREV_BAL", c.BEGIN_BAL);
  });
  // The pick lists and the bill run know the casefile at once.
  run::client_added(run, current);
}

}  // namespace

void AC1(run::Run& run) {
  run::Proc proc(run, "AC1");
  ui::PlaceGuard place(run.keys, ui::WaitPlace{"AC1", 0, ""});
  LogoGuard logo(run);
  run.screen.restore(run.SCR_BACK_G);
  for (;;) {
    NewCasefile c;
    if (!ask_file_number(run, c)) break;
    if (!ask_client(run, c)) {
      run.screen.restore(run.SCR_BACK_G);
      continue;
    }
    ask_notes(run, c);
    if (!ask_billing(run, c)) {
      run.screen.restore(run.SCR_BACK_G);
      continue;
    }
    append_casefile(run, c);
  }
}

}  // namespace casefiles
