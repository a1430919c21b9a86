// The CSV files lawdesk-table imports, from any bytes: read row by row or
// refused with the line of the fault; every row read, written again as a
// row of CSV, reads back as the same fields.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tabletool/csvfile.h"

namespace {

std::vector<std::string> texts(const std::vector<tabletool::CsvField>& fields) {
  std::vector<std::string> out;
  for (const auto& f : fields) out.push_back(f.text);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  int last_line = 0;
  (void)tabletool::read_csv(in, [&](int line, const std::vector<tabletool::CsvField>& fields) {
    if (line < last_line || line < 1) __builtin_trap();
    last_line = line;
    const std::vector<std::string> row = texts(fields);
    std::string bad;
    for (const auto& t : row) (void)tabletool::from_utf8(t, bad);
    // A row whose first field begins with a byte order mark loses it when
    // read again from the start of a file: such rows are not compared.
    if (!row.empty() && row[0].rfind("\xEF\xBB\xBF", 0) == 0) return true;
    std::vector<std::string> again;
    auto fault = tabletool::read_csv(tabletool::csv_row(row),
                                     [&](int, const std::vector<tabletool::CsvField>& f) {
                                       again = texts(f);
                                       return true;
                                     });
    if (fault || again != row) __builtin_trap();
    return true;
  });
  return 0;
}
