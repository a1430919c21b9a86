// The entry screen.  One loop over entries: date, (rate), casefile, (first
// and second code), money value, confirmation, then one SERVICE record.
// The values typed for one entry stay as the defaults of the next; Esc on
// the rate, casefile or code fields goes back to the date of the same entry.
#include "entry/pb1.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "base/picture.h"
#include "base/text.h"
#include "entry/calendar.h"
#include "entry/pick_lists.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "ui/form.h"
#include "ui/keys.h"

namespace entry {

namespace {

using base::Decimal;
namespace keys = ui::keys;

enum class Kind { Service, Expense, Payment };

// How a step ended: go on, go back to the date of this entry, or leave.
enum class Step { Next, Back, Leave };

constexpr int kHelpRow = 23;

// Form-confirm on and delimiters off while the screen is open; leaving
// switches form-confirm off.
class FormSettingsGuard {
 public:
  explicit FormSettingsGuard(ui::FormSettings& s) : s_(s), delimiters_(s.delimiters) {
    s_.confirm = true;
    s_.delimiters = false;
  }
  ~FormSettingsGuard() {
    s_.confirm = false;
    s_.delimiters = delimiters_;
  }
  FormSettingsGuard(const FormSettingsGuard&) = delete;
  FormSettingsGuard& operator=(const FormSettingsGuard&) = delete;

 private:
  ui::FormSettings& s_;
  bool delimiters_;
};

// Blanks read as 0, as the date check reads each part of the date.
int part_value(std::string_view s) {
  int v = 0;
  for (char c : s) {
    if (c == ' ') continue;
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// The frame of a form: double line from row 2 to `bottom`, the title on
// row 3, a divider on row 4, "-DEFAULTS-" on row 5 and one prompt row per
// value from row 6 with its two colons.
void draw_form(run::Run& run, const char* title, int bottom,
               const std::vector<std::string>& prompts) {
  ui::Screen& s = run.screen;
  s.clear(2, 0, bottom, 79);
  s.box(2, 0, bottom, 79, ui::kFrameDouble);
  s.say(3, 32, title);
  s.say(4, 0, "\xCC" + std::string(78, '\xCD') + "\xB9");
  s.say(5, 68, "-DEFAULTS-");
  int row = 6;
  for (const std::string& p : prompts) {
    s.say(row, 2, base::pad(p, 18));
    s.say(row, 20, ":");
    s.say(row, 67, ":");
    ++row;
  }
}

class EntryScreen {
 public:
  EntryScreen(run::Run& run, Kind kind)
      : run_(run), kind_(kind), form_(run.screen, run.keys, run.forms) {}

  void run();

 private:
  // Rows of the fields: the casefile row depends on the kind.
  int file_row() const { return kind_ == Kind::Service ? 8 : 7; }
  int first_row() const { return file_row() + 1; }
  int second_row() const { return file_row() + 2; }
  int money_row() const { return kind_ == Kind::Service ? 11 : kind_ == Kind::Expense ? 10 : 8; }
  const char* money_picture() const { return kind_ == Kind::Service ? "99.99" : "9999.99"; }
  Decimal& money() {
    return kind_ == Kind::Service ? MHOURS : kind_ == Kind::Expense ? MAMOUNT : MPAY;
  }
  const char* money_name() const {
    return kind_ == Kind::Service ? "MHOURS" : kind_ == Kind::Expense ? "MAMOUNT" : "MPAY";
  }

  void show_defaults();
  void show_date();
  void show_rate();
  void show_file();
  void show_codes();
  void show_money();

  // One field read alone; the key that ended it.
  int read_field(int row, int col, const char* name, ui::FieldTarget target, std::string picture,
                 bool pick_keys, int width = 0);

  Step ask_date();
  Step ask_rate();
  Step ask_file();
  Step ask_first_code();
  Step ask_second_code();
  Step ask_money();
  Step confirm();
  void append_record();
  void next_entry();

  run::Run& run_;
  Kind kind_;
  ui::Form form_;

  std::string MDATE = "  /  /  ";
  Decimal MTIMEKEEP = Decimal::from_int(125);
  std::string ONE = std::string(3, ' ');
  std::string ONE1 = std::string(20, ' ');
  std::string TWO = std::string(4, ' ');
  std::string TWO1 = std::string(20, ' ');
  Decimal MHOURS, MAMOUNT, MPAY, MTOTAL;
  std::string MNEWMEMO;
  base::Date date_;  // the date MDATE names, once accepted
};

int EntryScreen::read_field(int row, int col, const char* name, ui::FieldTarget target,
                            std::string picture, bool pick_keys, int width) {
  auto f = ui::field(row, col, name, target).picture(std::move(picture)).width(width);
  if (pick_keys) f.exits({keys::Up, keys::Down});
  form_.add(f);
  return form_.read().exit_key;
}

// --- what the screen shows --------------------------------------------------

void EntryScreen::show_date() {
  run_.screen.say(6, 21, MDATE);
  run_.screen.say(6, 69, MDATE);
}

void EntryScreen::show_rate() {
  run_.screen.say_picture(7, 22, MTIMEKEEP, "999");
  run_.screen.say_picture(7, 70, MTIMEKEEP, "999");
}

void EntryScreen::show_file() {
  run_.screen.say(file_row(), 21, run_.MFILE_NMBR);
  run_.screen.say(file_row(), 29, base::pad(MNEWMEMO, 37));
  run_.screen.say(file_row(), 69, run_.MFILE_NMBR);
}

void EntryScreen::show_codes() {
  run_.screen.say(first_row(), 21, ONE);
  run_.screen.say(first_row(), 69, ONE);
  run_.screen.say(second_row(), 21, TWO);
  run_.screen.say(second_row(), 69, TWO);
}

void EntryScreen::show_money() {
  run_.screen.say_picture(money_row(), 21, money(), money_picture());
  run_.screen.say_picture(money_row(), 69, money(), money_picture());
}

void EntryScreen::show_defaults() {
  run_.screen.say(6, 69, MDATE);
  if (kind_ == Kind::Service) run_.screen.say_picture(7, 70, MTIMEKEEP, "999");
  run_.screen.say(file_row(), 69, run_.MFILE_NMBR);
  if (kind_ != Kind::Payment) {
    run_.screen.say(first_row(), 69, ONE);
    run_.screen.say(second_row(), 69, TWO);
  }
}

// --- the steps of one entry, in order -----------------------------------------

// 1. The date: typed, or picked from the calendar with Up or Down.  A date
// whose month, day or year is out of range, or that does not exist
// (02/30/90), is blanked and asked again.
Step EntryScreen::ask_date() {
  for (;;) {
    int k = read_field(6, 21, "MDATE", &MDATE, "99/99/99", true);
    if (k == keys::Esc) return Step::Leave;
    if (k == keys::Up || k == keys::Down) {
      std::string picked;
      {
        run::ScreenGuard whole(run_.screen);
        picked = CALENDAR(run_, run_.clock.today());
      }
      if (base::trim(picked).empty()) continue;
      MDATE = picked;
    }
    date_ = entry_date(MDATE);
    if (date_.empty()) {
      MDATE = "  /  /  ";
      continue;
    }
    MDATE = date_.mdy();
    show_date();
    return Step::Next;
  }
}

// 2. The hourly rate (services): typed, or chosen from the rate menu.
Step EntryScreen::ask_rate() {
  for (;;) {
    int k = read_field(7, 22, "MTIMEKEEP", &MTIMEKEEP, "999", true);
    if (k == keys::Esc) return Step::Back;
    if (k == keys::Up || k == keys::Down) {
      int rate = LOOKTK(run_);
      if (rate == 0) continue;
      MTIMEKEEP = Decimal::from_int(rate);
    }
    show_rate();
    return Step::Next;
  }
}

// 3. The casefile number, sought in CURRENT by number.
Step EntryScreen::ask_file() {
  for (;;) {
    int k = read_field(file_row(), 21, "MFILE_NMBR", &run_.MFILE_NMBR, "@K", true, 6);
    if (k == keys::Esc) return Step::Back;
    if (k == keys::Up || k == keys::Down) {
      std::string picked = pick_client(run_);
      if (base::trim(picked).empty()) continue;
      run_.MFILE_NMBR = picked;
    }
    run_.MFILE_NMBR = base::pad(run_.MFILE_NMBR, 6);
    data::Area& current = run_.db["CURRENT"];
    if (!current.seek(run_.MFILE_NMBR)) {
      PB1_HELP(run_);
      run_.MFILE_NMBR = std::string(6, ' ');
      continue;
    }
    MNEWMEMO = base::trim(base::substr(current.str("CLIENTNAME"), 1, 18)) + "-" +
               base::trim(base::substr(current.str("REFERENCE"), 1, 18));
    show_file();
    return Step::Next;
  }
}

// 4. The first code: typed and sought in TWO, picked from the first-code
// list, or replaced by a free description (Down).
Step EntryScreen::ask_first_code() {
  for (;;) {
    int k = read_field(first_row(), 21, "ONE", &ONE, "", true);
    if (k == keys::Esc) return Step::Back;
    if (k == keys::Down) {
      ONE = "->  ";
      run_.screen.say(first_row(), 21, ONE);
      int fk = read_field(first_row(), 26, "ONE1", &ONE1, "", false, 20);
      if (fk == keys::Esc) return Step::Back;
      run_.screen.say(first_row(), 69, ONE);
      return Step::Next;
    }
    if (k == keys::Up) {
      std::string picked = LOOK1(run_, run_.A2, 2, 25, 12, 53, 4);
      if (base::trim(picked).empty()) continue;
      ONE = picked;
    } else if (ONE.find('>') != std::string::npos) {
      // Typed over the "->" of an earlier free description.
      ONE = ONE.substr(0, 1) + "  ";
    }
    data::Area& two = run_.db["TWO"];
    if (!two.seek(ONE)) {
      PB1_HELP(run_);
      ONE = std::string(3, ' ');
      continue;
    }
    ONE1 = base::pad(two.str("DESCRIPT"), 20);
    // The code as sought (picked from the list, or cut from "->") in its
    // field, the description after it and the code in the defaults column.
    run_.screen.say(first_row(), 21, ONE);
    run_.screen.say(first_row(), 26, ONE1);
    run_.screen.say(first_row(), 69, ONE);
    return Step::Next;
  }
}

// 5. The second code, in upper case: sought, picked, or a free description
// written after the first description.
Step EntryScreen::ask_second_code() {
  const int row = second_row();
  for (;;) {
    int k = read_field(row, 21, "TWO", &TWO, "!!!!", true);
    if (k == keys::Esc) return Step::Back;
    if (k == keys::Down) {
      TWO = "->  ";
      run_.screen.say(row, 21, TWO);
      run_.screen.clear(row, 26, row, 66);
      std::string first = base::trim(ONE1);
      run_.screen.say(row, 26, first);
      int fk = read_field(row, 27 + static_cast<int>(first.size()), "TWO1", &TWO1, "", false, 20);
      if (fk == keys::Esc) return Step::Back;
    } else {
      if (k == keys::Up) {
        std::string picked = LOOK1(run_, run_.A3, 2, 25, 12, 53, 4);
        if (base::trim(picked).empty()) continue;
        TWO = picked;
      }
      data::Area& two = run_.db["TWO"];
      if (!two.seek(TWO)) {
        PB1_HELP(run_);
        TWO = std::string(4, ' ');
        continue;
      }
      TWO1 = base::pad(two.str("DESCRIPT"), 20);
    }
    run_.screen.say(row, 21, TWO);
    run_.screen.say(row, 69, TWO);
    run_.screen.clear(row, 26, row, 66);
    run_.screen.say(row, 26, base::trim(ONE1) + " " + base::trim(TWO1));
    return Step::Next;
  }
}

// 6. Hours, amount or payment; only Enter and Esc end these fields.
Step EntryScreen::ask_money() {
  int k = read_field(money_row(), 21, money_name(), &money(), money_picture(), false);
  if (k == keys::Esc) return Step::Leave;
  // Hours to the hundredth times a whole rate: exact in cents.
  if (kind_ == Kind::Service) MTOTAL = MHOURS * MTIMEKEEP;
  show_money();
  return Step::Next;
}

// 7 to 9. The confirmation box on rows 16 to 21; "Y" writes the entry.
Step EntryScreen::confirm() {
  std::string answer = " ";
  int k = 0;
  {
    run::ScreenGuard under(run_.screen, 16, 6, 21, 73);
    ui::Screen& s = run_.screen;
    s.clear(16, 6, 21, 73);
    s.box(16, 6, 21, 73, ui::kFrameSingle);
    std::string title, amount;
    int col = 0;
    if (kind_ == Kind::Payment) {
      title = MDATE + " - " + " $";
      amount = base::transform(MPAY, "@B 9,999.99");
      col = base::CENTER(title) - 4;
    } else {
      title = MDATE + " - " + base::trim(ONE1) + " " + base::trim(TWO1) + " $";
      amount = kind_ == Kind::Service ? base::transform(MTOTAL, "@B 99,999.99")
                                      : base::transform(MAMOUNT, "@B 9,999.99");
      col = base::CENTER(title) - 3;
    }
    col = std::max(col, 0);
    s.say(17, col, title);
    s.say(17, col + static_cast<int>(title.size()), amount);
    const std::string question = "EVERY THING OK Y OR N ";
    const int qcol = base::CENTER(question);
    s.say(19, qcol, question);
    k = read_field(19, qcol + static_cast<int>(question.size()) + 1, "MOK", &answer, "", false);
  }
  if (k == keys::Esc) return Step::Leave;
  if (answer == "Y" || answer == "y") append_record();
  return Step::Next;
}

void EntryScreen::append_record() {
  // A write that fails (a full disk) asks to retry; the entry is stored
  // whole or not at all.
  run::store_record(run_, run_.db["SERVICE"], [&](data::Area& service) {
    service.replace("DATE", date_);
    service.replace("FILE_NMBR", run_.MFILE_NMBR);
    switch (kind_) {
      case Kind::Service:
        service.replace("SECOND", base::trim(ONE1) + " " + base::trim(TWO1));
        service.replace("HOURLYRATE", MTIMEKEEP);
        service.replace("HOURS", MHOURS);
        service.replace("AMOUNT", MTOTAL);
        service.replace("KIND", "SER");
        break;
      case Kind::Expense:
        service.replace("SECOND", base::trim(ONE1) + " " + base::trim(TWO1));
        service.replace("AMOUNT", MAMOUNT);
        service.replace("KIND", "EXP");
        break;
      case Kind::Payment:
        service.replace("SECOND", "Payment");
        service.replace("AMOUNT", MPAY);
        service.replace("KIND", "PAY");
        break;
    }
  });
}

// 10. The codes are cleared; everything else stays as the next defaults.
void EntryScreen::next_entry() {
  ONE = std::string(3, ' ');
  TWO = std::string(4, ' ');
  ONE1 = std::string(20, ' ');
  TWO1 = std::string(20, ' ');
  show_date();
  if (kind_ == Kind::Service) show_rate();
  show_file();
  if (kind_ != Kind::Payment) {
    show_codes();
    // The cleared descriptions too: the first code's at column 26, both on
    // the second code's row over their 41 columns.
    run_.screen.say(first_row(), 26, ONE1);
    run_.screen.say(second_row(), 26, std::string(41, ' '));
  }
}

void EntryScreen::run() {
  run::Proc proc(run_, "PB1");
  ui::PlaceGuard place(run_.keys, ui::WaitPlace{"PB1", 0, ""});
  FormSettingsGuard settings(run_.forms);
  run_.screen.restore(run_.SCR_BACK_G);
  switch (kind_) {
    case Kind::Service:
      SER(run_);
      break;
    case Kind::Expense:
      EXP(run_);
      break;
    case Kind::Payment:
      PAY(run_);
      break;
  }
  show_defaults();

  // The line of the failure line is the step (7: the confirmation and the
  // record it stores).
  for (;;) {
    proc.line(1);
    if (ask_date() == Step::Leave) break;
    proc.line(2);
    if (kind_ == Kind::Service && ask_rate() == Step::Back) continue;
    proc.line(3);
    if (ask_file() == Step::Back) continue;
    if (kind_ != Kind::Payment) {
      proc.line(4);
      if (ask_first_code() == Step::Back) continue;
      proc.line(5);
      if (ask_second_code() == Step::Back) continue;
    }
    proc.line(6);
    if (ask_money() == Step::Leave) break;
    proc.line(7);
    if (confirm() == Step::Leave) break;
    next_entry();
  }
  run_.screen.restore(run_.SCR_LOGO);
}

}  // namespace

base::Date entry_date(const std::string& mdy) {
  std::string t = base::pad(mdy, 8);
  int month = part_value(t.substr(0, 2));
  int day = part_value(t.substr(3, 2));
  int year = part_value(t.substr(6, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 0 || year > 99) return {};
  // A day the month does not have is refused like one out of range: stored,
  // it would be an empty date and the entry would lose its date.
  return base::Date::from_ymd(base::century_year(year), month, day).value_or(base::Date());
}

void SER(run::Run& run) {
  draw_form(run, "SERVICE ENTRIES", 13,
            {"ENTER DATE", "ENTER HOURLY RATE", "ENTER FILE:NMBR", "ENTER FIRST CODE",
             "ENTER SECOND CODE", "ENTER HOURS"});
}

void EXP(run::Run& run) {
  draw_form(
      run, "EXPENSE ENTRIES", 12,
      {"ENTER DATE", "ENTER FILE:NMBR", "ENTER FIRST CODE", "ENTER SECOND CODE", "ENTER AMOUNT"});
}

void PAY(run::Run& run) {
  draw_form(run, "PAYMENT ENTRIES", 10, {"ENTER DATE", "ENTER FILE:NMBR", "ENTER PAYMENT"});
}

void PB1_HELP(run::Run& run) {
  run::ScreenGuard row(run.screen, kHelpRow, 0, kHelpRow, 79);
  run::ColorGuard color(run.screen, run.colors.COLORHELP);
  const std::string hint = "Hit F-1 for help";
  run.screen.say(kHelpRow, base::CENTER(hint), hint);
  run.keys.pause_steps(300);
}

void PB1(run::Run& run, const std::vector<std::string>& items, int choice) {
  char letter = ' ';
  if (choice >= 1 && static_cast<size_t>(choice) <= items.size() &&
      !items[static_cast<size_t>(choice) - 1].empty())
    letter = items[static_cast<size_t>(choice) - 1][0];
  Kind kind = letter == 'S' ? Kind::Service : letter == 'E' ? Kind::Expense : Kind::Payment;
  EntryScreen screen(run, kind);
  screen.run();
}

}  // namespace entry
