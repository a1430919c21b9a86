// The entry list (BB6) and the client summary (BB3).
#include "billing/entry_list.h"

#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/picture.h"
#include "base/text.h"
#include "billing/bill.h"
#include "data/workspace.h"
#include "entry/pick_lists.h"
#include "printer/printer_setup.h"
#include "run/failure.h"
#include "run/guards.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/print_device.h"
#include "ui/screen.h"

namespace billing {

namespace {

const std::string kFrame = ui::kFrameSingle + " ";

// The last line of a page that takes an entry of the entry list.
constexpr int kLastEntryLine = 56;
// A client summary casefile line that would fall here or further down goes
// to the next page.
constexpr int kSummaryStop = 54;

constexpr std::string_view kFootNote1 = "NOTE: LEGAL FEES ARE CHARGED AS A COURTESY AND ARE";
constexpr std::string_view kFootNote2 = "DUE-NO LATER THAN-THE 10TH OF THE MONTH";

// Control codes sent without moving the print position.
void send_codes(run::Run& run, const std::string& bytes) {
  printer::PRINTCODES(run, bytes);
}

// ---------------------------------------------------------------- BB6

// The form feed and carriage return that start a new page of the entry list.
void new_entry_page(run::Run& run) {
  run.printer.out("\x0c\r");
  run.printer.setprc(0, 0);
}

}  // namespace

namespace {

// A number at a fixed width with its leading blanks shown as `fill`, as the
// masks "$$$$.$$" and "**.**" show it; a number too wide for the width is
// printed whole.
std::string filled(base::Decimal v, int width, int decimals, char fill) {
  std::string s = v.to_field(width, decimals).value_or(v.to_string(decimals));
  for (char& c : s) {
    if (c != ' ') break;
    c = fill;
  }
  return s;
}

}  // namespace

std::string entry_list_line(const data::Area& service) {
  return service.date("DATE").mdy() + " " + base::pad(service.str("SECOND"), 41) + " " +
         base::pad(service.str("KIND"), 3) + " " +
         base::transform(service.num("HOURLYRATE"), "999") + " " +
         filled(service.num("AMOUNT"), 7, 2, '$') + " " + filled(service.num("HOURS"), 5, 2, '*');
}

void BB6(run::Run& run) {
  run::Proc proc(run, "BB6");
  ui::PlaceGuard place(run.keys, ui::WaitPlace{"BB6", 1, ""});
  ui::Screen& s = run.screen;

  // 1. The printer prompt.
  run.screen.restore(run.SCR_BACK_G);
  s.box(11, 5, 17, 74, kFrame);
  s.say(13, 20, "Position printer and hit return");
  if (run.keys.wait_key_bound() == ui::keys::Esc) {
    run.screen.restore(run.SCR_LOGO);
    return;
  }

  // 2. The entries in casefile and date order.
  s.say(15, 20, "Printing...");
  run.db.select("SERVICE");
  data::Area& service = run.db.current();
  service.go_top();

  // 3. The title.
  proc.line(3);
  {
    run::PrintJob job(run);
    ui::PrintDevice& p = run.printer;
    const std::string title = "Billing entries as of " + run.clock.today().mdy();
    p.say(1, base::CENTER(title), title);
    int line = 4;

    // 4. One group per casefile.
    while (!service.eof()) {
      if (line >= kLastEntryLine) {
        new_entry_page(run);
        line = 1;
      }
      const std::string number = service.str("FILE_NMBR");
      p.say(line++, 0, number);
      while (!service.eof() && service.str("FILE_NMBR") == number) {
        p.say(line++, 2, entry_list_line(service));
        if (line > kLastEntryLine) {
          new_entry_page(run);
          line = 1;
        }
        service.skip();
      }
    }

    // 5. The closing form feed.
    new_entry_page(run);
  }
  run.db.select("CURRENT");
  run.screen.restore(run.SCR_LOGO);
}

// ---------------------------------------------------------------- BB3

namespace {

struct SummaryLine {
  std::string file_nmbr, reference;
  base::Decimal prev_bal;
};

struct Client {
  std::string clientname, cstreet, ccity_st, contact;
  std::vector<SummaryLine> casefiles;
  base::Decimal total;
};

// Every casefile of one exact client name, in name order.  The area is in
// name order.
Client read_client(data::Area& current, const std::string& clientname) {
  Client c;
  current.seek(clientname);
  c.clientname = current.str("CLIENTNAME");
  c.cstreet = current.str("CSTREET");
  c.ccity_st = current.str("CCITY_ST");
  c.contact = current.str("CONTACT");
  while (!current.eof() && current.str("CLIENTNAME") == clientname) {
    SummaryLine l{current.str("FILE_NMBR"), current.str("REFERENCE"), current.num("PREV_BAL")};
    c.total += l.prev_bal;
    c.casefiles.push_back(std::move(l));
    current.skip();
  }
  return c;
}

class Summary {
 public:
  Summary(run::Run& run, const Client& client) : run_(run), p_(run.printer), c_(client) {}

  void print() {
    run::PrintJob job(run_);
    print_letterhead(run_);
    p_.say(10, 5, c_.clientname);
    p_.say(11, 5, c_.cstreet);
    p_.say(12, 5, c_.ccity_st);
    p_.say(12, 51, "Billing date: " + run_.clock.today().mdy());
    p_.say(14, 5, "ATTEN: " + c_.contact);

    bold_on(17, 5);
    p_.out("TOTAL AMOUNT DUE FOR ALL OF THE BELOW LISTED ACCOUNTS ---->");
    dollars(17, c_.total);
    bold_off();

    const std::string title = "SUMMARY BILLING REPORT";
    p_.say(19, base::CENTER(title), title);
    p_.say(21, 5, "FILE #");
    p_.say(21, 16, "REFERENCE");
    p_.say(21, 63, "ACCT. TOTAL");
    p_.say(22, 5, "======");
    p_.say(22, 16, "=========");
    p_.say(22, 63, "===========");

    int line = 24;
    int last = line;
    for (size_t i = 0; i < c_.casefiles.size(); ++i) {
      if (line >= kSummaryStop) {
        continued(last);
        line = 7;
      }
      const SummaryLine& l = c_.casefiles[i];
      p_.say(line, 5, "VUK" + l.file_nmbr);
      p_.say(line, 16, l.reference);
      dollars(line, l.prev_bal);
      last = line;
      line += 2;
    }

    p_.say(last + 1, 65, "---------");
    bold_on(last + 3, 59);
    p_.out("TOTAL");
    dollars(last + 3, c_.total);
    foot_note();
    bold_off();
    p_.eject();
  }

 private:
  void bold_on(int row, int col) {
    p_.say(row, col, "");
    send_codes(run_, run_.pr.PR_ONBOLD);
  }
  void bold_off() { send_codes(run_, run_.pr.PR_OFFBOLD); }
  void dollars(int row, base::Decimal v) {
    p_.say(row, 65, "$");
    p_.say(row, 66, money(v));
  }
  void foot_note() {
    p_.say(59, base::CENTER(kFootNote1), kFootNote1);
    p_.say(60, base::CENTER(kFootNote2), kFootNote2);
  }
  // The foot of a full page and the heading of the next.
  void continued(int last) {
    const std::string more = "(CONTINUED ON NEXT PAGE)";
    p_.say(last + 4, base::CENTER(more), more);
    bold_on(59, base::CENTER(kFootNote1));
    foot_note();
    bold_off();
    p_.eject();
    const std::string head = "SUMMARY REPORT SECOND PAGE";
    p_.say(5, base::CENTER(head), head);
  }

  run::Run& run_;
  ui::PrintDevice& p_;
  const Client& c_;
};

enum class Pass { Again, Leave };

// Waits for a key after a framed message.
void message(run::Run& run, int top, int bottom, int row, int col, std::string_view text) {
  run.screen.box(top, 5, bottom, 74, kFrame);
  run.screen.say(row, col, text);
  run.keys.wait_key_bound();
}

Pass summary_pass(run::Run& run, data::Area& current) {
  ui::Screen& s = run.screen;

  // 1. The name prompt.
  run.screen.restore(run.SCR_BACK_G);
  s.box(3, 5, 12, 74, kFrame);
  s.say(5, 10, "Enter the name (all or part) of the");
  s.say(6, 10, "client for whom you want a summary");
  s.say(7, 10, "report, \x18 to use lookup");
  s.say(8, 10, "table or (ESC) to exit");
  std::string name(30, ' ');
  ui::Form form(s, run.keys, run.forms);
  form.add(ui::field(10, 28, "MNAME", &name).picture("@!").exits({ui::keys::Up, ui::keys::Down}));
  const int key = form.read().exit_key;

  // 2. Esc leaves; Up takes the name from the client pick list.
  if (key == ui::keys::Esc) return Pass::Leave;
  if (key == ui::keys::Up) {
    const std::string number = entry::pick_client(run);
    if (base::trim(number).empty()) return Pass::Leave;
    {
      run::OrderGuard by_number(current, 1);
      current.seek(number);
      name = base::substr(current.str("CLIENTNAME"), 1, 8);
    }
    s.clear(10, 28, 10, 65);
    s.say(10, 28, name);
  }

  // 3. The first client whose name begins with the text.
  const std::string text = base::trim(name);
  if (text.empty()) return Pass::Leave;
  if (!current.seek(text)) {
    message(run, 13, 17, 15, 30, "No file with that name, hit any key");
    return Pass::Again;
  }

  // 4. Confirmation.
  s.box(3, 5, 12, 74, kFrame);
  s.say(5, 25, current.str("CLIENTNAME"));
  s.say(6, 25, current.str("CSTREET"));
  s.say(7, 25, current.str("CCITY_ST"));
  s.say(9, 25, "Is this the correct client, Y or N?");
  const int yes = run.keys.wait_key_bound();
  if (yes != 'Y' && yes != 'y') return Pass::Again;

  // 5. The printer prompt.
  const std::string clientname = current.str("CLIENTNAME");
  s.box(18, 5, 22, 74, kFrame);
  s.say(20, 25, "position printer and hit any key");
  if (run.keys.wait_key_bound() == ui::keys::Esc) return Pass::Leave;

  // 6 to 8. The summary.
  Client client = read_client(current, clientname);
  Summary(run, client).print();
  return Pass::Again;
}

}  // namespace

void BB3(run::Run& run) {
  run::Proc proc(run, "BB3");
  ui::PlaceGuard place(run.keys, ui::WaitPlace{"BB3", 1, ""});
  run.db.select("CURRENT");
  data::Area& current = run.db.current();
  // Name order while the dialogue runs; number order again afterwards,
  // whatever way it ends.
  struct NumberOrderOnExit {
    data::Area& area;
    ~NumberOrderOnExit() { area.set_order(1); }
  } number_order{current};
  current.set_order(2);
  while (summary_pass(run, current) == Pass::Again) {
  }
  run.screen.restore(run.SCR_LOGO);
}

}  // namespace billing
