// lawdesk-newoffice [--sample] DIR: makes a new office in DIR: every table
// and index file, the printer definitions, the help texts in INHELP, and the
// starter billing codes in TWO (examples/billing-codes.csv, built in).  With
// --sample the office is a small practice to learn on: casefiles with a
// month of entries dated in the current month, a carried casefile, one on
// hold, two closed ones and a docket around today.  Records are written
// through the open indexes, as the screens write them.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/date.h"
#include "base/decimal.h"
#include "base/error.h"
#include "base/text.h"
#include "data/schema.h"
#include "data/workspace.h"
#include "office/lock.h"
#include "tools/help_texts.h"

// Declared ahead of the unnamed namespace on purpose: inside it the name would have internal
// linkage and could not refer to a definition in another source file.
extern const char* const kStarterCodesCsv;

namespace {

// Shared by the help text and by both usage errors, so the three always show the same line.
constexpr const char* kUsage = "usage: lawdesk-newoffice [--sample] DIR";

// Goes to standard output, since the user asked for it; usage errors write kUsage to standard
// error instead.
void help() {
  std::cout << kUsage << "\n\n"
            << "Makes a new lawdesk office in DIR (made when missing): every table and\n"
               "index file, the printer definitions and the starter billing codes. DIR\n"
               "must not hold an office already.\n\n"
               "  --sample   a small practice to learn on: casefiles, a month of entries,\n"
               "             a carried casefile, one on hold, a docket around today\n"
               "  --help     this text\n"
               "  --version  the version\n\n"
               "Then start lawdesk in DIR.\n";
}

// starter_codes lets through only codes of 1 to 4 characters and descriptions of at most 20, both
// trimmed.
struct Code {
  std::string code, descript;
};

// The starter codes: "code,description" lines after a heading line.
std::vector<Code> starter_codes() {
  std::vector<Code> codes;
  std::istringstream in(kStarterCodesCsv);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // Blank lines and the heading are counted too, so the number in the error below is the real
    // line in the file.
    ++n;
    // getline removes only the line feed, so a file with CR LF line ends would otherwise keep a
    // carriage return on each line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (n == 1 || base::trim(line).empty()) continue;
    // Only the first comma divides the line, so "AB,one, two" gives the code AB and the
    // description "one, two". A line without a comma is all code, with an empty description.
    const size_t comma = line.find(',');
    Code c{base::trim(line.substr(0, comma)),
           comma == std::string::npos ? "" : base::trim(line.substr(comma + 1))};
    if (c.code.empty() || c.code.size() > 4 || c.descript.size() > 20)
      throw base::DataError("billing-codes.csv line " + std::to_string(n) +
                            ": a code of 1 to 4 characters and a description of at most 20");
    codes.push_back(std::move(c));
  }
  return codes;
}

// The match is exact, including case. The result refers into `codes`, so it holds only while that
// vector is alive and unchanged. An unknown code throws, which ends the run with an error instead
// of storing an entry without its text.
const Code& code_of(const std::vector<Code>& codes, std::string_view code) {
  for (const Code& c : codes)
    if (c.code == code) return c;
  throw base::DataError("no starter code " + std::string(code));
}

void add_codes(const std::filesystem::path& dir, const std::vector<Code>& codes) {
  data::Workspace db(dir);
  // Both indexes are opened with the table so that the new records enter both; a record written
  // with one of them closed would be missing from it.
  db.use("TWO", {"CODE", "CODE1"});
  for (const Code& c : codes) {
    db.current().append_blank();
    db.current().replace("CODE", c.code);
    db.current().replace("DESCRIPT", c.descript);
  }
  // This workspace is closed before add_sample opens its own on the same directory.
  db.close_all();
}

using Values = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// Appends one record and fills its text fields. The new record stays current, so callers go on
// with a.replace for the dates, amounts and flags. The values become string views, so each pointer
// passed in must be a real string: an empty field is "" and not null.
void add(data::Area& a, Values values) {
  a.append_blank();
  for (auto [field, value] : values) a.replace(field, value);
}

base::Decimal money(std::string_view text) {
  // The parse result is used without a test, so the text must be a valid decimal and not null. It
  // is meant for the literals in the tables below, hours and lengths as well as amounts of money.
  return *base::Decimal::parse(text);
}

// One row of the CURRENT table. Fields with nothing to say hold "" and not null, because
// add_sample passes them on as strings and reads the first character of memo.
struct Casefile {
  const char *nmbr, *name, *street, *city, *phone, *contact, *reference, *cause, *memo;
  bool hold;
  // Both are text: code is stored as it stands, while balance goes through money() and must parse
  // as a decimal.
  const char *code, *balance;
};

// The practice: file numbers unique; 140103 is carried (its second
// character is 4), 100104 is on hold (a contingency fee), 100110 is billed
// at no charge (code 5).
const Casefile kCasefiles[] = {
    {"100101", "ANDERSON, MARY", "412 Elm Street", "Riverton, OH 45601", "740-555-0142",
     "Mary Anderson", "Divorce", "DR-2026-0113",
     "Opposing counsel: Paul Grant, Grant & Lowe, 740-555-0300\r\nCourt: Domestic Relations, "
     "Judge Ames",
     false, "1", "850.00"},
    {"100102", "BAKER HARDWARE INC", "88 Main Street", "Riverton, OH 45601", "740-555-0190",
     "Tom Baker", "Collection: Hill account", "CV-2026-0457", "Debtor: Frank Hill, 740-555-0411",
     false, "1", "0.00"},
    {"140103", "CITY OF RIVERTON", "1 Courthouse Square", "Riverton, OH 45601", "740-555-0100",
     "Law Director", "Zoning board retainer", "", "", false, "1", "2150.00"},
    {"100104", "DELGADO, RAMON", "27 Oak Lane", "Marion, OH 43302", "740-555-0177", "Ramon Delgado",
     "Auto accident 03/14", "CV-2026-0210",
     "Adjuster: Susan Pike, Mutual Insurance, 800-555-0199\r\nContingency fee: one third", true,
     "1", "0.00"},
    {"100105", "EVANS FAMILY TRUST", "900 River Road", "Riverton, OH 45601", "740-555-0123",
     "Helen Evans", "Estate plan", "", "", false, "1", "500.00"},
    {"100106", "FOSTER, JAMES", "15 Pine Court", "Lancaster, OH 43130", "740-555-0166",
     "James Foster", "State v. Foster", "CR-2026-0088", "Prosecutor: D. Webb, 740-555-0250", false,
     "1", "1200.00"},
    {"100107", "GREEN VALLEY FARMS", "Route 2, Box 40", "Millersport, OH 43046", "740-555-0133",
     "Ann Green", "Supply contract", "", "", false, "1", "325.50"},
    {"100108", "HARRIS, LINDA", "230 Maple Avenue", "Riverton, OH 45601", "740-555-0158",
     "Linda Harris", "Purchase of 12 Birch St", "", "Title company: Riverton Title, 740-555-0288",
     false, "1", "0.00"},
    {"100109", "IVERSON CONSTRUCTION", "4400 Industrial Pkwy", "Columbus, OH 43207", "614-555-0101",
     "Carl Iverson", "Mechanic's lien", "CV-2026-0333", "", false, "1", "0.00"},
    {"100110", "JOHNSON, ROBERT", "61 Cedar Street", "Riverton, OH 45601", "740-555-0149",
     "Robert Johnson", "Will", "", "", false, "5", "0.00"},
};

// One row of the SERVICE table. The kind, "SER", "EXP" or "PAY", decides which of the later fields
// are set, and the others are null or 0. A new row must fill the fields its kind reads, since
// add_sample does not test them.
struct Entry {
  // Day of the month counted from 1, turned into a date by adding day - 1 to the first of the
  // month.
  int day;
  const char *nmbr, *kind, *first, *second;  // codes; a payment has none
  const char* hours;                         // services
  int rate;                                  // services
  const char* amount;                        // expenses and payments
};

// A month of entries (days 1 to 28, so that every month has them).
const Entry kEntries[] = {
    {1, "100101", "SER", "20", "CL", "1.50", 175, nullptr},
    {1, "100106", "SER", "41", "DI", "2.00", 175, nullptr},
    {2, "100102", "SER", "30", "CL", "0.50", 150, nullptr},
    {2, "100102", "SER", "40", "CO", "1.75", 150, nullptr},
    {3, "100102", "EXP", "80", "CT", nullptr, 0, "175.00"},
    {3, "140103", "SER", "62", "HE", "3.00", 125, nullptr},
    {4, "100105", "SER", "20", "CL", "1.00", 175, nullptr},
    {5, "100105", "SER", "40", "TRU", "3.50", 175, nullptr},
    {5, "100104", "SER", "10", "AD", "0.50", 175, nullptr},
    {6, "100107", "SER", "41", "CN", "2.25", 150, nullptr},
    {8, "100101", "SER", "10", "OC", "0.25", 175, nullptr},
    {8, "100101", "SER", "40", "MO", "1.50", 175, nullptr},
    {9, "100106", "SER", "60", "CT", "2.50", 175, nullptr},
    {9, "100106", "EXP", "83", "CT", nullptr, 0, "23.40"},
    {10, "100108", "SER", "41", "DOC", "1.25", 150, nullptr},
    {10, "100101", "PAY", nullptr, nullptr, nullptr, 0, "500.00"},
    {11, "140103", "SER", "31", "CR", "0.75", 125, nullptr},
    {12, "100109", "SER", "20", "CL", "1.00", 150, nullptr},
    {12, "100109", "SER", "43", "DOC", "0.75", 150, nullptr},
    {12, "100109", "EXP", "80", "CT", nullptr, 0, "95.00"},
    {15, "100110", "SER", "40", "WL", "2.00", 150, nullptr},
    {15, "100102", "EXP", "84", "CO", nullptr, 0, "45.00"},
    {16, "100106", "SER", "50", "MO", "3.00", 175, nullptr},
    {16, "100106", "PAY", nullptr, nullptr, nullptr, 0, "1200.00"},
    {17, "100107", "SER", "70", "OC", "1.50", 150, nullptr},
    {18, "100108", "SER", "62", "RE", "2.00", 150, nullptr},
    {18, "100108", "EXP", "81", "DOC", nullptr, 0, "18.75"},
    {19, "100104", "SER", "41", "DOC", "2.50", 175, nullptr},
    {22, "100101", "SER", "60", "HE", "1.75", 175, nullptr},
    {22, "100105", "SER", "20", "CL", "1.00", 175, nullptr},
    {23, "100107", "PAY", nullptr, nullptr, nullptr, 0, "325.50"},
    {24, "140103", "SER", "21", "CL", "1.50", 125, nullptr},
    {25, "100102", "SER", "10", "CL", "0.25", 150, nullptr},
    {26, "100106", "SER", "40", "BR", "4.00", 175, nullptr},
    {26, "100106", "EXP", "81", "BR", nullptr, 0, "42.60"},
    {27, "100109", "SER", "10", "OC", "0.50", 150, nullptr},
};

// One row of the REMCAL table, dated by its distance from today: negative is past, 0 is today. The
// time is five characters wide in every row, so "REM" is padded with two blanks to the width of
// "09:30".
struct DocketEntry {
  int days_from_today;
  const char *time, *nmbr, *event1, *event2, *critical, *length;
};

// The offsets run from -3 to 14, so a new sample has past, present and coming events on whatever
// day it is made. The file numbers repeat those of kCasefiles.
const DocketEntry kDocket[] = {
    {-3, "10:00", "100106", "Arraignment", "Common Pleas, room 2", "3", "1.0"},
    {-1, "REM  ", "100107", "Send contract draft to client", "", "2", "0.0"},
    {0, "09:30", "100101", "Pretrial conference", "Judge Ames", "3", "1.0"},
    {0, "REM  ", "100102", "Call Hill about a payment plan", "", "1", "0.0"},
    {1, "14:00", "100108", "Closing at Riverton Title", "Bring deed and checks", "1", "1.5"},
    {2, "REM  ", "100105", "Trust agreement to Mrs. Evans", "", "2", "0.0"},
    {5, "13:30", "100104", "Deposition of R. Delgado", "Mutual Insurance offices", "1", "3.0"},
    {7, "REM  ", "100102", "Answer due in CV-2026-0457", "", "3", "0.0"},
    {10, "09:00", "100106", "Trial", "Common Pleas, room 2", "3", "6.0"},
    {14, "16:00", "140103", "Zoning board meeting", "City Hall", "1", "2.0"},
};

// Fills the tables one after another through a single workspace; db.current() means the table
// opened last, so each block has to follow its own db.use. The tables must exist already, and
// `codes` must hold each code the entries name. Records belong together by file number alone, and
// nothing here checks that a number in the entries or the docket is also in kCasefiles.
void add_sample(const std::filesystem::path& dir, const std::vector<Code>& codes,
                base::Date today) {
  data::Workspace db(dir);
  db.use("CURRENT", {"CURRNMBR", "CURRNAME"});
  for (const Casefile& c : kCasefiles) {
    data::Area& a = db.current();
    add(a, {{"FILE_NMBR", c.nmbr},
            {"CLIENTNAME", c.name},
            {"CSTREET", c.street},
            {"CCITY_ST", c.city},
            {"CPHONE", c.phone},
            {"CONTACT", c.contact},
            {"REFERENCE", c.reference},
            {"CAUSE_NMBR", c.cause},
            {"CODE", c.code}});
    // An empty memo is skipped, so the field stays as append_blank left it.
    if (*c.memo) a.replace("OPA_MEMO", c.memo);
    a.replace("HOLD", c.hold);
    // Brought forward from last month's bill; the totals of the bill itself
    // are left at 0.
    for (const char* f : {"BEGIN_BAL", "SER_BAL", "EXP_BAL", "PAY_BAL"})
      a.replace(f, base::Decimal());
    // The same opening balance goes into both fields: 850.00 for file 100101, for example.
    a.replace("PREV_BAL", money(c.balance));
    a.replace("TPREV_BAL", money(c.balance));
  }

  db.use("CLOSED", {"CLOSNMBR", "CLOSNAME"});
  add(db.current(), {{"FILE_NMBR", "090001"},
                     {"CLIENTNAME", "MORGAN, PETER"},
                     {"REFERENCE", "Traffic citation"},
                     {"CODE", "1"}});
  add(db.current(), {{"FILE_NMBR", "090002"},
                     {"CLIENTNAME", "NORTH STAR LLC"},
                     {"REFERENCE", "Incorporation"},
                     {"CODE", "1"}});

  // Day 1 exists in every month, so the result can be used without a test.
  const base::Date first = *base::Date::from_ymd(today.year(), today.month(), 1);
  // Joins the two descriptions with a blank, at most 20 + 1 + 20 = 41 characters. It reads both
  // codes, so it must not be called for a payment, where they are null.
  auto describe = [&](const Entry& e) {
    return code_of(codes, e.first).descript + " " + code_of(codes, e.second).descript;
  };
  db.use("SERVICE", {"SFILE_NMBR"});
  for (const Entry& e : kEntries) {
    data::Area& a = db.current();
    add(a, {{"FILE_NMBR", e.nmbr}, {"KIND", e.kind}});
    // Day 1 is the first itself and day 28 is the first plus 27, which stays inside the month even
    // in February.
    a.replace("DATE", first + (e.day - 1));
    // The string_view makes this a comparison of the text; comparing the bare pointers would
    // compare addresses.
    if (std::string_view(e.kind) == "PAY") {
      a.replace("SECOND", "Payment");
      a.replace("AMOUNT", money(e.amount));
    } else if (std::string_view(e.kind) == "EXP") {
      a.replace("SECOND", describe(e));
      a.replace("AMOUNT", money(e.amount));
    } else {
      a.replace("SECOND", describe(e));
      a.replace("HOURLYRATE", base::Decimal::from_int(e.rate));
      a.replace("HOURS", money(e.hours));
      // The amount is worked out from the same two values stored above, so they agree: 1.50 hours
      // at 175 give 262.50.
      a.replace("AMOUNT", money(e.hours) * base::Decimal::from_int(e.rate));
    }
  }

  // The carried casefile's entries of the months before, set aside by the
  // month-end closes.
  db.use("CODEFIVE", {"CODEFIVE"});
  // Days are counted back from the first of the current month, so all three entries fall before
  // the entries in SERVICE. In March of a common year, 12 days back is February 17 and 40 days
  // back is January 20.
  const struct {
    int days_back;
    const char *first, *second, *hours;
  } carried[] = {{40, "62", "HE", "2.50"}, {33, "40", "OR", "3.00"}, {12, "10", "CL", "0.50"}};
  for (const auto& c : carried) {
    data::Area& a = db.current();
    add(a, {{"FILE_NMBR", "140103"}, {"KIND", "SER"}});
    a.replace("DATE", first - c.days_back);
    a.replace("SECOND", code_of(codes, c.first).descript + " " + code_of(codes, c.second).descript);
    a.replace("HOURLYRATE", base::Decimal::from_int(125));
    a.replace("HOURS", money(c.hours));
    // The rate of 125 is the one file 140103 has in kEntries. The three amounts come to 312.50,
    // 375.00 and 62.50.
    a.replace("AMOUNT", money(c.hours) * base::Decimal::from_int(125));
  }

  db.use("REMCAL", {"REMCAL", "FILENMBR", "CRITICAL"});
  for (const DocketEntry& d : kDocket) {
    data::Area& a = db.current();
    add(a, {{"TIME", d.time},
            {"FILE_NMBR", d.nmbr},
            {"EVENT1", d.event1},
            {"EVENT2", d.event2},
            {"CRITICAL", d.critical}});
    // Counted from today and not from the first of the month, so an event can fall in the month
    // before or after.
    a.replace("DAY", today + d.days_from_today);
    a.replace("LENGTH", money(d.length));
  }
  db.close_all();
}

}  // namespace

// Returns 0 when the office is made or when help or the version was asked for, 1 when the work
// fails and 2 for a wrong command line. Arguments are read in order, so --help ends the run at
// once, even with a wrong option after it.
int main(int argc, char** argv) {
  bool sample = false;
  bool options_done = false;
  std::vector<std::string> dirs;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // A single "-" is too short to be an option and counts as a directory. After "--" everything
    // does, so "-- -x" makes an office in a directory named -x.
    if (!options_done && a.size() > 1 && a[0] == '-') {
      if (a == "--help" || a == "-h") {
        help();
        return 0;
      }
      if (a == "--version") {
        std::cout << "lawdesk-newoffice 0.1.0\n";
        return 0;
      }
      if (a == "--sample") {
        sample = true;
      } else if (a == "--") {
        options_done = true;
      } else {
        std::cerr << "lawdesk-newoffice: unknown option " << a << "\n" << kUsage << "\n";
        return 2;
      }
      continue;
    }
    dirs.emplace_back(a);
  }
  // No directory and more than one are refused alike, before anything is touched.
  if (dirs.size() != 1) {
    std::cerr << kUsage << "\n";
    return 2;
  }
  const std::filesystem::path dir = dirs[0];
  try {
    // The codes are read before the directory is made, so a bad line in them leaves nothing on the
    // disk.
    const std::vector<Code> codes = starter_codes();
    std::error_code ec;
    // A directory that exists already is not an error here; whether it holds an office is tested
    // further down. The error code form is used so that a failure gets its own message with the
    // path.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      std::cerr << "lawdesk-newoffice: cannot make " << dir.string() << ": " << ec.message()
                << "\n";
      return 1;
    }
    // One program at a time on an office, this one as well.  A directory
    // that already holds an office is refused before anything is written,
    // so it is not marked in use either.
    run::OfficeLock lock(dir, "lawdesk-newoffice", false);
    data::refuse_existing_office(dir);
    lock.mark_in_use();
    // The steps depend on this order: add_codes and add_sample open tables that have to exist
    // first.
    data::create_office(dir);
    add_codes(dir, codes);
    tools::write_help_texts(dir);
    // The clock is read once, so the entries and the docket are laid out around the same day even
    // if midnight passes meanwhile.
    if (sample) add_sample(dir, codes, base::SystemClock().today());
    // Reached only when each step above has succeeded; an exception goes past it to the handler,
    // and the office is then not marked as cleanly ended.
    lock.end_cleanly();
  } catch (const std::exception& e) {
    std::cerr << "lawdesk-newoffice: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
