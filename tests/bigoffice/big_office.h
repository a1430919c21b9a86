// A large office for tests, end-to-end tests and benchmarks, made in
// seconds: the table files are written directly, record by record into
// large buffers laid out from the office's table definitions, and then
// every index file is built from them.
//
// What the office holds (all of it from the seed, the same every time):
// - CURRENT: `casefiles` casefiles with unique six-character numbers (the
//   first 90,000 digits, the first 1 to 9 and the last four counting; those
//   past them with a letter third), client names with shared
//   surnames, addresses, some on hold, some of code "5", some with an
//   OPA_MEMO text, and balances (BEGIN_BAL, PREV_BAL, TPREV_BAL).  About
//   `carried_percent` of them have "4" or "8" as the second character: the
//   casefiles whose entries the month-end close carries.
// - CLOSED: `closed` casefiles whose numbers begin with "0".
// - SERVICE: `entries` entries of the casefiles, services, expenses and
//   payments, dated in the month before `today` and that month.
// - CODEFIVE: `carried_entries` entries of carried casefiles.
// - TWO: first codes (a digit first) and second codes.
// - REMCAL: `docket` docket entries from a year before `today` to a year
//   after it, of all kinds and times ("REM  " among them).
// - HISTORY and BILLS: `history_months` closed months before the two of
//   SERVICE, each with `history_per_casefile` entries of every casefile and
//   its bill (closed on the first of the month after), the balances
//   running from bill to bill.
// - DBPRINT: the printer models of a new office.
// - every index file; with `settings` SCREEN.SYS, VARO.MEM and PRINTER.SYS
//   so that start-up asks nothing; with `arrays` NAME.ARR, CODE1.ARR and
//   CODE2.ARR as the lookup rebuild writes them.
//
// From C++ (library lawdesk_bigoffice):
//   bigoffice::Plan plan;
//   plan.casefiles = 10000;
//   plan.entries = 200000;
//   bigoffice::make(dir, plan);  // dir: an empty or missing directory
// The engine's own tests link lawdesk_bigoffice_tables, which stands on the
// engine alone: make_tables writes the tables and indexes, never the
// settings or the arrays (they need the program's settings and lookup).
//
// From the shell (the e2e tests find the program in $LAWDESK_MAKE_BIG_OFFICE):
//   make-big-office DIR [--casefiles N] [--entries M] [--docket K] [--carried P]
//       [--closed C] [--carried-entries E] [--history-months H]
//       [--history-entries K] [--seed S] [--settings] [--arrays]
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/date.h"

namespace bigoffice {

// The most casefiles an office is made with: six characters number them.
constexpr int kMostCasefiles = 999999;

struct Plan {
  int casefiles = 1000;  // at most kMostCasefiles
  int entries = 10000;
  int docket = 2000;
  int carried_percent = 10;
  int closed = -1;               // -1: a tenth of the casefiles
  int carried_entries = -1;      // -1: a fiftieth of the entries
  int memo_percent = 20;         // casefiles with an OPA_MEMO text
  int history_months = 0;        // closed months in HISTORY and BILLS
  int history_per_casefile = 1;  // entries of each casefile in a closed month
  uint64_t seed = 1;
  base::Date today = *base::Date::from_ymd(2026, 12, 22);
  bool settings = false;  // SCREEN.SYS, VARO.MEM, PRINTER.SYS
  bool arrays = false;    // NAME.ARR, CODE1.ARR, CODE2.ARR
};

// The number of casefile i (0 to casefiles - 1) and whether it is carried.
std::string casefile_number(const Plan& plan, int i);
bool carried(const Plan& plan, int i);

// Makes the office in `dir` (created when missing).  base::DataError when
// `dir` already holds an office.
void make(const std::filesystem::path& dir, const Plan& plan);

// The tables and indexes of the office alone: `settings` and `arrays` are
// not looked at.
void make_tables(const std::filesystem::path& dir, const Plan& plan);

}  // namespace bigoffice
