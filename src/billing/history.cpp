// The closed months kept in HISTORY and BILLS by the month-end close.
#include "billing/history.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "base/text.h"
#include "billing/bill.h"
#include "billing/close.h"
#include "data/schema.h"
#include "run/guards.h"

namespace billing {

namespace {

constexpr const char* kKeptTables[] = {"HISTORY", "BILLS"};

// The area that holds `table` already (the close runs with the casefile
// menus' areas open), or none.
data::Area* open_area(data::Workspace& db, std::string_view table) {
  for (int n = 1; n <= 255; ++n) {
    data::Area& a = db.area(n);
    if (a.used() && a.alias() == table) return &a;
  }
  return nullptr;
}

// A table for the length of a stage: the area that has it open, or the
// table opened in the next free area (closed again at the end).
class Held {
 public:
  Held(run::Run& run, std::string_view table, const std::vector<std::string>& indexes = {})
      : db_(run.db), keep_(run) {
    area_ = open_area(db_, table);
    if (area_) return;
    own_ = db_.next_free_area();
    db_.select(own_);
    db_.use(table, indexes);
    area_ = &db_.current();
  }
  ~Held() {
    if (!own_) return;
    db_.select(own_);
    db_.close();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  data::Area& operator*() { return *area_; }
  data::Area* operator->() { return area_; }

 private:
  data::Workspace& db_;
  run::SelectGuard keep_;
  data::Area* area_ = nullptr;
  int own_ = 0;
};

std::vector<std::string> index_files(std::string_view table) {
  std::vector<std::string> out;
  for (const data::IndexDef& ix : data::office_indexes())
    if (ix.table == table) out.push_back(ix.file);
  return out;
}

// A casefile as its bill of the month stands.
struct MonthBill {
  bool in_current = false;
  uint32_t recno = 0;  // its record of CURRENT
  bool has_entries = false;
  bool billed = false;
  bool hold = false;
  std::string code;
  base::Decimal prev_bal, tprev_bal, amount_due;
  EntrySums sums;
  base::Decimal charges, credits;  // of the entries new to HISTORY
};

// What an entry adds to its casefile's amount due: a service unless the
// casefile's services are not charged ("5") or on hold, an expense, less
// a payment.
base::Decimal charged(const MonthBill& c, std::string_view kind, base::Decimal amount) {
  if (kind == "SER") return c.code == "5" || c.hold ? base::Decimal() : amount;
  if (kind == "EXP") return amount;
  if (kind == "PAY") return -amount;
  return base::Decimal();
}

// An entry by what it says, for finding it again among the kept ones.
std::string entry_identity(const data::Area& a) {
  // Numbers by their value: a blank number of SERVICE is a 0 once kept.
  std::string id = a.date("DATE").dtos();
  for (const char* f : {"KIND", "SECOND"}) id += '\x1f' + base::rtrim(a.str(f));
  for (const char* f : {"HOURLYRATE", "HOURS", "AMOUNT"}) id += '\x1f' + a.num(f).to_string();
  return id;
}

using Counts = std::unordered_map<std::string, int>;

// A casefile number (six characters) as one integer.
uint64_t key_of(std::string_view number) {
  uint64_t k = 0;
  for (size_t i = 0; i < 6; ++i)
    k = (k << 8) | static_cast<unsigned char>(i < number.size() ? number[i] : ' ');
  return k;
}

int paused = 0;

}  // namespace

HistoryPaused::HistoryPaused() {
  ++paused;
}
HistoryPaused::~HistoryPaused() {
  --paused;
}

run::JournalLines HistoryMark::lines() const {
  return {{"history", std::to_string(history)},
          {"bills", std::to_string(bills)},
          {"billdate", bill_date.dtos()}};
}

HistoryMark HistoryMark::from(const run::Journal& journal) {
  HistoryMark m;
  m.history = static_cast<uint32_t>(std::stoul(journal.value("history")));
  m.bills = static_cast<uint32_t>(std::stoul(journal.value("bills")));
  m.bill_date = base::Date::from_dtos(journal.value("billdate"));
  return m;
}

std::string month_closed(base::Date latest, base::Date day) {
  const base::Date d = latest.empty() ? day : latest;
  return d.dtos().substr(0, 4) + "-" + d.dtos().substr(4, 2);
}

HistoryMark prepare_history(run::Run& run) {
  run::SelectGuard keep(run);
  data::Workspace& db = run.db;
  HistoryMark mark;
  mark.bill_date = run.clock.today();
  if (paused) return mark;
  for (const char* table : kKeptTables) {
    const std::string name = table;
    if (!db.file_exists(name + ".DBF")) {
      data::TableDef def = data::table_def(name);
      if (name == "HISTORY") {
        // The entries as the office's SERVICE holds them, then the month's.
        Held service(run, "SERVICE");
        std::vector<data::FieldDef> fields = service->fields();
        const std::vector<data::FieldDef>& all = def.fields;
        const size_t entry = data::table_def("SERVICE").fields.size();
        fields.insert(fields.end(), all.begin() + static_cast<std::ptrdiff_t>(entry), all.end());
        def.fields = fields;
      }
      db.create_table(def);
    }
    for (const data::IndexDef& ix : data::office_indexes()) {
      if (ix.table != name || db.file_exists(ix.file + ".NTX")) continue;
      Held t(run, name);
      t->create_index(ix.file, ix.key);
    }
    Held t(run, name);
    (name == "HISTORY" ? mark.history : mark.bills) = t->reccount();
  }
  return mark;
}

void keep_month(run::Run& run, const HistoryMark& mark, bool recovering) {
  if (paused) return;
  run::SelectGuard keep(run);
  const std::vector<std::string> no_index;
  Held history(run, "HISTORY", recovering ? no_index : index_files("HISTORY"));
  Held bills(run, "BILLS", recovering ? no_index : index_files("BILLS"));
  // What an interrupted close appended goes first.
  history->drop_appended(mark.history);
  bills->drop_appended(mark.bills);

  // The month's entries by casefile, in one read of SERVICE.
  // By the number's six bytes as one integer: a million entries look
  // their casefile up several times each.
  std::unordered_map<uint64_t, MonthBill> casefiles;
  casefiles.reserve(run.db.file_exists("CURRENT.DBF") ? 1u << 16 : 1024);
  base::Date latest;
  {
    Held service(run, "SERVICE");
    run::OrderGuard record_order(*service, 0);
    const data::RecordReader rec(*service);
    const int file_nmbr = rec.field("FILE_NMBR"), kind_field = rec.field("KIND"),
              amount = rec.field("AMOUNT"), date = rec.field("DATE");
    std::string number, kind;
    service->scan([&](uint32_t, std::string_view bytes) {
      rec.str(bytes, file_nmbr, number);
      number.resize(6, ' ');
      MonthBill& c = casefiles[key_of(number)];
      c.has_entries = true;
      rec.str(bytes, kind_field, kind);
      if (kind == "SER")
        c.sums.ser += rec.num(bytes, amount);
      else if (kind == "EXP")
        c.sums.exp += rec.num(bytes, amount);
      else if (kind == "PAY")
        c.sums.pay += rec.num(bytes, amount);
      const base::Date d = rec.date(bytes, date);
      if (!d.empty() && d <= mark.bill_date && d > latest) latest = d;
    });
  }
  const std::string month = month_closed(latest, mark.bill_date);

  // Each casefile's bill, in CURRENT's record order (the first record of a
  // number twice in CURRENT is the casefile, as a seek finds it).
  std::vector<std::string> order;
  std::vector<std::string> carried_billed;
  {
    Held current(run, "CURRENT");
    run::OrderGuard record_order(*current, 0);
    const data::RecordReader rec(*current);
    const int file_nmbr = rec.field("FILE_NMBR"), tprev = rec.field("TPREV_BAL"),
              prev = rec.field("PREV_BAL"), code = rec.field("CODE"), hold = rec.field("HOLD");
    std::string number;
    current->scan([&](uint32_t recno, std::string_view bytes) {
      rec.str(bytes, file_nmbr, number);
      number.resize(6, ' ');
      MonthBill& c = casefiles[key_of(number)];
      if (c.in_current) return;
      c.in_current = true;
      c.recno = recno;
      rec.str(bytes, code, c.code);
      c.hold = rec.logical(bytes, hold);
      c.prev_bal = rec.num(bytes, prev);
      c.tprev_bal = rec.num(bytes, tprev);
      c.amount_due = amount_due(c.prev_bal, c.code, c.hold, c.sums);
      if (is_carried(number)) {
        c.billed = c.has_entries && c.tprev_bal == c.amount_due;
        if (c.billed) carried_billed.push_back(number);
      } else {
        c.billed = c.has_entries;
      }
      if (c.billed) order.push_back(number);
    });
  }

  // The entries of the carried casefiles billed now that HISTORY has
  // already (a bill of the whole history lists them again).
  std::unordered_map<std::string, Counts> kept;
  if (!carried_billed.empty()) {
    for (const std::string& n : carried_billed) kept[n];
    auto note = [&](data::Area& h) {
      auto it = kept.find(base::pad(h.str("FILE_NMBR"), 6));
      if (it != kept.end()) ++it->second[entry_identity(h)];
    };
    if (recovering) {
      for (history->go_top(); !history->eof(); history->skip()) note(*history);
    } else {
      run::OrderGuard by_number(*history, 1);
      for (const std::string& n : carried_billed)
        for (history->seek(n); !history->eof() && base::pad(history->str("FILE_NMBR"), 6) == n;
             history->skip())
          note(*history);
    }
  }

  // Fields written straight into the bytes of the records appended.
  auto put = [](const data::Area& a, const data::RecordReader& r, std::string& rec, int f,
                std::string_view text) {
    const data::FieldDef& d = a.fields()[static_cast<size_t>(f)];
    const size_t w = static_cast<size_t>(d.width);
    std::string v =
        d.type == data::FieldType::Numeric ? base::pad_left(text, w) : base::pad(text, w);
    rec.replace(r.offset(f), w, v.substr(0, w));
  };
  auto put_number = [&](const data::Area& a, const data::RecordReader& r, std::string& rec, int f,
                        base::Decimal v) {
    const data::FieldDef& d = a.fields()[static_cast<size_t>(f)];
    const auto text = v.to_field(d.width, d.decimals);
    if (!text)
      throw base::DataError(a.alias() + ": " + v.to_string() + " does not fit field " + d.name);
    put(a, r, rec, f, *text);
  };

  // The entries, as SERVICE holds them, with what the month adds to each.
  {
    const data::RecordReader h(*history);
    const int f_nmbr = h.field("FILE_NMBR"), f_kind = h.field("KIND"), f_amount = h.field("AMOUNT"),
              f_month = h.field("MONTH"), f_bill = h.field("BILL_DATE"),
              f_charged = h.field("CHARGED"), f_due = h.field("AMOUNT_DUE");
    std::optional<data::RecordReader> from;
    int from_nmbr = 0;
    std::string number, kind;
    const std::string bill_date = mark.bill_date.dtos();
    history->append_from(
        "SERVICE",
        [&](const data::Area& a) {
          if (!from) {
            from.emplace(a);
            from_nmbr = from->field("FILE_NMBR");
          }
          from->str(a.record_bytes(), from_nmbr, number);
          if (!is_carried(number)) return true;
          number.resize(6, ' ');
          auto it = casefiles.find(key_of(number));
          if (it == casefiles.end() || !it->second.in_current) return true;
          if (!it->second.billed) return false;  // still in CODEFIVE, kept when billed
          auto k = kept.find(number);
          if (k != kept.end()) {
            auto seen = k->second.find(entry_identity(a));
            if (seen != k->second.end() && seen->second > 0) {
              --seen->second;
              return false;
            }
          }
          return true;
        },
        [&](const data::Area&, std::string& rec) {
          put(*history, h, rec, f_month, month);
          h.str(rec, f_nmbr, number);
          number.resize(6, ' ');
          auto it = casefiles.find(key_of(number));
          if (it == casefiles.end() || !it->second.in_current) return;  // a number of no casefile
          MonthBill& c = it->second;
          h.str(rec, f_kind, kind);
          const base::Decimal added = charged(c, base::rtrim(kind), h.num(rec, f_amount));
          (added < base::Decimal() ? c.credits : c.charges) +=
              added < base::Decimal() ? -added : added;
          put(*history, h, rec, f_bill, bill_date);
          put_number(*history, h, rec, f_charged, added);
          put_number(*history, h, rec, f_due, c.amount_due);
        });
  }
  history->flush();

  // Each bill, from the casefile's record of CURRENT.
  {
    std::unordered_map<uint32_t, MonthBill*> billed;
    for (const std::string& number : order) {
      MonthBill& c = casefiles[key_of(number)];
      billed.emplace(c.recno, &c);
    }
    const data::RecordReader b(*bills);
    const int f_bill = b.field("BILL_DATE"), f_month = b.field("MONTH"), f_ser = b.field("SER_BAL"),
              f_exp = b.field("EXP_BAL"), f_pay = b.field("PAY_BAL"), f_due = b.field("AMOUNT_DUE"),
              f_charges = b.field("CHARGES"), f_credits = b.field("CREDITS");
    const std::string bill_date = mark.bill_date.dtos();
    bills->append_from(
        "CURRENT", [&](const data::Area& a) { return billed.count(a.recno()) > 0; },
        [&](const data::Area& a, std::string& rec) {
          const MonthBill& c = *billed.at(a.recno());
          rec[0] = ' ';  // a bill, whatever became of the casefile's record
          put(*bills, b, rec, f_bill, bill_date);
          put(*bills, b, rec, f_month, month);
          put_number(*bills, b, rec, f_ser, c.code == "5" ? base::Decimal() : c.sums.ser);
          put_number(*bills, b, rec, f_exp, c.sums.exp);
          put_number(*bills, b, rec, f_pay, c.sums.pay);
          put_number(*bills, b, rec, f_due, c.amount_due);
          put_number(*bills, b, rec, f_charges, c.charges);
          put_number(*bills, b, rec, f_credits, c.credits);
        });
  }
  bills->flush();
}

}  // namespace billing
