// CSV files of the office's tables, read and written with libcsv: rows of
// fields as RFC 4180 has them (a field holding a comma, a quote, a line
// break or blanks at either end is quoted, quotes doubled), UTF-8 text.
// Blanks around a field are part of its value ("  1" is not "1"), and
// every row read keeps the line of the file it begins on.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabletool {

// One row as a line of a CSV file, ended by CR LF.
std::string csv_row(const std::vector<std::string>& fields);

struct CsvField {
  std::string text;
  int line = 0;  // the line of the file the field begins on (1 the first)
};

// Reads CSV text (a UTF-8 byte order mark at the start is passed over):
// `row` is called with each row that holds any text (rows of empty fields
// are passed over) and the line it begins on.  A text that is not CSV (a
// quote inside an unquoted field, a quoted field left open) gives the line
// of the fault and what it is; `row` may stop the reading by returning false.
struct CsvFault {
  int line = 0;
  std::string what;
};
std::optional<CsvFault> read_csv(
    std::string_view text,
    const std::function<bool(int line, const std::vector<CsvField>& fields)>& row);

// Table text (code page 437) as UTF-8: bytes below 128 stay as they are.
std::string to_utf8(std::string_view cp437);
// UTF-8 as table text; nullopt with `bad` set to the first character that
// is not UTF-8 or has no byte in code page 437.
std::optional<std::string> from_utf8(std::string_view utf8, std::string& bad);

}  // namespace tabletool
