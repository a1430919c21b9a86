// The client bill (BILL) and the office preview (BILL2).  One statement
// page per casefile: letterhead, address block, brought-forward balance,
// the services, expenses and payments sections with their totals, the
// amount due; then the attached list of every section that has more
// entries than the statement holds.
#include "billing/bill.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/date.h"
#include "base/picture.h"
#include "base/text.h"
#include "billing/bill_store.h"
#include "data/workspace.h"
#include "printer/printer_setup.h"
#include "run/failure.h"
#include "run/guards.h"
#include "ui/print_device.h"

namespace billing {

namespace {

enum class Copy { Client, Office };

// How many entries of each kind the statement page lists itself.
constexpr size_t kServiceLimit = 10;
constexpr size_t kExpenseLimit = 5;
constexpr size_t kPaymentLimit = 3;
// The last row of an attached-list page that takes an entry line.
constexpr int kLastListRow = 55;

constexpr std::string_view kFootNote1 = "NOTE: LEGAL FEES ARE CHARGED AS A COURTESY AND ARE";
constexpr std::string_view kFootNote2 = "DUE-NO LATER THAN-THE 10TH OF THE MONTH";

struct Totals {
  base::Decimal ser, exp, pay;  // TOTALSER, TOTALEXP, TOTALPAY
  base::Decimal total_line;     // brought forward + services + expenses
  base::Decimal amount_due;
};

std::string number_field(base::Decimal v, int width, int decimals) {
  std::optional<std::string> field = v.to_field(width, decimals);
  return field ? std::move(*field) : v.to_string(decimals);
}

// An entry's date as mm/dd/yy.  A run prints the same few dates on bill
// after bill, so each is worked out once.
const std::string& mdy(base::Date d) {
  struct Known {
    bool known = false;
    int32_t julian = 0;
    std::string text;
  };
  static std::array<Known, 256> known;
  Known& k = known[static_cast<size_t>(d.julian()) & (known.size() - 1)];
  if (!k.known || k.julian != d.julian()) k = {true, d.julian(), d.mdy()};
  return k.text;
}

base::Decimal sum(const std::vector<Entry>& entries) {
  base::Decimal total;
  for (const Entry& e : entries) total += e.amount;
  return total;
}

Totals work_out(const Casefile& c, const Entries& e) {
  const EntrySums sums{sum(e.services), sum(e.expenses), sum(e.payments)};
  Totals t;
  t.ser = c.code == "5" ? base::Decimal() : sums.ser;
  t.exp = sums.exp;
  t.pay = sums.pay;
  t.total_line = c.prev_bal + t.ser + t.exp;
  t.amount_due = amount_due(c.prev_bal, c.code, c.hold, sums);
  return t;
}

// The balance fields of CURRENT a bill stores, found in one look over the
// table's fields (nullptr for one it does not have).
struct BalanceFields {
  const data::FieldDef *ser = nullptr, *exp = nullptr, *pay = nullptr, *tprev = nullptr;
  explicit BalanceFields(const data::Area& cur) {
    for (const data::FieldDef& f : cur.fields()) {
      const std::string_view n = f.name;
      if (n.size() == 7) {
        if (!ser && base::iequals(n, "SER_BAL")) ser = &f;
        if (!exp && base::iequals(n, "EXP_BAL")) exp = &f;
        if (!pay && base::iequals(n, "PAY_BAL")) pay = &f;
      } else if (n.size() == 9 && !tprev && base::iequals(n, "TPREV_BAL")) {
        tprev = &f;
      }
    }
  }
};

// The first balance of `values` that its field of CURRENT cannot hold, as
// "107390.01 does not fit field SER_BAL"; empty when all fit.
std::string unfit_balance(
    std::initializer_list<std::pair<const data::FieldDef*, base::Decimal>> values) {
  for (const auto& [f, value] : values) {
    if (f != nullptr && !value.to_field(f->width, f->decimals))
      return value.to_string() + " does not fit field " + f->name;
  }
  return "";
}

class Statement {
 public:
  Statement(run::Run& run, Copy copy, const BillData& data)
      : run_(run),
        p_(run.printer),
        client_(copy == Copy::Client),
        found_(data.found),
        c_(data.casefile),
        e_(data.entries) {}

  BillOutcome print();

 private:
  // Control codes at a print position, without moving it.
  void codes_at(int row, int col, const std::string& bytes) {
    p_.say(row, col, "");
    printer::PRINTCODES(run_, bytes);
  }
  void bold_on(int row, int col) {
    if (client_) codes_at(row, col, run_.pr.PR_ONBOLD);
  }
  void bold_off() {
    if (client_) printer::PRINTCODES(run_, run_.pr.PR_OFFBOLD);
  }
  // A number in a field's width with two places (whole when wider).
  void number_at(int row, int col, base::Decimal v, int width) {
    char text[64];
    if (const size_t n = v.to_field(width, 2, text, sizeof text))
      p_.say(row, col, std::string_view(text, n));
    else
      p_.say(row, col, number_field(v, width, 2));
  }
  // "$" in column 65 and the amount from column 66.
  void dollars(int row, base::Decimal v) {
    p_.say(row, 65, "$");
    number_at(row, 66, v, 8);
  }
  // A credit as the amount due: "$" and the amount ending in column 73 as
  // a credit of the money format's 8 columns does, "CR" in column 75.  One
  // too wide for the 8 columns (-10,000.00 and less) starts as many columns
  // before column 66 as it needs, "$" before it, so that it never runs
  // into the "CR" and the "CR" never moves.
  void credit(int row, base::Decimal v) {
    const std::string text = number_field(v, 8, 2);
    const int at = std::min(66, 74 - static_cast<int>(text.size()));
    p_.say(row, at - 1, "$");
    p_.say(row, at, text);
    p_.say(row, 75, "CR");
  }
  // A line printed `below` rows under the last one printed.
  int next(int below) { return last_ += below; }

  void address_block();
  void services_section();
  void expenses_section();
  void payments_section();
  BillBalances balances() const;
  void attached_list();

  void service_line(int row, const Entry& e);
  void expense_line(int row, const Entry& e);
  void listed_payment_line(int row, const Entry& e);
  // Attached-list entry lines: one per row, the page ejected before the
  // line that follows one on the page's last entry row.
  template <typename PrintLine>
  void list_lines(const std::vector<Entry>& entries, PrintLine print_line);
  void list_page_break();

  run::Run& run_;
  ui::PrintDevice& p_;
  bool client_;
  bool found_;
  const Casefile& c_;
  const Entries& e_;
  Totals t_;
  std::optional<BalanceFields> balance_fields_;
  int last_ = 0;
  bool page_full_ = false;
};

BillOutcome Statement::print() {
  // 1. The casefile, its entries and its figures, worked out before a line
  // is printed: a figure that its balance field cannot hold stops the
  // document here, with nothing printed and nothing written.
  const std::string number = run_.MFILE_NMBR;
  data::Area& cur = run_.db.current();
  run::OrderGuard by_number(cur, 1);
  const bool found = found_;
  if (found) {
    t_ = work_out(c_, e_);
    const BalanceFields& f = balance_fields_.emplace(cur);
    const std::string unfit =
        client_ ? unfit_balance(
                      {{f.ser, t_.ser}, {f.exp, t_.exp}, {f.pay, t_.pay}, {f.tprev, t_.amount_due}})
                : unfit_balance({{f.tprev, t_.amount_due}});
    if (!unfit.empty()) return {false, base::rtrim(number) + " not printed: " + unfit};
  }

  // A bill printed alone is a delivery of its own; the bills of a run are
  // stored with its batch.
  std::optional<BillStore> own;
  if (BillStore::current() == nullptr) own.emplace(run_);
  run::PrintJob job(run_);
  print_letterhead(run_);

  // One that is no longer in CURRENT (the client array can be older than
  // the table) is named and left alone: nothing is written and no page is
  // ejected.
  if (!found) {
    p_.say(14, 4, "Can't find -> " + number);
    job.finish();
    return {};
  }

  address_block();

  // 3. Brought-forward balance.
  bold_on(16, 0);
  p_.say(16, 0, "PREVIOUS MONTH'S BALANCE");
  dollars(16, c_.prev_bal);
  bold_off();
  last_ = 16;

  services_section();
  expenses_section();

  // 6. Services and expenses with the balance brought forward.
  int row = next(2);
  p_.say(row, client_ ? 56 : 54, "TOTAL");
  dollars(row, t_.total_line);

  payments_section();

  // 9. The amount due; a credit keeps its minus sign and is marked "CR".
  row = next(2);
  bold_on(row, 50);
  p_.say(row, 50, "AMOUNT DUE");
  if (t_.amount_due < base::Decimal())
    credit(row, t_.amount_due);
  else
    dollars(row, t_.amount_due);

  // 10. The foot note, still bold.
  if (client_) {
    p_.say(59, base::CENTER(kFootNote1), std::string(kFootNote1));
    p_.say(60, base::CENTER(kFootNote2), std::string(kFootNote2));
    bold_off();
  }

  attached_list();
  p_.eject();
  // The balances noted before the bill goes to the port, stored once it
  // has it.
  BillStore& store = own ? *own : *BillStore::current();
  store.add(balances());
  if (!own) {
    job.finish();
    return {};
  }
  own->ready();
  job.finish();
  own->store();
  return {};
}

// 2. Address block, rows 10 to 14.  The client bill prints the street and
// reference row bold, its reference moved right by the bold-on code's
// length.
void Statement::address_block() {
  p_.say(10, 4, c_.clientname);
  p_.say(10, 51, {"File number - ", c_.file_nmbr});
  bold_on(11, 4);
  p_.say(11, 4, c_.cstreet);
  p_.say(11, 51 + (client_ ? static_cast<int>(run_.pr.PR_ONBOLD.size()) : 0),
         {"Ref: ", c_.reference});
  bold_off();
  p_.say(12, 4, c_.ccity_st);
  p_.say(12, 51, {"Billing date: ", mdy(run_.clock.today())});
  p_.say(14, 4, {"ATTEN: ", c_.contact});
}

// 4. Services.
void Statement::services_section() {
  int row = next(3);
  p_.say(row, 0, "DATE");
  p_.say(row, 11, "PROFESSIONAL SERVICES RENDERED");
  if (!client_) p_.say(row, 51, "INDIV HOURS");
  row = next(2);
  if (e_.services.empty()) {
    p_.say(row, 12, "(NO BILLABLE TIME THIS MONTH)");
  } else if (e_.services.size() <= kServiceLimit) {
    for (size_t i = 0; i < e_.services.size(); ++i) {
      if (i > 0) row = next(1);
      service_line(row, e_.services[i]);
    }
  } else {
    p_.say(row, 12, "(SEE ATTACHED LIST)");
  }
  row = next(2);
  p_.say(row, 0, "TOTAL FOR THE ABOVE SERVICES");
  dollars(row, t_.ser);
}

// 5. Expenses.
void Statement::expenses_section() {
  int row = next(2);
  bold_on(row, 0);
  p_.say(row, 0, "DATE        OUT OF POCKET EXPENSES");
  bold_off();
  row = next(2);
  if (e_.expenses.empty()) {
    p_.say(row, 12, "(NO BILLABLE EXPENSES THIS MONTH)");
  } else if (e_.expenses.size() <= kExpenseLimit) {
    for (size_t i = 0; i < e_.expenses.size(); ++i) {
      if (i > 0) row = next(1);
      expense_line(row, e_.expenses[i]);
    }
  } else {
    p_.say(row, 12, "(SEE ATTACHED LIST)");
  }
  row = next(2);
  p_.say(row, 0, "TOTAL FOR THE ABOVE EXPENSES");
  dollars(row, t_.exp);
}

// 7. Payments.  A casefile with no entries at all prints its (zero)
// payment total on the "(NO PAYMENT RECEIVED)" line, without the label.
void Statement::payments_section() {
  int row = next(2);
  p_.say(row, 40, "PAYMENT RECEIVED");
  row = next(2);
  if (e_.payments.empty()) {
    p_.say(row, 40, "(NO PAYMENT RECEIVED)");
    if (e_.none()) {
      dollars(row, t_.pay);
      return;
    }
  } else if (e_.payments.size() <= kPaymentLimit) {
    for (size_t i = 0; i < e_.payments.size(); ++i) {
      if (i > 0) row = next(1);
      listed_payment_line(row, e_.payments[i]);
    }
  } else {
    p_.say(row, 40, "(SEE ATTACHED)");
  }
  row = next(2);
  p_.say(row, 40, "TOTAL PAYMENTS");
  dollars(row, t_.pay);
}

// 8. The client bill stores the section totals and the amount due; the
// preview only the amount due.  They are stored with the bill, once the
// port has it (billing/bill_store.h).
BillBalances Statement::balances() const {
  BillBalances b;
  b.recno = c_.recno;
  b.number = c_.file_nmbr;
  b.client = client_;
  b.ser = t_.ser;
  b.exp = t_.exp;
  b.pay = t_.pay;
  b.tprev = t_.amount_due;
  return b;
}

void Statement::service_line(int row, const Entry& e) {
  p_.say(row, 0, {mdy(e.date), " - ", e.second});
  if (client_) return;
  p_.out(" " + base::transform(e.hourlyrate, "999"));
  number_at(row, 57, e.hours, e_.hours_width);
  dollars(row, e.amount);
}

void Statement::expense_line(int row, const Entry& e) {
  p_.say(row, 0, {mdy(e.date), " - ", e.second});
  if (!client_) dollars(row, e.amount);
}

void Statement::listed_payment_line(int row, const Entry& e) {
  p_.say(row, 40, {mdy(e.date), " - $"});
  number_at(row, p_.pcol() + 1, e.amount, 8);
}

void Statement::list_page_break() {
  if (!page_full_) return;
  p_.eject();
  last_ = 0;
  page_full_ = false;
}

template <typename PrintLine>
void Statement::list_lines(const std::vector<Entry>& entries, PrintLine print_line) {
  for (size_t i = 0; i < entries.size(); ++i) {
    list_page_break();
    int row = next(i == 0 ? 2 : 1);
    print_line(row, entries[i]);
    if (row >= kLastListRow) page_full_ = true;
  }
}

// The attached list: each section over its limit, every entry of it.  The
// page ejected after a full page is ejected only when another line
// follows, so a list that ends on a page's last row leaves no blank sheet.
void Statement::attached_list() {
  bool services = e_.services.size() > kServiceLimit;
  bool expenses = e_.expenses.size() > kExpenseLimit;
  bool payments = e_.payments.size() > kPaymentLimit;
  if (!services && !expenses && !payments) return;
  p_.eject();
  last_ = 0;
  if (services) {
    static constexpr std::string_view kHeading = "DATE       PROFESSIONAL SERVICES RENDERED";
    last_ = 3;
    p_.say(3, 0, std::string(kHeading));
    if (!client_) p_.say(3, static_cast<int>(kHeading.size()) + 10, "INDIV HOURS");
    list_lines(e_.services, [this](int row, const Entry& e) { service_line(row, e); });
  }
  if (expenses) {
    list_page_break();
    p_.say(next(2), 0, "DATE        EXPENSES");
    list_lines(e_.expenses, [this](int row, const Entry& e) { expense_line(row, e); });
  }
  if (payments) {
    list_page_break();
    p_.say(next(2), 0, "DATE        PAYMENT");
    list_lines(e_.payments, [this](int row, const Entry& e) {
      p_.say(row, 0, {mdy(e.date), " - "});
      number_at(row, 12, e.amount, e_.amount_width);
    });
  }
}

BillOutcome print_bill(run::Run& run, Copy copy, BillFeed* feed) {
  run::Proc proc(run, copy == Copy::Client ? "BILL" : "BILL2");
  BillData own;
  const BillData* data = &own;
  if (feed != nullptr)
    data = &feed->next(run.MFILE_NMBR);
  else
    read_bill_data(run, run.MFILE_NMBR, own);
  BillOutcome outcome = Statement(run, copy, *data).print();
  run.db.select("CURRENT");
  return outcome;
}

}  // namespace

base::Decimal amount_due(base::Decimal prev_bal, std::string_view code, bool hold,
                         const EntrySums& sums) {
  const base::Decimal services = code == "5" || hold ? base::Decimal() : sums.ser;
  return prev_bal + services + sums.exp - sums.pay;
}

std::string money(base::Decimal v) {
  return number_field(v, 8, 2);
}

void print_letterhead(run::Run& run) {
  // A run prints the same letterhead on every bill: its lines are worked
  // out again only when the firm's settings differ from the last ones.
  struct Lines {
    std::string name8, street8, state8, phone8;  // the settings they come from
    std::string name, street, state, phone;
  };
  static Lines l;
  const auto& firm = run.firm;
  if (l.name8 != firm.M_NAME8 || l.street8 != firm.M_STREE8 || l.state8 != firm.M_STATE8 ||
      l.phone8 != firm.M_PHONE8 || l.phone.empty()) {
    l = {firm.M_NAME8,
         firm.M_STREE8,
         firm.M_STATE8,
         firm.M_PHONE8,
         base::trim(firm.M_NAME8),
         base::trim(firm.M_STREE8),
         base::trim(firm.M_STATE8),
         base::transform(firm.M_PHONE8, "999-999-9999")};
  }
  ui::PrintDevice& p = run.printer;
  p.say(1, base::CENTER(l.name), l.name);
  p.say(2, base::CENTER(l.street), l.street);
  p.say(3, base::CENTER(l.state), l.state);
  p.say(4, 38, "* * *");
  p.say(5, 34, l.phone);
}

BillOutcome BILL(run::Run& run, BillFeed* feed) {
  return print_bill(run, Copy::Client, feed);
}

BillOutcome BILL2(run::Run& run, BillFeed* feed) {
  return print_bill(run, Copy::Office, feed);
}

}  // namespace billing
