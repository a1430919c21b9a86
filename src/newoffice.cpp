// lawdesk-newoffice DIR [--sample]: makes a new, empty office in DIR (every
// table and index file, and the printer definitions).  With --sample a few
// example casefiles, entries, codes and docket entries are added, written
// through the open indexes as the screens write them.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>

#include "base/decimal.h"
#include "base/error.h"
#include "data/schema.h"
#include "data/workspace.h"

namespace {

using Values = std::initializer_list<std::pair<std::string_view, std::string_view>>;

void add(data::Area& a, Values values) {
  a.append_blank();
  for (auto [field, value] : values) a.replace(field, value);
}

void add_samples(const std::filesystem::path& dir) {
  data::Workspace db(dir);
  db.use("CURRENT", {"CURRNMBR", "CURRNAME"});
  auto& cur = db.current();
  add(cur, {{"FILE_NMBR", "140020"}, {"CLIENTNAME", "WASHINGTON MUTUAL"}, {"CODE", "1"}});
  add(cur, {{"FILE_NMBR", "100001"}, {"CLIENTNAME", "SMITH JOHN"}, {"CODE", "1"}});
  add(cur, {{"FILE_NMBR", "100001"}, {"CLIENTNAME", "ADAMS ANN"}, {"CODE", "5"}});
  add(cur, {{"FILE_NMBR", "180300"}, {"CLIENTNAME", "BAKER & SONS"}, {"HOLD", "T"}});
  cur.replace("OPA_MEMO", "Other attorney: R. Roe\r\nAdjuster: Mutual Insurance");
  cur.replace("BEGIN_BAL", *base::Decimal::parse("1250.75"));
  add(cur, {{"FILE_NMBR", "120005"}, {"CLIENTNAME", "ZED CORP"}});
  cur.replace("CLIENTNAME", "CARTER LINDA");  // moves in the name order

  db.use("CLOSED", {"CLOSNMBR", "CLOSNAME"});
  add(db.current(), {{"FILE_NMBR", "090001"}, {"CLIENTNAME", "WASHINGTONZ"}});
  add(db.current(), {{"FILE_NMBR", "090002"}, {"CLIENTNAME", "WASHINGTONA"}});
  add(db.current(), {{"FILE_NMBR", "080001"}, {"CLIENTNAME", "ABLE"}});

  db.use("SERVICE", {"SFILE_NMBR"});
  const char* nmbrs[] = {"100001", "140020", "180300", "120005"};
  for (int i = 0; i < 200; ++i) {
    char date[9];
    std::snprintf(date, sizeof date, "2026%02d%02d", 1 + (i * 7) % 12, 1 + (i * 13) % 28);
    add(db.current(), {{"FILE_NMBR", nmbrs[(i * 3) % 4]},
                       {"DATE", date},
                       {"KIND", "SER"},
                       {"SECOND", "Conference with client"}});
    db.current().replace("HOURLYRATE", base::Decimal::from_int(150));
    db.current().replace("HOURS", base::Decimal::from_cents(25 * (i % 8 + 1)));
    db.current().replace("AMOUNT", base::Decimal::from_cents(150 * 25 * (i % 8 + 1)));
  }
  db.current().go_to(17);
  db.current().delete_record();  // still in the index until packed

  db.use("REMCAL", {"REMCAL", "FILENMBR", "CRITICAL"});
  add(db.current(), {{"DAY", "20261222"},
                     {"TIME", "REM  "},
                     {"FILE_NMBR", "100001"},
                     {"EVENT1", "Answer due"},
                     {"CRITICAL", "3"}});
  add(db.current(), {{"DAY", "20261222"},
                     {"TIME", "17:30"},
                     {"FILE_NMBR", "140020"},
                     {"EVENT1", "Deposition"},
                     {"CRITICAL", "1"}});
  add(db.current(), {{"DAY", "20261221"},
                     {"TIME", "09:00"},
                     {"FILE_NMBR", "100001"},
                     {"EVENT1", "Hearing"},
                     {"CRITICAL", "2"}});
  db.current().replace("LENGTH", *base::Decimal::parse("1.5"));

  db.use("TWO", {"CODE", "CODE1"});
  add(db.current(), {{"CODE", "1A"}, {"DESCRIPT", "conference"}});
  add(db.current(), {{"CODE", "A1"}, {"DESCRIPT", "Client"}});
  add(db.current(), {{"CODE", " 1"}, {"DESCRIPT", "Attorney"}});
  add(db.current(), {{"CODE", "10"}, {"DESCRIPT", "Drafting"}});

  db.use("CODEFIVE", {"CODEFIVE"});
  add(db.current(), {{"FILE_NMBR", "140020"}, {"DATE", "20261130"}, {"KIND", "EXP"}});
  add(db.current(), {{"FILE_NMBR", "140020"}, {"DATE", "20261101"}, {"KIND", "PAY"}});
  db.close_all();
}

}  // namespace

int main(int argc, char** argv) {
  bool sample = argc == 3 && std::string_view(argv[2]) == "--sample";
  if (argc != 2 && !sample) {
    std::cerr << "usage: lawdesk-newoffice DIR [--sample]\n";
    return 2;
  }
  std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::cerr << "lawdesk-newoffice: cannot make " << dir.string() << ": " << ec.message() << "\n";
    return 1;
  }
  try {
    data::create_office(dir);
    if (sample) add_samples(dir);
  } catch (const std::exception& e) {
    std::cerr << "lawdesk-newoffice: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
