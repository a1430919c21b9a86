// The casefile lists: CL_LIST (long), PC3 (short), PC4 and PC5 (closed).
#include "casefiles/cl_list.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/text.h"
#include "casefiles/areas.h"
#include "printer/printer_setup.h"
#include "run/failure.h"
#include "run/guards.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/print_device.h"
#include "ui/screen.h"

namespace casefiles {

namespace keys = ui::keys;

namespace {

const std::string kBoxFrame = ui::kFrameSingle + " ";
const std::string kDashes(35, '-');

// A record number written left-aligned, blanks after it so that a shorter
// number leaves nothing of a longer one.
std::string record_number(uint32_t recno) {
  return base::pad(std::to_string(recno), 8);
}

// A page number right-aligned in two columns; a longer one is shown whole.
std::string page_number(int page) {
  const std::string n = std::to_string(page);
  return n.size() < 2 ? base::pad_left(n, 2) : n;
}

// The abort check of the short and closed lists: the record number at row,
// col, then a waiting key, if any; Esc writes "Aborting" there and stops.
bool abort_check(run::Run& run, int row, int col, uint32_t recno) {
  run.screen.say(row, col, record_number(recno));
  if (run.keys.inkey_now() != keys::Esc) return false;
  run.screen.say(row, col, "Aborting");
  return true;
}

// The break check of the long list: a waiting key, if any, is taken; when
// it or the key after it is Enter or Esc the list stops (that key is taken
// too, so it does not reach the menus).  Other keys are dropped.
bool break_check(run::Run& run) {
  auto stops = [](int k) { return k == keys::Enter || k == keys::Esc; };
  const int k = run.keys.inkey_now();
  if (k == 0) return false;
  if (stops(k)) return true;
  if (!stops(run.keys.next_key())) return false;
  run.keys.inkey_now();
  return true;
}

// ---------------------------------------------------------------- CL_LIST

// The long list's working values: page number, current row, and the
// procedures that print the parts of a page for the current record.
class LongList {
 public:
  explicit LongList(run::Run& run) : run_(run), p_(run.printer), current_(run.db.current()) {}

  void print() {
    send(run_.pr.PR_RESET);
    SHOW();
    while (!current_.eof()) {
      PAGE_TITLE();
      for (;;) {
        if (break_check(run_)) {
          past_the_end();
          break;
        }
        SHOW();
        FIRST_LINE();
        SECOND_LIN();
        THIRD_LINE();
        PR_MEMO();
        ++row_;  // the blank row that ends the block
        current_.skip();
        if (row_ > kLastRow || current_.eof()) break;
      }
      PAGE_BOTTO();
      if (run_.keys.last_key() == keys::Esc) break;
    }
    send(run_.pr.PR_RESET);
  }

 private:
  // A page ends once a whole block has taken the current row past here.
  static constexpr int kLastRow = 50;

  void send(const std::string& codes) { printer::PRINTCODES(run_, codes); }

  // The head moves to row, col; the codes go out; the text is printed.
  void item(int row, int col, const std::string& codes, std::string_view text) {
    p_.say(row, col, "");
    send(codes);
    p_.out(text);
  }

  void past_the_end() {
    current_.go_bottom();
    current_.skip();
  }

  // The progress line on the screen.
  void SHOW() {
    run_.screen.say(15, 14, "Record No.: " + record_number(current_.recno()));
    run_.screen.say(15, 45, "Page: " + page_number(printing_));
  }

  void PAGE_TITLE() {
    row_ = 1;
    send(run_.pr.PR_RESET);
    p_.say(1, 1, run_.clock.today().mdy());
    p_.say(1, 28, "Current Cases by Client");
    p_.say(1, 71, "Page " + std::to_string(page_));
    printing_ = page_;
    ++page_;
    p_.say(2, 22, kDashes);
    send(run_.pr.PR_COMPRES);  // the body of the page prints compressed
    row_ = 2;
  }

  // Name, number and cause number; bold stays on at the end of the line.
  void FIRST_LINE() {
    const run::PrinterSettings& pr = run_.pr;
    ++row_;
    item(row_, 6, pr.PR_ONBOLD, base::rtrim(base::substr(current_.str("CLIENTNAME"), 1, 20)));
    item(row_, p_.pcol(), pr.PR_OFFBOLD, " No.: ");
    item(row_, p_.pcol(), pr.PR_ONBOLD, current_.str("FILE_NMBR"));
    item(row_, p_.pcol(), pr.PR_OFFBOLD, " Cause NO.: ");
    item(row_, p_.pcol(), pr.PR_ONBOLD, base::rtrim(current_.str("CAUSE_NMBR")));
  }

  void SECOND_LIN() {
    const run::PrinterSettings& pr = run_.pr;
    ++row_;
    item(row_, 8, pr.PR_OFFBOLD, "Ref: ");
    item(row_, p_.pcol(), pr.PR_ONBOLD, base::rtrim(current_.str("REFERENCE")));
    item(row_, p_.pcol() + 1, pr.PR_OFFBOLD,
         "Ph: " + current_.str("CPHONE") + " " + current_.str("ALTPHONE"));
  }

  void THIRD_LINE() {
    ++row_;
    p_.say(row_, 8, base::rtrim(current_.str("CSTREET")) + ", " + current_.str("CCITY_ST"));
  }

  // The notes, 50 columns wide, tab stops every 3 columns.
  void PR_MEMO() {
    for (const std::string& line : memo_lines(current_.str("OPA_MEMO"), 50, 3)) {
      ++row_;
      p_.say(row_, 8, line);
    }
  }

  void PAGE_BOTTO() {
    p_.say(row_ + 2, 22, kDashes);
    p_.eject();
    row_ = 1;
  }

  run::Run& run_;
  ui::PrintDevice& p_;
  data::Area& current_;
  int page_ = 1;      // the number the next page title prints
  int printing_ = 1;  // the page being printed
  int row_ = 1;
};

// ---------------------------------------------------------------- PC3

// One entry of the short list: 37 characters.
std::string short_entry(const data::Area& a) {
  return base::pad(a.str("FILE_NMBR"), 6) + " " +
         base::pad(base::substr(a.str("CLIENTNAME"), 1, 14), 14) + " | " +
         base::pad(base::substr(a.str("REFERENCE"), 1, 13), 13);
}

struct Entry {
  std::string text;
  uint32_t recno = 0;
};

// ---------------------------------------------------------------- PC4, PC5

void closed_list(run::Run& run, bool by_name) {
  ui::Screen& s = run.screen;
  ui::PrintDevice& p = run.printer;
  CurrentGuard put_back(run);

  // 1. CLOSED in the list's order.
  s.clear(0, 0, 23, 79);
  open_indexes(run, "CLOSED", by_name ? "CLOSNAME" : "CLOSNMBR", by_name ? "CLOSNMBR" : "CLOSNAME");
  data::Area& closed = run.db.current();

  // 2. The printer prompt.
  s.say(3, 1,
        by_name ? "Position printer at top of paper and hit any key, ESC to exit"
                : "position printer at top of paper and hit any key, ESC to exit");
  if (run.keys.wait_key_bound() == keys::Esc) return;

  // 3. Printing.
  s.clear(0, 0, 23, 79);
  s.say(3, 1, by_name ? "PRINTING...." : "printing.....");
  run::PrintJob job(run);
  int page = 0;
  int line = 99;

  // 4. One casefile every second line, 27 a page.
  for (closed.go_top(); !closed.eof(); closed.skip()) {
    if (abort_check(run, 23, 60, closed.recno())) break;
    if (line > 58) {
      if (page >= 1) p.eject();
      ++page;
      p.say(2, 0, "PAGE:" + base::pad_left(std::to_string(page), 10));
      p.say(3, 0,
            by_name ? "                      CLOSED CASES BY CLIENT NAME"
                    : "                      CLOSED CASES BY CLIENT NUMBER");
      p.say(4, 0, run.clock.today().mdy());
      line = 6;
    }
    const std::string name = closed.str("CLIENTNAME");
    const std::string number = closed.str("FILE_NMBR");
    const std::string reference = base::rtrim(closed.str("REFERENCE"));
    p.say(line, 0,
          by_name ? name + "  " + number + "  " + reference
                  : number + "  " + name + "  " + reference);
    line += 2;
  }
  // 5. No form feed follows the last page.
  job.finish();
}

}  // namespace

std::vector<std::string> memo_lines(std::string_view text, int width, int tab) {
  std::vector<std::string> lines;
  const std::string t = base::rtrim(text);
  if (t.empty() || width < 1) return lines;
  const size_t w = static_cast<size_t>(width);
  std::string line;
  auto emit = [&](std::string_view l) { lines.push_back(base::rtrim(l)); };
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') {
      emit(line);
      line.clear();
      ++i;
      continue;
    }
    if (c == '\n') {
      emit(line);
      line.clear();
      continue;
    }
    if (u == 0x8D && i + 1 < t.size() && t[i + 1] == '\n') {  // a soft line end: a blank
      line += ' ';
      ++i;
    } else if (c == '\t') {
      const size_t stop = tab > 0 ? static_cast<size_t>(tab) : 1;
      line.append(stop - line.size() % stop, ' ');
    } else if (c != '\r') {
      line += c;
    }
    while (line.size() > w) {
      // The last blank that lets the line fit (one just past the width
      // included); without one the word is cut at the width.
      size_t brk = line.rfind(' ', w);
      if (brk == std::string::npos || brk == 0) {
        emit(line.substr(0, w));
        line.erase(0, w);
      } else {
        emit(line.substr(0, brk));
        line.erase(0, brk + 1);
      }
    }
  }
  emit(line);
  return lines;
}

std::vector<ShortPage> short_list_pages(int total) {
  constexpr int kRows = 52;
  std::vector<ShortPage> pages;
  if (total <= 0) return pages;
  int rest = total;
  {
    ShortPage first;
    first.left = std::min(kRows, rest);
    first.right = std::min(kRows, rest - first.left);
    rest -= first.left + first.right;
    pages.push_back(first);
  }
  while (rest > 0) {
    ShortPage page;
    if (rest > 2 * kRows - 1) {
      page.left = kRows;
      page.right = kRows;
    } else {
      page.left = rest / 2 + 1;
      page.right = rest - page.left;
    }
    rest -= page.left + page.right;
    pages.push_back(page);
  }
  return pages;
}

void CL_LIST(run::Run& run) {
  run::Proc proc(run, "CL_LIST");
  ui::PlaceGuard place(run.keys, ui::WaitPlace{"CL_LIST", 0, ""});
  ui::Screen& s = run.screen;
  CurrentGuard put_back(run);

  // 1. Name order.
  open_indexes(run, "CURRENT", "CURRNAME", "CURRNMBR");

  // 2. The printer prompt.
  s.restore(run.SCR_BACK_G);
  s.box(12, 12, 16, 60, kBoxFrame);
  s.say(14, 14, "Position printer and hit any key, ESC to exit");
  if (run.keys.wait_key_bound() == keys::Esc) return;

  // 3 to 8. The pages.
  s.clear(13, 13, 15, 59);
  s.say(13, 14, "Printing complete client list, ESC to exit");
  proc.line(3);
  run::PrintJob job(run);
  LongList(run).print();
  job.finish();
}

void PC3(run::Run& run) {
  run::Proc proc(run, "PC3");
  ui::PlaceGuard place(run.keys, ui::WaitPlace{"PC3", 0, ""});
  ui::Screen& s = run.screen;
  ui::PrintDevice& p = run.printer;
  CurrentGuard put_back(run);

  // 1. Name order.
  open_indexes(run, "CURRENT", "CURRNAME", "CURRNMBR");
  data::Area& current = run.db.current();
  s.restore(run.SCR_BACK_G);

  // 2. The printer prompt.
  s.box(5, 15, 9, 48, kBoxFrame);
  s.say(6, 16, "Position printer at top of paper");
  s.say(7, 16, "and hit any key, ESC to exit");
  if (run.keys.wait_key_bound() == keys::Esc) return;

  // 3. The date and title head the first page only.
  s.say(8, 16, "Printing short report ");
  proc.line(3);
  run::PrintJob job(run);
  p.say(1, 0, run.clock.today().mdy());
  p.say(1, 30, "ATTORNEYS SHORT LIST");

  // 4 to 6. Each page: the left column runs down the name order, the right
  // column continues it; rows 4 to 55.
  constexpr int kFirstRow = 4;
  bool stopped = false;
  for (const ShortPage& page : short_list_pages(static_cast<int>(current.reccount()))) {
    std::vector<Entry> left, right;
    for (int i = 0; i < page.left + page.right && !current.eof(); ++i) {
      (i < page.left ? left : right).push_back({short_entry(current), current.recno()});
      current.skip();
    }
    for (size_t row = 0; row < left.size() && !stopped; ++row) {
      stopped = abort_check(run, 8, 40, left[row].recno);
      if (stopped) break;
      const int at = kFirstRow + static_cast<int>(row);
      p.say(at, 2, left[row].text);
      if (row < right.size()) p.say(at, 42, right[row].text);
    }
    if (stopped) break;
  }

  // 7. The closing carriage return and form feed.
  p.out("\r");
  p.eject();
  job.finish();
}

void PC4(run::Run& run) {
  run::Proc proc(run, "PC4");
  ui::PlaceGuard place(run.keys, ui::WaitPlace{"PC4", 0, ""});
  closed_list(run, true);
}

void PC5(run::Run& run) {
  run::Proc proc(run, "PC5");
  ui::PlaceGuard place(run.keys, ui::WaitPlace{"PC5", 0, ""});
  closed_list(run, false);
}

}  // namespace casefiles
