// lawdesk-table report NAME [--from YYYY-MM-DD] [--to YYYY-MM-DD]
// [--casefile N] [--csv FILE] [--office DIR]: the reports a billing office
// asks for, from the closed months the close keeps (HISTORY, BILLS) and
// the month under way (SERVICE):
//
//   ledger    a casefile's bills, entries and payments over time, with the
//             running balance (each bill's amount due as printed)
//   time      hours and amounts of the services by casefile, month and
//             first code
//   unbilled  the entries of SERVICE, posted since the last close, with
//             what a bill would make of them now, and the carried entries
//             of earlier months waiting in CODEFIVE that no bill has taken
//   aging     each casefile's balance on its last bill split by the age of
//             the bills it comes from (current, 31-60, 61-90, over 90
//             days), payments applied to the oldest first
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/text.h"
#include "billing/bill.h"
#include "billing/close.h"
#include "billing/history.h"
#include "data/workspace.h"
#include "run/failure.h"
#include "tabletool/commands.h"
#include "tabletool/office.h"
#include "tabletool/options.h"
#include "tabletool/report_table.h"

namespace tabletool {

namespace {

// Printed both at the head of the help and after each message about a bad command line, so it ends
// with its own line break.
constexpr std::string_view kUsage =
    "usage: lawdesk-table report ledger|time|unbilled|aging [--from YYYY-MM-DD] "
    "[--to YYYY-MM-DD]\n"
    "                            [--casefile N] [--csv FILE] [--office DIR]\n";

void report_help(std::ostream& os) {
  os << kUsage
     << "\nThe reports of the office's billing, printed through the office's printer\n"
        "port as lawdesk prints (LPT1.PRN, or a PDF with a pdf port), or with --csv\n"
        "written as a CSV file (\"-\": standard output):\n"
        "  ledger    each casefile's bills, entries and payments of the closed months\n"
        "            with the running balance; a bill's line shows its amount due\n"
        "  time      hours and amounts of the services of the closed months by\n"
        "            casefile, month of the work and first code\n"
        "  unbilled  the entries posted since the last month-end close (SERVICE)\n"
        "            and the amount due a bill would show now; then the entries of\n"
        "            carried casefiles from earlier months that no bill has taken\n"
        "            (WAITING \"carried\", summed apart)\n"
        "  aging     each casefile's balance on its last bill up to --to (default:\n"
        "            today) split into current, 31-60, 61-90 and over 90 days by\n"
        "            the dates of the bills it comes from, payments and credits\n"
        "            taken off the oldest first\n"
        "--from and --to (both included) limit the entries by date (ledger: the\n"
        "bills by their date); --casefile one casefile.  The office is DIR\n"
        "(default: the current directory).\n";
}

// The limits of one run, filled from the command line. A default Range lets everything through,
// since an empty date leaves that end open and an empty casefile matches all. Callers must pass
// of() a number already six characters wide: "12" against "12    " would not match.
struct Range {
  base::Date from, to;   // empty: open
  std::string casefile;  // six characters, or empty for all
  bool within(base::Date d) const { return (from.empty() || d >= from) && (to.empty() || d <= to); }
  bool of(std::string_view number) const { return casefile.empty() || number == casefile; }
};

// Every record of a table, read in large pieces.
void each(data::Workspace& db, std::string_view table,
          const std::function<void(const data::RecordReader&, std::string_view)>& fn) {
  // A free area is taken so that a table already open in another area stays open. The reader is
  // built on the opened area before the scan, and fn is handed a view of the record's bytes, so it
  // must copy whatever it wants to keep.
  db.select(db.next_free_area());
  db.use(table);
  data::Area& a = db.current();
  const data::RecordReader rec(a);
  a.scan([&](uint32_t, std::string_view bytes) { fn(rec, bytes); });
  db.close();
}

// The records of one casefile by an index of casefile number first, in its
// order: fn(area on the record).
void each_of(data::Workspace& db, std::string_view table, std::string_view index,
             const std::string& number, const std::function<void(data::Area&)>& fn) {
  // The number must come in padded to six characters, as the loop compares it with the padded
  // FILE_NMBR and an unpadded one would match nothing. The walk stops at the first record of
  // another number, which is complete because the index keeps a casefile's records together.
  db.select(db.next_free_area());
  db.use(table, {std::string(index)});
  data::Area& a = db.current();
  for (a.seek(number); !a.eof() && base::pad(a.str("FILE_NMBR"), 6) == number; a.skip()) fn(a);
  db.close();
}

// Client names by casefile number: CURRENT's, then CLOSED's for the
// casefiles closed since (their history stays).
std::unordered_map<std::string, std::string> client_names(data::Workspace& db) {
  // The key is the number at exactly six characters, the form the reports look names up with.
  // CURRENT is read first and try_emplace keeps what is there, so its name wins over CLOSED's, and
  // the first record wins where a number comes twice in a table. A table that is not there is
  // passed over.
  std::unordered_map<std::string, std::string> names;
  for (const char* table : {"CURRENT", "CLOSED"}) {
    if (!db.file_exists(std::string(table) + ".DBF")) continue;
    each(db, table, [&](const data::RecordReader& rec, std::string_view b) {
      std::string n = rec.str(b, rec.field("FILE_NMBR"));
      n.resize(6, ' ');
      names.try_emplace(n, base::rtrim(rec.str(b, rec.field("CLIENTNAME"))));
    });
  }
  return names;
}

// A casefile in neither table gets an empty name instead of stopping the report.
std::string name_of(const std::unordered_map<std::string, std::string>& names,
                    const std::string& n) {
  auto it = names.find(n);
  return it == names.end() ? "" : it->second;
}

// Called by the ledger, time and aging reports before they open a table, so an office without
// closed months gets one plain line instead of a failure to open. The unbilled report does without
// it and tests for HISTORY itself.
void need_history(data::Workspace& db) {
  if (!db.file_exists("HISTORY.DBF") || !db.file_exists("BILLS.DBF"))
    throw Refused(
        "the office keeps no closed months yet (HISTORY and BILLS come with its next "
        "month-end close)");
}

// Year and month of the YYYYMMDD text: 20240315 gives "2024-03". As text these sort in order of
// time, which the sums of the time report rely on.
std::string month_of(base::Date d) {
  return d.dtos().substr(0, 4) + "-" + d.dtos().substr(4, 2);
}

// 20240315 gives "2024-03-15"; an empty date gives an empty string, not a pair of stray hyphens.
std::string iso(base::Date d) {
  if (d.empty()) return "";
  const std::string s = d.dtos();
  return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
}

// Builds the line of limits under the title, for example "FROM 2024-01-01 TO 2024-03-31 CASEFILE
// 123". A blank goes in before a part only when another part precedes it, and a run without limits
// gives an empty line.
std::string range_line(const Range& r) {
  std::string s;
  if (!r.from.empty()) s += "FROM " + iso(r.from);
  if (!r.to.empty()) s += (s.empty() ? "" : " ") + std::string("TO ") + iso(r.to);
  if (!r.casefile.empty())
    s += (s.empty() ? "" : " ") + std::string("CASEFILE ") + base::rtrim(r.casefile);
  return s;
}

// ------------------------------------------------------------------ ledger

struct KeptBill {
  // The record number settles the order of two bills of one date. PREV_BAL matters here for a
  // casefile's first bill alone, as the later ones carry on from the running balance.
  base::Date date;
  uint32_t recno;
  base::Decimal prev, due;
};

// Here `amount` is what the row shows and `charged` is what moves the balance; the two are kept
// apart because they need not be equal. `bill_date` ties the entry to the bill that took it.
struct KeptEntry {
  base::Date date, bill_date;
  std::string kind, second;
  base::Decimal hours, amount, charged;
};

// A kind other than these three is shown as it stands in the table, so no entry loses its label.
std::string kind_word(std::string_view kind) {
  if (kind == "SER") return "Service";
  if (kind == "EXP") return "Expense";
  if (kind == "PAY") return "Payment";
  return std::string(kind);
}

// Gathers bills and entries by casefile, then replays each casefile from its first kept bill. The
// replay covers bills outside the range too, without rows, so that the balance is right when the
// range begins. Casefiles are led by their bills: entries of a number without a bill get no rows.
ReportTable ledger(data::Workspace& db, const Range& r) {
  need_history(db);
  ReportTable t;
  t.title = "LEDGER OF CASEFILES";
  t.range = range_line(r);
  t.columns = {{"FILE_NMBR", 6, false, "FILE"},
               {"DATE", 10},
               {"ITEM", 15},
               {"DESCRIPTION", 17},
               {"HOURS", 6, true},
               {"AMOUNT", 10, true},
               {"BALANCE", 10, true}};
  // Ordered maps, so the casefiles come out by number without a further sort.
  std::map<std::string, std::vector<KeptBill>> bills;
  std::map<std::string, std::vector<KeptEntry>> entries;
  auto bill_of = [&](const std::string& n, base::Date d, uint32_t recno, base::Decimal prev,
                     base::Decimal due) {
    bills[n].push_back({d, recno, prev, due});
  };
  // An entry without a bill date belongs to no bill and could not be placed in the replay, so it
  // is left out.
  auto entry_of = [&](const std::string& n, KeptEntry e) {
    if (!e.bill_date.empty()) entries[n].push_back(std::move(e));
  };
  // For one casefile the index leads straight to its records; for all of them one pass over each
  // table does. Both ways fill the same two maps under the same six-character key, so the replay
  // below need not know which was taken.
  if (!r.casefile.empty()) {
    each_of(db, "BILLS", "BILLNMBR", r.casefile, [&](data::Area& a) {
      bill_of(r.casefile, a.date("BILL_DATE"), a.recno(), a.num("PREV_BAL"), a.num("AMOUNT_DUE"));
    });
    each_of(db, "HISTORY", "HISTNMBR", r.casefile, [&](data::Area& a) {
      entry_of(r.casefile,
               {a.date("DATE"), a.date("BILL_DATE"), base::rtrim(a.str("KIND")),
                base::rtrim(a.str("SECOND")), a.num("HOURS"), a.num("AMOUNT"), a.num("CHARGED")});
    });
  } else {
    // The callback of each() is given no record number, so the records are counted here. The count
    // serves just to order bills of one date, for which a rising number is enough.
    uint32_t recno = 0;
    each(db, "BILLS", [&](const data::RecordReader& rec, std::string_view b) {
      std::string n = rec.str(b, rec.field("FILE_NMBR"));
      n.resize(6, ' ');
      bill_of(n, rec.date(b, rec.field("BILL_DATE")), ++recno, rec.num(b, rec.field("PREV_BAL")),
              rec.num(b, rec.field("AMOUNT_DUE")));
    });
    each(db, "HISTORY", [&](const data::RecordReader& rec, std::string_view b) {
      std::string n = rec.str(b, rec.field("FILE_NMBR"));
      n.resize(6, ' ');
      entry_of(n, {rec.date(b, rec.field("DATE")), rec.date(b, rec.field("BILL_DATE")),
                   base::rtrim(rec.str(b, rec.field("KIND"))),
                   base::rtrim(rec.str(b, rec.field("SECOND"))), rec.num(b, rec.field("HOURS")),
                   rec.num(b, rec.field("AMOUNT")), rec.num(b, rec.field("CHARGED"))});
    });
  }
  for (auto& [n, list] : bills) {
    // Bills go by date and then by record, and entries by bill date and then by their own date.
    // The single pass below depends on both orders, as its entry index moves forward only.
    std::stable_sort(list.begin(), list.end(), [](const KeptBill& a, const KeptBill& b) {
      return a.date != b.date ? a.date < b.date : a.recno < b.recno;
    });
    // A casefile with bills but no entries gets an empty list here, and its bills are then
    // explained by adjustments alone.
    std::vector<KeptEntry>& es = entries[n];
    std::stable_sort(es.begin(), es.end(), [](const KeptEntry& a, const KeptEntry& b) {
      return a.bill_date != b.bill_date ? a.bill_date < b.bill_date : a.date < b.date;
    });
    const std::string number = base::rtrim(n);
    // The replay starts from what the first kept bill brought forward, since nothing older is at
    // hand to work it out from.
    base::Decimal balance = list.front().prev;
    bool shown = false;
    size_t e = 0;
    // The lambda holds `balance` by reference, so a row shows the balance at the moment of the
    // call. Whoever changes the balance for a row must do so before calling it.
    auto row = [&](base::Date d, std::string item, std::string what, std::string hours,
                   std::string amount) {
      t.rows.push_back({{number, iso(d), std::move(item), std::move(what), std::move(hours),
                         std::move(amount), report_money(balance)}});
    };
    for (size_t k = 0; k < list.size(); ++k) {
      const KeptBill& bill = list[k];
      const bool show = r.within(bill.date);
      if (show && !shown) {
        // Shown once, ahead of the first bill in range, while the balance is still that of the
        // bill before. At the very first bill it carries that bill's own date, otherwise the date
        // of the preceding bill, whose amount due it repeats.
        row(k == 0 ? bill.date : list[k - 1].date, k == 0 ? "Brought forward" : "Balance forward",
            "", "", "");
        shown = true;
      }
      // A bill of several entries on one day may come twice in a day (a
      // close run twice): each takes the entries of its day once.
      for (; e < es.size() && es[e].bill_date <= bill.date; ++e) {
        // The balance moves for bills outside the range as well; only the row depends on `show`.
        // CHARGED is added whatever the kind, so its sign alone decides whether an entry raises or
        // lowers the balance.
        balance += es[e].charged;
        if (show)
          row(es[e].date, kind_word(es[e].kind), es[e].second,
              es[e].kind == "SER" ? es[e].hours.to_string(2) : "", report_money(es[e].amount));
      }
      // After this step the balance equals the bill's amount due, so a difference is not carried
      // into later bills. With a balance of 150.00 and a bill of 140.00, a row of -10.00 is shown
      // and the replay goes on from 140.00.
      if (balance != bill.due) {
        // What no entry kept explains (a balance changed on the casefile
        // screen, entries of a carried casefile never kept).
        const base::Decimal diff = bill.due - balance;
        // Set before the row is written, so the adjustment's own line already shows the corrected
        // balance.
        balance = bill.due;
        if (show) row(bill.date, "Adjustment", "", "", report_money(diff));
      }
      if (show) row(bill.date, "Bill", "Amount due", "", report_money(bill.due));
    }
  }
  return t;
}

// -------------------------------------------------------------------- time

// The first codes of TWO (a first character that is a digit) by their
// descriptions, the longest first: an entry's description begins with its
// first code's.
std::vector<std::pair<std::string, std::string>> first_codes(data::Workspace& db) {
  // Descriptions that are empty are left out, since an empty text would count as the beginning of
  // some entries' descriptions.
  std::vector<std::pair<std::string, std::string>> codes;  // description, code
  each(db, "TWO", [&](const data::RecordReader& rec, std::string_view b) {
    const std::string code = base::trim(rec.str(b, rec.field("CODE")));
    const std::string desc = base::trim(rec.str(b, rec.field("DESCRIPT")));
    if (!code.empty() && code[0] >= '0' && code[0] <= '9' && !desc.empty())
      codes.emplace_back(desc, code);
  });
  // With "Phone" and "Phone conference" both in the table, the entry "Phone conference with
  // client" must find the longer one first. Descriptions of equal length keep the order of the
  // table, so of two that are the same the earlier record gives the code.
  std::stable_sort(codes.begin(), codes.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  return codes;
}

// Sums the services of HISTORY under casefile, month and code, then writes the sums in key order
// with a total after each casefile and one at the end. With nothing in range only the closing
// total is left, at zero.
ReportTable time_report(data::Workspace& db, const Range& r) {
  need_history(db);
  ReportTable t;
  t.title = "TIME BY CASEFILE, MONTH AND ACTIVITY";
  t.range = range_line(r);
  t.columns = {{"FILE_NMBR", 6, false, "FILE"},
               {"CLIENT", 20},
               {"MONTH", 7},
               {"CODE", 4},
               {"ACTIVITY", 20},
               {"HOURS", 8, true},
               {"AMOUNT", 10, true}};
  const auto codes = first_codes(db);
  const auto names = client_names(db);
  struct Sum {
    base::Decimal hours, amount;
  };
  // casefile, month, code -> sums
  std::map<std::tuple<std::string, std::string, std::string>, Sum> sums;
  // The description shown for a code is the first one an entry matched. A code with several
  // descriptions therefore has one name throughout the report.
  std::unordered_map<std::string, std::string> activity;
  each(db, "HISTORY", [&](const data::RecordReader& rec, std::string_view b) {
    if (base::rtrim(rec.str(b, rec.field("KIND"))) != "SER") return;
    std::string n = rec.str(b, rec.field("FILE_NMBR"));
    n.resize(6, ' ');
    const base::Date d = rec.date(b, rec.field("DATE"));
    if (!r.of(n) || !r.within(d)) return;
    const std::string second = base::rtrim(rec.str(b, rec.field("SECOND")));
    std::string code;
    // The description must end where the entry's text ends or a blank follows: "Call" takes "Call
    // client" but not "Callback". An entry that fits none keeps an empty code and is summed under
    // it, so its hours still reach the totals.
    for (const auto& [desc, c] : codes)
      if (second.rfind(desc, 0) == 0 &&
          (second.size() == desc.size() || second[desc.size()] == ' ')) {
        code = c;
        activity.try_emplace(c, desc);
        break;
      }
    Sum& s = sums[{n, month_of(d), code}];
    s.hours += rec.num(b, rec.field("HOURS"));
    s.amount += rec.num(b, rec.field("AMOUNT"));
  });
  // `one` gathers the casefile being written and `all` the whole report; `at` is the casefile
  // whose rows are going out, empty before the first.
  Sum all, one;
  std::string at;
  // Writes the total of the casefile just finished and clears it for the next, so it must run
  // before anything of the next casefile is added.
  auto total = [&](const std::string& n) {
    t.rows.push_back(
        {{base::rtrim(n), "Total", "", "", "", one.hours.to_string(2), report_money(one.amount)},
         true});
    one = {};
  };
  for (const auto& [key, s] : sums) {
    const auto& [n, month, code] = key;
    // The map's order keeps a casefile's sums together, so a change of number marks the end of
    // one. The last casefile has no successor to trigger this, hence the call after the loop.
    if (!at.empty() && at != n) total(at);
    at = n;
    t.rows.push_back({{base::rtrim(n), name_of(names, n), month, code,
                       code.empty() ? "(no first code)" : activity[code], s.hours.to_string(2),
                       report_money(s.amount)}});
    one.hours += s.hours;
    one.amount += s.amount;
    all.hours += s.hours;
    all.amount += s.amount;
  }
  if (!at.empty()) total(at);
  t.rows.push_back(
      {{"", "All casefiles", "", "", "", all.hours.to_string(2), report_money(all.amount)}, true});
  return t;
}

// ---------------------------------------------------------------- unbilled

ReportTable unbilled(data::Workspace& db, const Range& r) {
  // Collects the month's entries from SERVICE and the waiting ones from CODEFIVE in one list per
  // casefile, then writes each list with its sums. The two sorts are marked apart from the start,
  // because a bill made now is worked out from the month's sums alone.
  ReportTable t;
  t.title = "ENTRIES NOT YET BILLED";
  t.range = range_line(r);
  t.columns = {{"FILE_NMBR", 6, false, "FILE"},
               {"CLIENT", 12},
               {"DATE", 10},
               {"KIND", 4},
               {"DESCRIPTION", 18},
               {"HOURS", 6, true},
               {"AMOUNT", 10, true},
               {"WAITING", 7}};
  struct Casefile {
    std::string name, code;
    bool hold = false;
    base::Decimal prev;
    // Tells a casefile found in CURRENT from the blank one that a lookup of an unknown number
    // makes; without it a missing casefile would be given an amount due from empty figures.
    bool known = false;
  };
  std::unordered_map<std::string, Casefile> casefiles;
  each(db, "CURRENT", [&](const data::RecordReader& rec, std::string_view b) {
    std::string n = rec.str(b, rec.field("FILE_NMBR"));
    n.resize(6, ' ');
    Casefile& c = casefiles[n];
    if (c.known) return;  // the first of a number twice, as a seek finds it
    c = {base::rtrim(rec.str(b, rec.field("CLIENTNAME"))), rec.str(b, rec.field("CODE")),
         rec.logical(b, rec.field("HOLD")), rec.num(b, rec.field("PREV_BAL")), true};
  });
  struct Entry {
    base::Date date;
    bool carried;  // waiting in CODEFIVE since an earlier month
    std::string kind, second;
    base::Decimal hours, amount;
  };
  std::map<std::string, std::vector<Entry>> by_casefile;
  // Both tables go through here, so the limits of date and casefile apply alike to month and
  // carried entries. The number must already be six characters wide.
  auto take = [&](const data::RecordReader& rec, std::string_view b, const std::string& n,
                  bool carried) {
    const base::Date d = rec.date(b, rec.field("DATE"));
    if (!r.of(n) || !r.within(d)) return;
    by_casefile[n].push_back({d, carried, base::rtrim(rec.str(b, rec.field("KIND"))),
                              base::rtrim(rec.str(b, rec.field("SECOND"))),
                              rec.num(b, rec.field("HOURS")), rec.num(b, rec.field("AMOUNT"))});
  };
  each(db, "SERVICE", [&](const data::RecordReader& rec, std::string_view b) {
    std::string n = rec.str(b, rec.field("FILE_NMBR"));
    n.resize(6, ' ');
    take(rec, b, n, false);
  });
  // The carried entries of earlier months no bill has taken: those of
  // CODEFIVE that HISTORY does not hold (the close keeps a carried
  // casefile's entries when it is billed, each once), matched as the
  // close matches them, entry by entry.
  if (db.file_exists("CODEFIVE.DBF")) {
    // Counts how often each entry stands in HISTORY, by casefile. A plain set would not do, since
    // two entries may be identical: with one kept twice in HISTORY and three times in CODEFIVE,
    // two are struck off and the third is still waiting.
    std::unordered_map<std::string, std::unordered_map<std::string, int>> kept;
    // Before the first close there is no HISTORY; the counts stay empty and all of CODEFIVE's
    // entries go on to take() as waiting.
    if (db.file_exists("HISTORY.DBF"))
      each(db, "HISTORY", [&](const data::RecordReader& rec, std::string_view b) {
        std::string n = rec.str(b, rec.field("FILE_NMBR"));
        if (!billing::is_carried(n)) return;
        n.resize(6, ' ');
        ++kept[n][billing::entry_identity(rec, b)];
      });
    each(db, "CODEFIVE", [&](const data::RecordReader& rec, std::string_view b) {
      std::string n = rec.str(b, rec.field("FILE_NMBR"));
      n.resize(6, ' ');
      if (auto k = kept.find(n); k != kept.end()) {
        auto seen = k->second.find(billing::entry_identity(rec, b));
        if (seen != k->second.end() && seen->second > 0) {
          // Each match uses up one kept copy, so a further identical entry is not struck off by
          // the same record. This happens before the date limits are applied, so the matching does
          // not depend on the range asked for.
          --seen->second;
          return;
        }
      }
      take(rec, b, n, true);
    });
  }
  struct Sums {
    // Month and carried sums stay separate here. An entry of a kind other than these three still
    // has its row in the report but enters no sum.
    billing::EntrySums month, carried;
    void add(const Entry& e) {
      billing::EntrySums& s = e.carried ? carried : month;
      if (e.kind == "SER")
        s.ser += e.amount;
      else if (e.kind == "EXP")
        s.exp += e.amount;
      else if (e.kind == "PAY")
        s.pay += e.amount;
    }
  };
  Sums all;
  bool any_carried = false;
  for (auto& [n, list] : by_casefile) {
    // Entries of one day stay in the order they were read, the month's from SERVICE ahead of the
    // carried ones.
    std::stable_sort(list.begin(), list.end(),
                     [](const Entry& a, const Entry& b) { return a.date < b.date; });
    // For a number not in CURRENT this adds a blank casefile: its entries are listed without a
    // client name and without the line of what would be due.
    const Casefile& c = casefiles[n];
    Sums sums;
    bool carried = false;
    for (const Entry& e : list) {
      t.rows.push_back({{base::rtrim(n), c.name, iso(e.date), e.kind, e.second,
                         e.kind == "SER" ? e.hours.to_string(2) : "", report_money(e.amount),
                         e.carried ? "carried" : ""}});
      sums.add(e);
      all.add(e);
      carried = carried || e.carried;
    }
    any_carried = any_carried || carried;
    const std::string number = base::rtrim(n);
    t.rows.push_back({{number, "Services", "", "", "", "", report_money(sums.month.ser)}, true});
    t.rows.push_back({{number, "Expenses", "", "", "", "", report_money(sums.month.exp)}});
    t.rows.push_back({{number, "Payments", "", "", "", "", report_money(sums.month.pay)}});
    // Uses the balance, code and hold of the casefile with the month's sums; the carried sums are
    // left out of this figure and follow in their own rows.
    if (c.known)
      t.rows.push_back({{number, "Due if billed now", "", "", "", "",
                         report_money(billing::amount_due(c.prev, c.code, c.hold, sums.month))}});
    if (carried) {
      t.rows.push_back({{number, "Carried services", "", "", "", "", report_money(sums.carried.ser),
                         "carried"}});
      t.rows.push_back({{number, "Carried expenses", "", "", "", "", report_money(sums.carried.exp),
                         "carried"}});
      t.rows.push_back({{number, "Carried payments", "", "", "", "", report_money(sums.carried.pay),
                         "carried"}});
    }
  }
  t.rows.push_back({{"", "All services", "", "", "", "", report_money(all.month.ser)}, true});
  t.rows.push_back({{"", "All expenses", "", "", "", "", report_money(all.month.exp)}});
  t.rows.push_back({{"", "All payments", "", "", "", "", report_money(all.month.pay)}});
  // One casefile with carried entries is enough for these rows; without any, the report ends with
  // the month's totals.
  if (any_carried) {
    t.rows.push_back(
        {{"", "All carried services", "", "", "", "", report_money(all.carried.ser), "carried"}});
    t.rows.push_back(
        {{"", "All carried expenses", "", "", "", "", report_money(all.carried.exp), "carried"}});
    t.rows.push_back(
        {{"", "All carried payments", "", "", "", "", report_money(all.carried.pay), "carried"}});
  }
  // Most rows above stop short of the WAITING column. Filling them up gives every row as many
  // values as there are columns.
  for (ReportTable::Row& row : t.rows) row.values.resize(t.columns.size());
  return t;
}

// ------------------------------------------------------------------- aging

// Days since a bill's date: 0-30 current, 31-60, 61-90, over 90.
int age_column(base::Date as_of, base::Date bill) {
  // The bill must not be later than `as_of`; the caller drops such bills beforehand. The limits
  // belong to the younger column: 30 days is still current, 31 falls in the next, and 90 is not
  // yet over 90.
  const int days = as_of - bill;
  return days <= 30 ? 0 : days <= 60 ? 1 : days <= 90 ? 2 : 3;
}

// Reads BILLS once into a small account per casefile, then takes the credits off the oldest
// amounts and writes a row for each account still open. Throughout, the aged amounts less the
// credits equal the balance explained so far, so that each row's four columns add up to its
// BALANCE.
ReportTable aging(data::Workspace& db, const Range& r, base::Date as_of) {
  need_history(db);
  ReportTable t;
  t.title = "AGING OF ACCOUNTS AS OF " + base::upper(base::PRINTDATE(as_of));
  t.range = r.casefile.empty() ? "" : "CASEFILE " + base::rtrim(r.casefile);
  t.columns = {{"FILE_NMBR", 6, false, "FILE"},
               {"CLIENT", 18},
               {"CURRENT", 10, true},
               {"31-60", 9, true},
               {"61-90", 9, true},
               {"OVER 90", 10, true},
               {"BALANCE", 11, true}};
  // What each casefile's bills add up to, kept small: the bills are read
  // once, in the order the closes appended them.
  struct Account {
    // Amounts owed by age, the youngest first, in the columns age_column() numbers. They are held
    // before any credit is taken off.
    std::array<base::Decimal, 4> aged{};
    // `credits` is still to be taken off the aged amounts, `kept` is the balance the bills read so
    // far explain, and `due` is the amount due of the latest bill.
    base::Decimal credits, kept, due;
    // An empty `first` means that no bill of the casefile has been counted yet.
    base::Date first, last;
  };
  std::unordered_map<std::string, Account> accounts;
  {
    db.select(db.next_free_area());
    db.use("BILLS");
    data::Area& a = db.current();
    const data::RecordReader rec(a);
    // The field numbers are looked up once, and the number is read into one string used again for
    // each record, which spares work on a long table.
    const int f_n = rec.field("FILE_NMBR"), f_date = rec.field("BILL_DATE"),
              f_prev = rec.field("PREV_BAL"), f_due = rec.field("AMOUNT_DUE"),
              f_charges = rec.field("CHARGES"), f_credits = rec.field("CREDITS");
    std::string n;
    a.scan([&](uint32_t, std::string_view b) {
      rec.str(b, f_n, n);
      n.resize(6, ' ');
      if (!r.of(n)) return;
      const base::Date d = rec.date(b, f_date);
      // Bills after the chosen day are left out entirely, so the account stands as it did then.
      // Dropping empty dates also matters below, where an empty `first` stands for an account not
      // yet begun.
      if (d.empty() || d > as_of) return;
      Account& acc = accounts[n];
      const int col = age_column(as_of, d);
      if (acc.first.empty()) {
        // The balance the first kept bill brought forward is as old as it.
        acc.first = d;
        // A balance brought forward is taken from the first bill alone; later bills would count it
        // again. One below zero is money in the client's favour: -25.00 adds 25.00 to the credits
        // and nothing to the aged amounts.
        const base::Decimal opening = rec.num(b, f_prev);
        acc.kept += opening;
        if (opening < base::Decimal())
          acc.credits -= opening;
        else
          acc.aged[col] += opening;
      }
      const base::Decimal charges = rec.num(b, f_charges), credits = rec.num(b, f_credits);
      acc.aged[col] += charges;
      acc.credits += credits;
      acc.kept += charges - credits;
      // Of two bills on one day the later record wins, so the balance is that of the bill appended
      // last.
      if (acc.last.empty() || d >= acc.last) {
        acc.last = d;
        acc.due = rec.num(b, f_due);
      }
    });
    db.close();
  }
  const auto names = client_names(db);
  std::vector<std::string> numbers;
  numbers.reserve(accounts.size());
  for (const auto& [n, acc] : accounts) numbers.push_back(n);
  // The accounts lie in no set order, so the numbers are sorted to list the casefiles by number.
  std::sort(numbers.begin(), numbers.end());
  std::array<base::Decimal, 4> totals{};
  base::Decimal all;
  for (const std::string& n : numbers) {
    Account& acc = accounts[n];
    // What no kept entry explains is as old as the last bill.
    const base::Decimal rest = acc.due - acc.kept;
    if (rest < base::Decimal())
      acc.credits -= rest;
    else
      acc.aged[age_column(as_of, acc.last)] += rest;
    // From the oldest column to the youngest. Amounts of 50, 0, 40 and 30 with credits of 60 lose
    // 30 from over 90 and 30 from 61-90, which leaves 50, 0, 10 and 0.
    for (int col = 3; col >= 0 && acc.credits > base::Decimal(); --col) {
      const base::Decimal take = std::min(acc.aged[col], acc.credits);
      // A column at or below zero has nothing to pay off; taking a negative amount would raise the
      // credits instead of using them.
      if (take <= base::Decimal()) continue;
      acc.aged[col] -= take;
      acc.credits -= take;
    }
    acc.aged[0] -= acc.credits;  // a credit balance stands as current
    // A settled casefile is left out, but a zero balance whose columns are not all zero is still
    // shown.
    if (acc.due == base::Decimal() &&
        std::all_of(acc.aged.begin(), acc.aged.end(),
                    [](base::Decimal v) { return v == base::Decimal(); }))
      continue;
    std::vector<std::string> row{base::rtrim(n), name_of(names, n)};
    for (int col = 0; col < 4; ++col) {
      row.push_back(report_money(acc.aged[col]));
      // The totals are built from the rows written, so the last line adds up with what is printed
      // above it.
      totals[col] += acc.aged[col];
    }
    row.push_back(report_money(acc.due));
    all += acc.due;
    t.rows.push_back({row});
  }
  std::vector<std::string> total{"", "Total"};
  for (base::Decimal v : totals) total.push_back(report_money(v));
  total.push_back(report_money(all));
  t.rows.push_back({total, true});
  return t;
}

}  // namespace

// Settles the command line completely before the office is opened, so a bad line ends with its
// usage and touches no table. The report is then built in full as a table in memory, and only
// after that written as CSV or printed.
int report(const Args& args, std::ostream& out, std::ostream& err) {
  NamedOptions o;
  // Tells what is wrong, with the usage, and hands back the exit code for the caller to return.
  auto bad = [&](const std::string& why) {
    err << "lawdesk-table report: " << why << "\n" << kUsage;
    return kBadLine;
  };
  if (auto why = read_named(args, {"--from", "--to", "--casefile", "--csv"}, o)) return bad(*why);
  // Asked before the report's name is looked for, so that --help works without one.
  if (o.help) {
    report_help(out);
    return kDone;
  }
  if (o.positional.size() != 1) return bad("one report to name");
  const std::string name = o.positional[0];
  if (name != "ledger" && name != "time" && name != "unbilled" && name != "aging")
    return bad("no report \"" + name + "\" (the reports: ledger, time, unbilled, aging)");
  Range range;
  // A date left out keeps its end of the range open. One that does not read as YYYY-MM-DD ends the
  // run here.
  for (const char* opt : {"--from", "--to"}) {
    if (auto v = o.value(opt)) {
      auto d = iso_date(*v);
      if (!d) return bad(std::string(opt) + " " + *v + ": not a date (YYYY-MM-DD)");
      (std::string_view(opt) == "--from" ? range.from : range.to) = *d;
    }
  }
  if (auto v = o.value("--casefile")) {
    if (v->empty() || v->size() > 6) return bad("--casefile " + *v + ": not a casefile number");
    // Padded to the width the tables' numbers are compared at: "123" becomes "123" and three
    // blanks. The length was checked just above, so no digit is cut off.
    range.casefile = base::pad(*v, 6);
  }
  try {
    // Opened for reading, so the report can run while desks are in, and neither begin_writing()
    // nor done() is called.
    Office office(o.office, false);
    ReportTable table;
    // in_run() turns a step that would stop to ask a question, or end the program, into Refused,
    // which the handler below reports in one line.
    office.in_run([&] {
      data::Workspace& db = office.run().db;
      run::Proc proc(office.run(), "REPORT_" + base::upper(name));
      if (name == "ledger")
        table = ledger(db, range);
      else if (name == "time")
        table = time_report(db, range);
      else if (name == "unbilled")
        table = unbilled(db, range);
      else
        table = aging(db, range, range.to.empty() ? office.run().clock.today() : range.to);
      // The table holds its own copies of the values by now, so printing and CSV need none of the
      // office's tables open.
      db.close_all();
    });
    if (auto csv = o.value("--csv")) {
      // "-" is passed on as an empty target, which write_output() sends to `out`. No closing
      // message follows in this branch, so standard output holds the CSV and nothing else.
      write_output(*csv == "-" ? "" : *csv, report_csv(table), out);
    } else {
      int pages = 0;
      office.in_run([&] {
        run::Proc proc(office.run(), "REPORT_" + base::upper(name));
        pages = print_report(office.run(), table);
      });
      out << "lawdesk-table report: " << name << ": " << pages << (pages == 1 ? " page" : " pages")
          << " printed to " << office.run().pr.PR_PORT << "\n";
    }
    return kDone;
  } catch (const std::exception& e) {
    // Failures from opening the office, building the table or writing it all end here with
    // kFailed, apart from the kBadLine of a wrong command line.
    err << "lawdesk-table report: " << e.what() << "\n";
    return kFailed;
  }
}

}  // namespace tabletool
