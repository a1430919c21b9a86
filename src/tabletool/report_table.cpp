// Reports as CSV and as printed pages, and their command lines.
#include "tabletool/report_table.h"

#include <algorithm>

#include "base/text.h"
#include "printer/printer_setup.h"
#include "run/failure.h"
#include "tabletool/csvfile.h"
#include "ui/print_device.h"

namespace tabletool {

// Total rows go out like any other row. Values are turned into UTF-8 but column names are written
// as they stand, and a row with fewer values than columns gives a shorter line.
std::string report_csv(const ReportTable& t) {
  std::vector<std::string> fields;
  for (const ReportColumn& c : t.columns) fields.push_back(c.name);
  std::string out = csv_row(fields);
  for (const ReportTable::Row& r : t.rows) {
    fields.clear();
    for (const std::string& v : r.values) fields.push_back(to_utf8(v));
    out += csv_row(fields);
  }
  return out;
}

namespace {

constexpr int kFirstRow = 6;  // below the title, range and headings
constexpr int kLastRow = 60;  // the last row a page holds

std::string cell(const ReportColumn& c, std::string_view v) {
  std::string text(v.substr(0, static_cast<size_t>(c.width)));
  return c.right ? base::pad_left(text, static_cast<size_t>(c.width))
                 : base::pad(text, static_cast<size_t>(c.width));
}

// A text of the left that is longer than its column runs on into the
// columns after it that are empty in that row ("Due if billed now" over
// the date and kind of a total's line).
std::string line_of(const std::vector<ReportColumn>& cols, const std::vector<std::string>& vals) {
  auto value = [&](size_t i) -> std::string_view {
    if (i < vals.size()) return vals[i];
    return {};
  };
  std::string line;
  for (size_t i = 0; i < cols.size(); ++i) {
    if (i) line += ' ';
    const std::string_view v = value(i);
    size_t room = static_cast<size_t>(cols[i].width), last = i;
    // Takes in empty columns to the right, each with its separating blank, until the text fits, a
    // filled column stops it or the columns end. With widths 5, 8 and 4, a 17-character text has
    // room for 5, then 14, then 19 when both later columns are empty.
    while (!cols[i].right && v.size() > room && last + 1 < cols.size() && value(last + 1).empty()) {
      ++last;
      room += 1 + static_cast<size_t>(cols[last].width);
    }
    if (last == i) {
      line += cell(cols[i], v);
      continue;
    }
    // Text still too long for the joined room is cut, and the loop goes on after the last column
    // taken in.
    line += base::pad(v.substr(0, room), room);
    i = last;
  }
  return base::rtrim(line);
}

}  // namespace

int print_report(run::Run& run, const ReportTable& t) {
  printer::load_printer(run);
  run.use_data_dir();
  printer::open_port(run);
  ui::PrintDevice& p = run.printer;
  std::vector<std::string> heads;
  std::string rule;
  for (const ReportColumn& c : t.columns) heads.push_back(c.heading.empty() ? c.name : c.heading);
  for (size_t i = 0; i < t.columns.size(); ++i) {
    if (i) rule += ' ';
    rule += std::string(static_cast<size_t>(t.columns[i].width), '-');
  }
  // Starting past the last row makes the first record open page one through the same test as a
  // page break.
  int pages = 0, row = kLastRow + 1;
  auto centred = [](const std::string& s) {
    return std::max(0, 40 - static_cast<int>(s.size()) / 2);
  };
  auto page = [&] {
    // Ejects only a page already begun; the last one is ejected after the loop.
    if (pages) p.eject();
    ++pages;
    p.say(1, centred(t.title), t.title);
    if (!t.range.empty()) p.say(2, centred(t.range), t.range);
    p.say(4, 0, line_of(t.columns, heads));
    p.say(5, 0, rule);
    row = kFirstRow;
  };
  p.route_to_printer(true);
  for (const ReportTable::Row& r : t.rows) {
    // A total needs two lines, its blank one and its own, so at row 60 it moves to a new page and
    // prints on row 7.
    if (row + (r.total ? 1 : 0) > kLastRow) page();
    if (r.total) ++row;
    p.say(row++, 0, line_of(t.columns, r.values));
  }
  // A report without rows still gives one page of headings.
  if (!pages) page();
  p.eject();
  p.route_to_printer(false);
  printer::close_port(run);
  return pages;
}

std::string report_money(base::Decimal v) {
  return v.to_string(2);
}

// The first of a repeated name wins; names are matched with their dashes, as read_named stores
// them.
std::optional<std::string> NamedOptions::value(std::string_view name) const {
  for (const auto& [n, v] : values)
    if (n == name) return v;
  return std::nullopt;
}

std::optional<std::string> read_named(const Args& args, const std::vector<std::string>& named,
                                      NamedOptions& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
      continue;
    }
    // An argument with a single dash, other than -h, counts as positional.
    if (a.size() < 2 || a.rfind("--", 0) != 0) {
      o.positional.push_back(a);
      continue;
    }
    const size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    const bool known =
        name == "--office" || std::find(named.begin(), named.end(), name) != named.end();
    if (!known) return "no option " + name;
    std::string v;
    if (eq != std::string::npos) {
      v = a.substr(eq + 1);
    } else {
      // The next argument becomes the value even when it begins with "--".
      if (i + 1 >= args.size()) return name + " needs a value";
      v = args[++i];
    }
    // A repeated --office keeps the last value, unlike the names value() looks up.
    if (name == "--office")
      o.office = v;
    else
      o.values.emplace_back(name, v);
  }
  return std::nullopt;
}

std::optional<base::Date> iso_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  // The pattern is checked by now, so "2026-12-01" is passed on as "20261201"; an empty date means
  // there is no such day.
  const base::Date d =
      base::Date::from_dtos(std::string(text.substr(0, 4)) + std::string(text.substr(5, 2)) +
                            std::string(text.substr(8, 2)));
  if (d.empty()) return std::nullopt;
  return d;
}

}  // namespace tabletool
