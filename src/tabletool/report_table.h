// The reports of lawdesk-table report, ledes and sql share this: a report
// as named columns of text, printed on pages for the office's printer port
// or written as CSV; and the command lines that name dates and casefiles.
#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/decimal.h"
#include "run/run.h"
#include "tabletool/commands.h"

namespace tabletool {

struct ReportColumn {
  std::string name;  // the CSV header and the printed heading
  int width;         // printed width
  bool right = false;
  std::string heading = "";  // printed instead of the name when given
};

struct ReportTable {
  std::string title;  // "AGING OF ACCOUNTS AS OF JANUARY 4TH, 2027"
  std::string range;  // a second heading line, may be empty
  std::vector<ReportColumn> columns;
  // Rows of code page 437 text, one value per column; a total row is
  // printed after a blank line.
  struct Row {
    std::vector<std::string> values;
    bool total = false;
  };
  std::vector<Row> rows;
};

// CSV: the header row, then every row, in UTF-8.
std::string report_csv(const ReportTable& t);

// The report as pages for the printer: title, range and headings on every
// page, 55 rows a page, each page ejected; through the office's printer
// port as lawdesk chose it (PRINTER.SYS, LAWDESK.CFG), so a PDF port gives
// a PDF.  Gives the number of pages.
int print_report(run::Run& run, const ReportTable& t);

// Money as a report shows it: "1234.50", "-30.00".
std::string report_money(base::Decimal v);

// A command line of named values ("--from 2026-12-01" or "--from=...")
// and flags, with "--office DIR" and "--help".
struct NamedOptions {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> values;
  std::string office = ".";
  bool help = false;

  std::optional<std::string> value(std::string_view name) const;
};

// Reads `args`: the names in `named` take a value; a message for anything
// else that begins with "--".
std::optional<std::string> read_named(const Args& args, const std::vector<std::string>& named,
                                      NamedOptions& o);

// "YYYY-MM-DD" as a date; nullopt when it is not a real one.
std::optional<base::Date> iso_date(std::string_view text);

}  // namespace tabletool
