// lawdesk-table ledes [--month YYYY-MM] [--casefile N] [--codes MAP.csv]
// [--matters MATTERS.csv] [--office DIR] FILE: the bills of a closed month
// as a LEDES 1998B e-billing file, for clients whose billing systems take
// invoices electronically.
//
// The file: the line "LEDES1998B[]", the line of the 24 field names, then
// one line per line item (a fee for a service, an expense), fields joined
// by "|", every line ended by "[]"; dates YYYYMMDD, amounts with two
// decimals and no currency sign.  One invoice per bill of the month kept in
// BILLS, numbered casefile number, "-" and the bill's date; its items are
// the bill's entries kept in HISTORY (payments are no items), so that the
// invoice total is what the bill charged (BILLS.CHARGES).  A service of a
// casefile on hold or of code "5" is an item adjusted to 0.
//
// UTBMS codes come from the office's codes: an entry's description is its
// first code's text and its second code's, and the map (CODE, TASK,
// ACTIVITY, EXPENSE; examples/utbms-map.csv for the starter codes) gives a
// fee its task and activity and an expense its expense code, the second
// code's where it has one, else the first code's.  The client's and the
// matter's ids come from a file of the casefiles (FILE_NMBR, CLIENT_ID,
// LAW_FIRM_MATTER_ID, and optionally CLIENT_MATTER_ID, LAW_FIRM_ID,
// TIMEKEEPER_ID, TIMEKEEPER_NAME, TIMEKEEPER_CLASSIFICATION).  An entry of
// no office code, a code the map lacks and a casefile the file lacks are
// errors that name them, and nothing is written.
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/files.h"
#include "base/text.h"
#include "data/workspace.h"
#include "tabletool/commands.h"
#include "tabletool/csvfile.h"
#include "tabletool/office.h"
#include "tabletool/options.h"
#include "tabletool/report_table.h"

namespace tabletool {

namespace {

constexpr std::string_view kUsage =
    "usage: lawdesk-table ledes [--month YYYY-MM] [--casefile N] [--codes MAP.csv]\n"
    "                           [--matters MATTERS.csv] [--office DIR] FILE\n";

void ledes_help(std::ostream& os) {
  os << kUsage
     << "\nWrites the bills of a closed month (default: the last one closed) as a\n"
        "LEDES 1998B file: one invoice per bill, one line item per service (a fee)\n"
        "and expense the bill charged, with UTBMS task, activity and expense codes\n"
        "from MAP.csv (CODE,TASK,ACTIVITY,EXPENSE for the office's codes; default\n"
        "UTBMS.CSV in the data directory; examples/utbms-map.csv maps the starter\n"
        "codes) and the client's and matter's ids from MATTERS.csv (FILE_NMBR,\n"
        "CLIENT_ID, LAW_FIRM_MATTER_ID, and optionally CLIENT_MATTER_ID,\n"
        "LAW_FIRM_ID, TIMEKEEPER_ID, TIMEKEEPER_NAME, TIMEKEEPER_CLASSIFICATION;\n"
        "default MATTERS.CSV in the data directory).  An entry of no office code,\n"
        "a code without its UTBMS code and a casefile without its ids are named,\n"
        "and nothing is written.  FILE (\"-\": standard output) is replaced whole.\n";
}

constexpr const char* kFields[] = {"INVOICE_DATE",
                                   "INVOICE_NUMBER",
                                   "CLIENT_ID",
                                   "LAW_FIRM_MATTER_ID",
                                   "INVOICE_TOTAL",
                                   "BILLING_START_DATE",
                                   "BILLING_END_DATE",
                                   "INVOICE_DESCRIPTION",
                                   "LINE_ITEM_NUMBER",
                                   "EXP/FEE/INV_ADJ_TYPE",
                                   "LINE_ITEM_NUMBER_OF_UNITS",
                                   "LINE_ITEM_ADJUSTMENT_AMOUNT",
                                   "LINE_ITEM_TOTAL",
                                   "LINE_ITEM_DATE",
                                   "LINE_ITEM_TASK_CODE",
                                   "LINE_ITEM_EXPENSE_CODE",
                                   "LINE_ITEM_ACTIVITY_CODE",
                                   "TIMEKEEPER_ID",
                                   "LINE_ITEM_DESCRIPTION",
                                   "LAW_FIRM_ID",
                                   "LINE_ITEM_UNIT_COST",
                                   "TIMEKEEPER_NAME",
                                   "TIMEKEEPER_CLASSIFICATION",
                                   "CLIENT_MATTER_ID"};

// A CSV file of named columns as rows of column name -> value.
std::vector<std::map<std::string, std::string>> named_rows(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Refused(file.string() + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> head;
  std::vector<std::map<std::string, std::string>> rows;
  auto fault = read_csv(text.str(), [&](int, const std::vector<CsvField>& fields) {
    if (head.empty()) {
      for (const CsvField& f : fields) head.push_back(base::upper(base::trim(f.text)));
      return true;
    }
    std::map<std::string, std::string> row;
    for (size_t i = 0; i < fields.size() && i < head.size(); ++i)
      row[head[i]] = base::trim(fields[i].text);
    rows.push_back(std::move(row));
    return true;
  });
  if (fault)
    throw Refused(file.string() + ": line " + std::to_string(fault->line) + ": " + fault->what);
  return rows;
}

struct Utbms {
  std::string task, activity, expense;
};

struct Matter {
  std::map<std::string, std::string> ids;
  std::string id(const char* name) const {
    auto it = ids.find(name);
    return it == ids.end() ? "" : it->second;
  }
};

struct Code {
  std::string code, descript;
};

// The office's codes of TWO: first codes (a digit first) and second codes.
void office_codes(data::Workspace& db, std::vector<Code>& first, std::vector<Code>& second) {
  db.select(db.next_free_area());
  db.use("TWO");
  data::Area& a = db.current();
  for (a.set_order(0), a.go_top(); !a.eof(); a.skip()) {
    Code c{base::trim(a.str("CODE")), base::trim(a.str("DESCRIPT"))};
    if (c.code.empty() || c.descript.empty()) continue;
    (c.code[0] >= '0' && c.code[0] <= '9' ? first : second).push_back(c);
  }
  db.close();
  auto longest = [](const Code& x, const Code& y) { return x.descript.size() > y.descript.size(); };
  std::stable_sort(first.begin(), first.end(), longest);
}

// The codes an entry's description is made of: its first code's text, a
// blank, its second code's.
std::optional<std::pair<const Code*, const Code*>> codes_of(const std::string& second_text,
                                                            const std::vector<Code>& first,
                                                            const std::vector<Code>& second) {
  for (const Code& f : first) {
    if (second_text.rfind(f.descript, 0) != 0) continue;
    const std::string rest = base::trim(second_text.substr(f.descript.size()));
    if (rest.empty()) return std::make_pair(&f, nullptr);
    if (second_text[f.descript.size()] != ' ') continue;
    for (const Code& s : second)
      if (s.descript == rest) return std::make_pair(&f, &s);
  }
  return std::nullopt;
}

std::string ymd(base::Date d) {
  return d.dtos();
}

std::string iso_of(base::Date d) {
  const std::string s = d.dtos();
  return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
}

std::string amount(base::Decimal v) {
  return v.to_string(2);
}

// A text as a LEDES field holds it: no field separator, no line end, no
// record end inside it.
std::string field_text(std::string_view cp437) {
  std::string out = to_utf8(base::rtrim(cp437));
  for (char& c : out)
    if (c == '|' || c == '\r' || c == '\n') c = ' ';
  for (size_t at; (at = out.find("[]")) != std::string::npos;) out.replace(at, 2, "()");
  return out;
}

struct Item {
  base::Date date;
  std::string kind, second;
  base::Decimal rate, hours, amount, charged;
};

struct Invoice {
  std::string number;  // casefile
  base::Date bill_date;
  base::Decimal charges;
  std::vector<Item> items;
};

}  // namespace

int ledes(const Args& args, std::ostream& out, std::ostream& err) {
  NamedOptions o;
  auto bad = [&](const std::string& why) {
    err << "lawdesk-table ledes: " << why << "\n" << kUsage;
    return kBadLine;
  };
  if (auto why = read_named(args, {"--month", "--casefile", "--codes", "--matters"}, o))
    return bad(*why);
  if (o.help) {
    ledes_help(out);
    return kDone;
  }
  if (o.positional.size() != 1) return bad("one FILE to write");
  std::string month = o.value("--month").value_or("");
  if (!month.empty() && (month.size() != 7 || month[4] != '-' || !iso_date(month + "-01")))
    return bad("--month " + month + ": not a month (YYYY-MM)");
  std::string casefile;
  if (auto v = o.value("--casefile")) {
    if (v->empty() || v->size() > 6) return bad("--casefile " + *v + ": not a casefile number");
    casefile = base::pad(*v, 6);
  }
  try {
    Office office(o.office, false);
    const std::filesystem::path codes_file = o.value("--codes")
                                                 ? std::filesystem::path(*o.value("--codes"))
                                                 : base::find_file(office.data_dir(), "UTBMS.CSV")
                                                       .value_or(office.data_dir() / "UTBMS.CSV");
    const std::filesystem::path matters_file =
        o.value("--matters") ? std::filesystem::path(*o.value("--matters"))
                             : base::find_file(office.data_dir(), "MATTERS.CSV")
                                   .value_or(office.data_dir() / "MATTERS.CSV");
    std::unordered_map<std::string, Utbms> map;
    for (const auto& row : named_rows(codes_file)) {
      auto get = [&](const char* k) {
        auto it = row.find(k);
        return it == row.end() ? std::string() : it->second;
      };
      map[get("CODE")] = {get("TASK"), get("ACTIVITY"), get("EXPENSE")};
    }
    std::unordered_map<std::string, Matter> matters;
    for (const auto& row : named_rows(matters_file)) {
      auto it = row.find("FILE_NMBR");
      if (it != row.end()) matters[base::pad(it->second, 6)] = {row};
    }

    std::vector<Invoice> invoices;
    std::vector<Code> first, second;
    office.in_run([&] {
      data::Workspace& db = office.run().db;
      if (!db.file_exists("HISTORY.DBF") || !db.file_exists("BILLS.DBF"))
        throw Refused("the office keeps no closed months yet");
      office_codes(db, first, second);
      // The month's bills.
      db.select(db.next_free_area());
      db.use("BILLS");
      data::Area& b = db.current();
      if (month.empty())
        for (b.go_top(); !b.eof(); b.skip()) month = std::max(month, base::trim(b.str("MONTH")));
      std::map<std::pair<std::string, std::string>, size_t> at;  // casefile, bill date
      for (b.go_top(); !b.eof(); b.skip()) {
        const std::string n = base::pad(b.str("FILE_NMBR"), 6);
        if (base::trim(b.str("MONTH")) != month || (!casefile.empty() && n != casefile)) continue;
        at[{n, b.date("BILL_DATE").dtos()}] = invoices.size();
        invoices.push_back({n, b.date("BILL_DATE"), b.num("CHARGES"), {}});
      }
      db.close();
      // Their entries.
      db.select(db.next_free_area());
      db.use("HISTORY");
      data::Area& h = db.current();
      for (h.go_top(); !h.eof(); h.skip()) {
        if (base::trim(h.str("MONTH")) != month) continue;
        auto it = at.find({base::pad(h.str("FILE_NMBR"), 6), h.date("BILL_DATE").dtos()});
        if (it == at.end()) continue;
        const std::string kind = base::rtrim(h.str("KIND"));
        if (kind != "SER" && kind != "EXP") continue;
        invoices[it->second].items.push_back({h.date("DATE"), kind, base::rtrim(h.str("SECOND")),
                                              h.num("HOURLYRATE"), h.num("HOURS"), h.num("AMOUNT"),
                                              h.num("CHARGED")});
      }
      db.close();
    });
    if (invoices.empty()) throw Refused("no bills of " + month + " kept");

    // Every fault is found before anything is written.
    std::vector<std::string> faults;
    auto fault = [&](const std::string& f) {
      if (std::find(faults.begin(), faults.end(), f) == faults.end()) faults.push_back(f);
    };
    std::string body;
    for (Invoice& inv : invoices) {
      auto m = matters.find(inv.number);
      if (m == matters.end() || m->second.id("CLIENT_ID").empty() ||
          m->second.id("LAW_FIRM_MATTER_ID").empty()) {
        fault("casefile " + base::rtrim(inv.number) +
              " has no CLIENT_ID and LAW_FIRM_MATTER_ID in " + matters_file.filename().string());
        continue;
      }
      const Matter& mt = m->second;
      std::stable_sort(inv.items.begin(), inv.items.end(),
                       [](const Item& x, const Item& y) { return x.date < y.date; });
      base::Decimal total;
      for (const Item& it : inv.items) total += it.charged;
      const base::Date start =
          *base::Date::from_ymd(std::stoi(month.substr(0, 4)), std::stoi(month.substr(5, 2)), 1);
      const base::Date end = start + (start.days_in_month() - 1);
      int line = 0;
      for (const Item& it : inv.items) {
        const auto codes = codes_of(it.second, first, second);
        std::string task, activity, expense;
        if (!codes) {
          fault("casefile " + base::rtrim(inv.number) + ", " + iso_of(it.date) + ": \"" +
                to_utf8(it.second) + "\" is of no office code");
          continue;
        }
        auto pick = [&](std::string Utbms::*what) {
          for (const Code* c : {codes->second, codes->first}) {
            if (!c) continue;
            auto u = map.find(c->code);
            if (u != map.end() && !(u->second.*what).empty()) return u->second.*what;
          }
          return std::string();
        };
        const std::string named =
            "code " + codes->first->code + (codes->second ? " " + codes->second->code : "");
        const bool fee = it.kind == "SER";
        base::Decimal units, cost;
        if (fee) {
          task = pick(&Utbms::task);
          activity = pick(&Utbms::activity);
          if (task.empty())
            fault(named + " (\"" + to_utf8(it.second) + "\") has no UTBMS task code in " +
                  codes_file.filename().string());
          if (activity.empty())
            fault(named + " (\"" + to_utf8(it.second) + "\") has no UTBMS activity code in " +
                  codes_file.filename().string());
          units = it.hours;
          cost = it.rate;
          if (units == base::Decimal() || cost == base::Decimal()) {
            units = base::Decimal::from_int(1);
            cost = it.amount;
          }
        } else {
          expense = pick(&Utbms::expense);
          task = pick(&Utbms::task);
          if (expense.empty())
            fault(named + " (\"" + to_utf8(it.second) + "\") has no UTBMS expense code in " +
                  codes_file.filename().string());
          units = base::Decimal::from_int(1);
          cost = it.amount;
        }
        const base::Decimal adjustment = it.charged - units * cost;
        std::vector<std::string> f = {ymd(inv.bill_date),
                                      base::rtrim(inv.number) + "-" + ymd(inv.bill_date),
                                      mt.id("CLIENT_ID"),
                                      mt.id("LAW_FIRM_MATTER_ID"),
                                      amount(total),
                                      ymd(start),
                                      ymd(end),
                                      "Services and expenses of " +
                                          base::month_name(start.month()) + " " +
                                          std::to_string(start.year()),
                                      std::to_string(++line),
                                      fee ? "F" : "E",
                                      units.to_string(2),
                                      amount(adjustment),
                                      amount(it.charged),
                                      ymd(it.date),
                                      task,
                                      expense,
                                      activity,
                                      fee ? mt.id("TIMEKEEPER_ID") : "",
                                      field_text(it.second),
                                      mt.id("LAW_FIRM_ID"),
                                      amount(cost),
                                      fee ? mt.id("TIMEKEEPER_NAME") : "",
                                      fee ? mt.id("TIMEKEEPER_CLASSIFICATION") : "",
                                      mt.id("CLIENT_MATTER_ID")};
        for (size_t i = 0; i < f.size(); ++i) body += (i ? "|" : "") + f[i];
        body += "[]\r\n";
      }
    }
    if (!faults.empty()) {
      for (const std::string& f : faults) err << "lawdesk-table ledes: " << f << "\n";
      err << "lawdesk-table ledes: nothing written\n";
      return kFailed;
    }
    std::string head = "LEDES1998B[]\r\n";
    for (size_t i = 0; i < std::size(kFields); ++i) head += std::string(i ? "|" : "") + kFields[i];
    head += "[]\r\n";
    write_output(o.positional[0] == "-" ? "" : o.positional[0], head + body, out);
    return kDone;
  } catch (const std::exception& e) {
    err << "lawdesk-table ledes: " << e.what() << "\n";
    return kFailed;
  }
}

}  // namespace tabletool
