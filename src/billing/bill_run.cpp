// The bill run (BB) and its multiple choice (MULTISEL, GETFIELD).
#include "billing/bill_run.h"

#include <cstdint>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "base/text.h"
#include "billing/bill.h"
#include "billing/bill_store.h"
#include "billing/close.h"
#include "data/workspace.h"
#include "entry/pick_lists.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "run/guards.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/picklist.h"
#include "ui/screen.h"

namespace billing {

namespace {

enum class Pass { Again, Leave };

const std::string kBlankNumber(6, ' ');
const std::string kUpArrow = "\x18";
const std::string kFrame = ui::kFrameSingle + " ";
// A run of many bills draws a line for each; the terminal is brought up to
// date at most this often (and once more at the run's end).
constexpr int64_t kShowEveryMs = 75;

// Screen echo off while a print runs, on again afterwards.
class ConsoleOff {
 public:
  explicit ConsoleOff(ui::PrintDevice& p) : p_(p) { p_.set_console(false); }
  ~ConsoleOff() { p_.set_console(true); }
  ConsoleOff(const ConsoleOff&) = delete;
  ConsoleOff& operator=(const ConsoleOff&) = delete;

 private:
  ui::PrintDevice& p_;
};

data::Area& current(run::Run& run) {
  run.db.select("CURRENT");
  return run.db.current();
}

// The casefile number of a client line: its last six characters.
std::string line_number(const std::string& line) {
  return line.size() <= 6 ? line : line.substr(line.size() - 6);
}

// "Printing " and the client line with "-" in the tick's place, into
// `out` (its room used again line after line).
const std::string& printing_text(std::string_view line, std::string& out) {
  out.assign("Printing ");
  out.append(line.substr(0, 11));
  out.push_back('-');
  if (line.size() > 12) out.append(line.substr(12));
  return out;
}

// The casefiles a run could not print (a figure too wide for its balance
// field), each with its reason; shown when the run ends.
using Skipped = std::vector<std::string>;

// Prints one casefile as bill or preview; the screen is the output device
// again afterwards and CURRENT the current area.  A casefile that could not
// be printed is added to `skipped` and the run goes on.
// A run over many casefiles reads them through `feed`.
void print_casefile(run::Run& run, bool M_REVIEW, const std::string& number, Skipped& skipped,
                    BillFeed* feed = nullptr) {
  run.MFILE_NMBR = number;
  run.db.select("CURRENT");
  const BillOutcome outcome = M_REVIEW ? BILL2(run, feed) : BILL(run, feed);
  run.db.select("CURRENT");
  if (!outcome.printed) skipped.push_back(outcome.why);
}

// The lower message frame, rows 15 to `bottom`, columns 5 to 74, cleared.
void message_frame(run::Run& run, int bottom = 21) {
  run.screen.box(15, 5, bottom, 74, kFrame);
}

void message_and_key(run::Run& run, int bottom, const std::string& text) {
  message_frame(run, bottom);
  run.screen.say(17, 20, text);
  run.keys.wait_key_bound();
}

// The casefile number field; returns the key that ended it.
int read_number(run::Run& run, int row, int col, std::string& number, std::vector<int> exits) {
  ui::Form form(run.screen, run.keys, run.forms);
  form.add(ui::field(row, col, &number == &run.MFILE_NMBR ? "MFILE_NMBR" : "LFILE_NMBR", &number)
               .exits(std::move(exits)));
  return form.read().exit_key;
}

// After a run that left casefiles out: which ones and why (at most three
// named, and how many more), then a key.
void report_skipped(run::Run& run, const Skipped& skipped) {
  if (skipped.empty()) return;
  message_frame(run);
  ui::Screen& s = run.screen;
  s.say(16, 10, std::to_string(skipped.size()) + " not printed, a figure too wide for its field:");
  constexpr size_t kShown = 3;
  for (size_t i = 0; i < skipped.size() && i < kShown; ++i)
    s.say(17 + static_cast<int>(i), 10, base::substr(skipped[i], 1, 64));
  if (skipped.size() > kShown)
    s.say(20, 10, "and " + std::to_string(skipped.size() - kShown) + " more - hit any key");
  else
    s.say(20, 10, "hit any key");
  run.keys.wait_key_bound();
}

// "POSITION PRINTER AND HIT RETURN": false when left with Esc.
bool position_printer(run::Run& run) {
  message_frame(run);
  run.screen.say(17, 10, "POSITION PRINTER AND HIT RETURN");
  return run.keys.wait_key_bound() != ui::keys::Esc;
}

// 2. The choice: "S", "R", or empty for Esc.
std::string ask_choice(run::Run& run) {
  ui::Screen& s = run.screen;
  s.box(3, 5, 11, 74, kFrame);
  auto key_letters = [&](int row, int col, const std::string& text) {
    run::ColorGuard help(s, run.colors.COLORHELP);
    s.say(row, col, text);
  };
  s.say(5, 9, "Print");
  key_letters(5, 14, "(S)");
  s.say(5, 17, "elected account[s] (optionally from list) or");
  key_letters(6, 14, "(R)");
  s.say(6, 17, "ange of accounts (187256 to and including");
  s.say(7, 35, "187287 for instance) or");
  key_letters(8, 14, "(ESC) ");
  s.say(8, 20, "to exit");
  const std::string prompt = "Enter \"S\", \"R\" or \"ESC\" ";
  s.say(9, 14, prompt);
  std::string choice = " ";
  ui::Form form(s, run.keys, run.forms);
  form.add(ui::field(9, 14 + static_cast<int>(prompt.size()), "MCHOICE", &choice)
               .picture("!")
               .valid([&] { return choice == "S" || choice == "R"; }));
  if (form.read().exit_key == ui::keys::Esc) return "";
  return choice;
}

// 3. One casefile by number, or the multiple choice.
Pass one_casefile(run::Run& run, bool M_REVIEW) {
  ui::Screen& s = run.screen;
  s.restore(run.SCR_BACK_G);
  s.box(3, 15, 8, 64, kFrame);
  s.say(5, 20, "Enter file number, " + kUpArrow + " to");
  s.say(6, 20, "use lookup table or (ESC) to exit ");
  int key = read_number(run, 6, 54, run.MFILE_NMBR, {ui::keys::Up, ui::keys::Down});
  if (key == ui::keys::Esc) return Pass::Leave;
  if (key == ui::keys::Up) {
    MULTISEL(run, M_REVIEW);
    return Pass::Again;
  }

  // Nothing typed finds nothing: a new pass.
  if (base::trim(run.MFILE_NMBR).empty()) return Pass::Again;
  data::Area& cur = current(run);
  if (!cur.seek(run.MFILE_NMBR)) {
    message_and_key(run, 19, "no file with that number - hit any key");
    return Pass::Again;
  }

  // A carried casefile billed with its whole history: its entries come back
  // from CODEFIVE and the bill starts from the balance it was opened with.
  if (is_carried(run.MFILE_NMBR)) {
    message_frame(run);
    s.say(17, 22, "Print current entries only? Y/N ");
    if (!run::VERIFY(run)) restore_whole_history(run);
  }

  if (!position_printer(run)) return Pass::Again;
  message_frame(run);
  s.say(17, 10, "PRINTING.....");
  Skipped skipped;
  {
    ConsoleOff echo(run.printer);
    print_casefile(run, M_REVIEW, run.MFILE_NMBR, skipped);
  }
  report_skipped(run, skipped);
  return Pass::Again;
}

// 4.3 Every casefile of the client array, in client name order.
void print_all(run::Run& run, bool M_REVIEW) {
  Skipped skipped;
  BillStore bills(run);
  {
    ui::PresentsEvery shown(run.keys, kShowEveryMs);
    std::vector<std::string> numbers;
    for (const std::string& line : run.A1)
      if (!is_carried(line_number(line))) numbers.push_back(line_number(line));
    bills.expect(numbers.size());
    BillFeed feed(run, std::move(numbers));
    // Every bill of the run is delivered as one job.
    run::PrintBatch one_job(run);
    std::string line, text;
    ui::Screen& s = run.screen;
    // The screen as the last "Printing" line left it: while nothing else
    // has drawn since, framing the next line again only blanks the row that
    // line took (and its border cell, should it have run over it).
    uint64_t framed = 0;
    std::string framed_colors;
    for (size_t i = 0; i < run.A1.size(); ++i) {
      line.assign(run.A1[i]);
      if (framed != 0 && s.version() == framed && s.color_string() == framed_colors) {
        s.clear(17, 6, 17, 73);
        s.put(17, 74, static_cast<uint8_t>(kFrame[3]), s.colors().normal);
      } else {
        message_frame(run);
      }
      s.say(17, 10, printing_text(line, text));
      framed = s.version();
      if (framed_colors != s.color_string()) framed_colors = s.color_string();
      std::string number = line_number(line);
      if (!is_carried(number)) print_casefile(run, M_REVIEW, number, skipped, &feed);
    }
    bills.ready();
  }
  bills.store();
  report_skipped(run, skipped);
}

// The casefiles a range prints, in number order from CURRENT's record up
// to `last`, carried ones left out; CURRENT stays where it was.
std::vector<std::string> numbers_up_to(data::Area& cur, const std::string& last) {
  std::vector<std::string> numbers;
  const uint32_t from = cur.recno();
  for (; !cur.eof() && cur.str("FILE_NMBR") <= last; cur.skip()) {
    std::string number = cur.str("FILE_NMBR");
    if (!is_carried(number)) numbers.push_back(std::move(number));
  }
  cur.go_to(from);
  return numbers;
}

// 4. A range of casefile numbers, or all casefiles.
Pass range_of_casefiles(run::Run& run, bool M_REVIEW) {
  ui::Screen& s = run.screen;
  s.restore(run.SCR_BACK_G);
  s.box(3, 15, 9, 64, kFrame);
  s.say(5, 20, "Enter beginning file number, " + kUpArrow + " to");
  s.say(6, 20, "use lookup table or (ESC) to exit ");
  s.say(7, 20, "   [(CR) to print all cases]");
  int key = read_number(run, 6, 54, run.MFILE_NMBR, {ui::keys::Up});
  if (key == ui::keys::Esc) return Pass::Leave;
  if (key == ui::keys::Up) {
    std::string picked = entry::pick_client(run);
    if (base::trim(picked).empty()) return Pass::Leave;
    run.MFILE_NMBR = picked;
    s.say(6, 55, picked);
  }

  if (run.MFILE_NMBR.empty() || run.MFILE_NMBR[0] == ' ') {
    print_all(run, M_REVIEW);
    return Pass::Again;
  }

  data::Area& cur = current(run);
  if (!cur.seek(run.MFILE_NMBR)) {
    message_and_key(run, 21, "inproper input - try again (hit any key)");
    return Pass::Again;
  }

  // 4.5 The end of the range; none typed runs to the last casefile.
  message_frame(run);
  s.say(17, 20, "Enter ending file number, " + kUpArrow + " to");
  s.say(18, 20, "use lookup table, Return to print to");
  const std::string last_prompt = "last case or ESC to exit without printing ";
  s.say(19, 20, last_prompt);
  std::string LFILE_NMBR = kBlankNumber;
  key = read_number(run, 19, 20 + static_cast<int>(last_prompt.size()), LFILE_NMBR, {ui::keys::Up});
  if (key == ui::keys::Esc) return Pass::Leave;
  if (key == ui::keys::Up) {
    std::string picked = entry::pick_client(run);
    if (base::trim(picked).empty()) return Pass::Leave;
    LFILE_NMBR = picked;
    s.say(19, 55, picked);
  }
  data::Area& area = current(run);
  if (base::trim(LFILE_NMBR).empty()) {
    area.go_bottom();
    LFILE_NMBR = area.str("FILE_NMBR");
  }

  bool end_found = area.seek(LFILE_NMBR);
  bool begin_found = area.seek(run.MFILE_NMBR);
  if (!end_found || !begin_found) {
    message_and_key(run, 21, "inproper input - try again");
    return Pass::Again;
  }

  if (!position_printer(run)) return Pass::Again;
  message_frame(run);
  s.say(17, 10, M_REVIEW ? "PRINTING....." : "PRINTING....");
  Skipped skipped;
  BillStore bills(run);
  {
    ConsoleOff echo(run.printer);
    ui::PresentsEvery shown(run.keys, kShowEveryMs);
    BillFeed feed(run, numbers_up_to(area, LFILE_NMBR));
    run::PrintBatch one_job(run);
    // 4.8 From the beginning casefile in number order to the ending one.
    // Printing moves CURRENT's record pointer (the bill seeks its casefile),
    // so the run goes back to its own record before it skips on.
    for (data::Area* at = &current(run); !at->eof() && at->str("FILE_NMBR") <= LFILE_NMBR;
         at->skip()) {
      std::string number = at->str("FILE_NMBR");
      if (is_carried(number)) continue;
      uint32_t record = at->recno();
      message_frame(run);
      s.say(17, 10, "printing " + number);
      print_casefile(run, M_REVIEW, number, skipped, &feed);
      at = &current(run);
      at->go_to(record);
    }
    bills.ready();
  }
  bills.store();
  report_skipped(run, skipped);
  return Pass::Again;
}

// One pass of the dialogue.
Pass pass(run::Run& run, bool M_REVIEW) {
  data::Area& cur = current(run);
  cur.set_order(1);
  cur.go_top();
  run.screen.restore(run.SCR_BACK_G);
  run.MFILE_NMBR = kBlankNumber;

  std::string choice = ask_choice(run);
  if (choice.empty()) return Pass::Leave;
  return choice == "S" ? one_casefile(run, M_REVIEW) : range_of_casefiles(run, M_REVIEW);
}

void tick_all(std::vector<std::string>& lines, char mark) {
  for (std::string& line : lines)
    if (line.size() > kTickColumn) line[kTickColumn] = mark;
}

// Normal colour and no tick left, however the multiple choice ends.
class UntickGuard {
 public:
  explicit UntickGuard(run::Run& run) : run_(run) {}
  ~UntickGuard() {
    run_.screen.set_color(run_.colors.COLORNORM);
    tick_all(run_.A1, kUnticked);
  }
  UntickGuard(const UntickGuard&) = delete;
  UntickGuard& operator=(const UntickGuard&) = delete;

 private:
  run::Run& run_;
};

// MULTISEL step 3: the ticked casefiles in array order.  The number is the
// line's last six characters as the line stands: a casefile number with
// trailing blanks keeps them, so it is still found.
void print_ticked(run::Run& run, bool M_REVIEW) {
  Skipped skipped;
  BillStore bills(run);
  {
    ui::PresentsEvery shown(run.keys, kShowEveryMs);
    auto ticked = [](const std::string& line) {
      return line.size() > kTickColumn && line[kTickColumn] == kTicked;
    };
    std::vector<std::string> numbers;
    for (const std::string& line : run.A1)
      if (ticked(line) && !is_carried(line_number(line))) numbers.push_back(line_number(line));
    BillFeed feed(run, std::move(numbers));
    run::PrintBatch one_job(run);
    for (size_t i = 0; i < run.A1.size(); ++i) {
      const std::string line = run.A1[i];
      if (!ticked(line)) continue;
      std::string number = line_number(line);
      std::string text;
      run.screen.say(23, 0, printing_text(line, text));
      if (!is_carried(number)) print_casefile(run, M_REVIEW, number, skipped, &feed);
    }
    bills.ready();
  }
  bills.store();
  report_skipped(run, skipped);
}

}  // namespace

void BB(run::Run& run, bool M_REVIEW) {
  run::Proc proc(run, "BB");
  ui::PlaceGuard place(run.keys, ui::WaitPlace{"BB", 1, ""});
  while (pass(run, M_REVIEW) == Pass::Again) {
  }
  run.screen.restore(run.SCR_LOGO);
}

ui::PickAnswer GETFIELD(ListPlace& place, ui::PickMode, int element, int row) {
  place.MEL = element;
  place.MRE = row;
  return ui::PickAnswer::Select;
}

void MULTISEL(run::Run& run, bool M_REVIEW) {
  run::Proc proc(run, "MULTISEL");
  ui::PlaceGuard place_of_wait(run.keys, ui::WaitPlace{"MULTISEL", 1, ""});
  ui::Screen& s = run.screen;
  run::ScreenGuard under(s, 2, 19, 21, 50);
  UntickGuard untick(run);

  s.box(2, 19, 15, 50, kFrame);
  s.box(16, 19, 21, 50, kFrame);
  s.say(17, 20, "Press Space to check off each ");
  s.say(18, 20, "client to print.  F5 tags all,");
  s.say(19, 20, "F6 untags all. Return to print");
  s.say(20, 20, "ESC to exit without printing  ");

  if (run.A1.empty()) {  // nothing to tick: one key closes the list
    run.keys.wait_key_bound();
    return;
  }
  ListPlace place;
  auto callback = [&place](ui::PickMode mode, int element, int row) {
    return GETFIELD(place, mode, element, row);
  };
  for (;;) {
    ui::pick_list(s, run.keys, 3, 20, 14, 49, run.A1, callback, place.MEL, place.MRE);
    int key = run.keys.last_key();
    if (key == ' ') {
      std::string& line = run.A1[static_cast<size_t>(place.MEL - 1)];
      if (line.size() > kTickColumn)
        line[kTickColumn] = line[kTickColumn] == kTicked ? kUnticked : kTicked;
    } else if (key == ui::keys::F5) {
      tick_all(run.A1, kTicked);
    } else if (key == ui::keys::F6) {
      tick_all(run.A1, kUnticked);
    } else if (key == ui::keys::Enter) {
      print_ticked(run, M_REVIEW);
      return;
    } else if (key == ui::keys::Esc) {
      return;
    }
  }
}

}  // namespace billing
