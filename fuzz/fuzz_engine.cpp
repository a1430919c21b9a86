// The engine's inner paths on fuzzed files: a table opened with its memo
// file and an index, walked both ways and sought, its fields and memos
// read, records changed, appended, deleted and packed.  The input: three
// lengths (4 bytes each, low byte first) of the table, memo and index
// files, then the three files.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/decimal.h"
#include "base/error.h"
#include "data/workspace.h"
#include "fuzz_scratch.h"

namespace {

size_t length_at(const uint8_t* d) {
  return static_cast<size_t>(d[0]) | static_cast<size_t>(d[1]) << 8 |
         static_cast<size_t>(d[2]) << 16 | static_cast<size_t>(d[3]) << 24;
}

void read_all(data::Area& a) {
  for (const auto& f : a.fields()) {
    try {
      (void)a.str(f.name);
      if (f.type == data::FieldType::Numeric) (void)a.num(f.name);
    } catch (const base::DataError&) {
    }
  }
}

void change(data::Area& a) {
  for (const auto& f : a.fields()) {
    try {
      switch (f.type) {
        case data::FieldType::Numeric:
          a.replace(f.name, base::Decimal::from_int(7));
          break;
        case data::FieldType::Memo:
          a.replace(f.name, "a memo written by the fuzzer");
          break;
        case data::FieldType::Logical:
          a.replace(f.name, true);
          break;
        default:
          a.replace(f.name, "Z1");
      }
    } catch (const base::DataError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  std::string_view in(reinterpret_cast<const char*>(data) + 12, size - 12);
  size_t dbf = std::min(length_at(data), in.size());
  size_t dbt = std::min(length_at(data + 4), in.size() - dbf);
  size_t ntx = std::min(length_at(data + 8), in.size() - dbf - dbt);
  fuzzing::put("F.DBF", in.substr(0, dbf));
  fuzzing::put("F.DBT", in.substr(dbf, dbt));
  fuzzing::put("F.NTX", in.substr(dbf + dbt, ntx));
  try {
    data::Workspace db(fuzzing::scratch());
    db.use("F", {"F"});
    auto& a = db.current();
    int steps = 0;
    for (a.go_top(); !a.eof() && steps < 5000; a.skip(), ++steps) read_all(a);
    a.go_bottom();
    for (steps = 0; !a.bof() && steps < 5000; a.skip(-1), ++steps) read_all(a);
    for (const char* key : {"", "1", "A", "Z1"}) {
      if (a.seek(key)) read_all(a);
    }
    a.go_top();
    if (!a.eof()) {
      change(a);
      a.skip();
    }
    a.append_blank();
    change(a);
    a.commit();
    a.go_top();
    a.delete_record();
    // A pack writes and syncs new files: one input in eight.
    if ((data[0] & 7) == 0) a.pack();
    for (a.go_top(), steps = 0; !a.eof() && steps < 5000; a.skip(), ++steps) read_all(a);
  } catch (const base::DataError&) {
  } catch (const base::FileError&) {
  }
  return 0;
}
