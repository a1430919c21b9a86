// Table and memo files: opened and every field of every record read.
// The input: the table file's length (4 bytes, low byte first), the table
// file, then the memo file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "base/error.h"
#include "data/workspace.h"
#include "fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  std::string_view in(reinterpret_cast<const char*>(data) + 4, size - 4);
  size_t cut = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8 |
               static_cast<size_t>(data[2]) << 16 | static_cast<size_t>(data[3]) << 24;
  cut = std::min(cut, in.size());
  fuzzing::put("F.DBF", in.substr(0, cut));
  fuzzing::put("F.DBT", in.substr(cut));
  try {
    data::Workspace db(fuzzing::scratch());
    db.use("F");
    auto& a = db.current();
    for (a.go_top(); !a.eof(); a.skip()) {
      for (const auto& f : a.fields()) {
        try {
          (void)a.str(f.name);
          if (f.type == data::FieldType::Numeric) (void)a.num(f.name);
          if (f.type == data::FieldType::Date) (void)a.date(f.name);
        } catch (const base::DataError&) {
        }
      }
    }
    a.go_bottom();
    a.skip(-1);
  } catch (const base::DataError&) {
  } catch (const base::FileError&) {
  }
  return 0;
}
