/*
 * Builds the pick-list arrays from the tables and loads them at start-up. load_arrays takes each
 * array from its file in the program directory, or calls the matching MAKE_ function when that
 * file is missing. A MAKE_ function opens its table in the data directory and formats one line per
 * record in index order. It then hands the array to save_and_reload, which writes the file, reads
 * it back and closes the tables.
 */
#include "run/lookup.h"

#include <algorithm>

#include "base/text.h"
#include "data/arrays.h"
#include "run/dialogs.h"
#include "run/failure.h"

namespace run {

namespace {

// An array holds at most 4096 lines; a table with more records gives its
// first 4096 in the array's order.
constexpr int kMaxArray = 4096;

// An empty code counts as not first, so its record lands in the second group and no record falls
// outside both.
bool first_code(const data::Area& a) {
  std::string code = a.str("CODE");
  return !code.empty() && code[0] >= '0' && code[0] <= '9';
}

// SAVEARRAY, then the array read back from its file as start-up reads it.
void save_and_reload(Run& run, std::string_view name, std::vector<std::string>& array) {
  // Has to come before the save: default_dir() is read in the calls below, and the callers arrive
  // with the data directory set.
  run.use_prog_dir();
  with_retry(run, [&] { data::SAVEARRAY(run.default_dir(), name, array); });
  array.assign(static_cast<size_t>(data::DEC_ARRAY(run.default_dir(), name)), "");
  with_retry(run, [&] { data::RESTARRAY(run.default_dir(), name, array); });
  run.db.close_all();
}

void make_code(Run& run, bool first, std::vector<std::string>& array, std::string_view file) {
  run.use_data_dir();
  with_retry(run, [&] { run.db.use("TWO"); });
  auto& two = run.db.current();
  two.go_top();
  data::Predicate in_group = [first](const data::Area& a) { return first_code(a) == first; };
  int n = 0;
  if (first) {
    n = two.count(in_group);
    // The text and the predicate state the same test; change them together, and the negated text
    // of the other branch with them.
    two.set_filter({"SUBSTR(CODE,1,1)$\"1234567890\"", in_group});
  } else {
    two.set_filter({"!SUBSTR(CODE,1,1)$\"1234567890\"", in_group});
    n = two.count(in_group);
  }
  n = std::min(n, kMaxArray);
  with_retry(run, [&] { two.create_index("CODE1", "UPPER(descript)"); });
  // The walk starts from the top of the new index, so the lines come out by description whatever
  // its case.
  two.go_top();
  array.assign(static_cast<size_t>(n), "");
  if (first) run.screen.say(12, 12, "Making billing code arrays");
  for (int i = 0; i < n && !two.eof(); ++i) {
    array[static_cast<size_t>(i)] = two.str("DESCRIPT") + " - " + two.str("CODE");
    two.skip();
  }
  save_and_reload(run, file, array);
}

}  // namespace

// Columns are fixed: 10 + 3 + 10 + 1 puts the file number at the 25th character, so "Test" with no
// reference still lines up with longer names.
std::string client_line(const data::Area& current) {
  return base::pad(base::substr(current.str("CLIENTNAME"), 1, 10), 10) + " - " +
         base::pad(base::substr(current.str("REFERENCE"), 1, 10), 10) + " " +
         base::pad(current.str("FILE_NMBR"), 6);
}

void MAKE_NAME(Run& run) {
  Proc proc(run, "MAKE_NAME");
  run.use_data_dir();
  proc.line(10);
  // CURRNMBR is kept open behind CURRNAME so that the "Test" record added to
  // an empty table is in the file-number index too.
  with_retry(run, [&] { run.db.use("CURRENT", {"CURRNAME", "CURRNMBR"}); });
  auto& current = run.db.current();
  current.go_top();
  // An empty table gets one record, so the array built below has at least one line.
  if (current.reccount() == 0) {
    proc.line(20);
    current.append_blank();
    current.replace("CLIENTNAME", "Test");
    current.replace("FILE_NMBR", "123456");
    current.go_top();
  }
  int n = std::min(static_cast<int>(current.reccount()), kMaxArray);
  run.A1.assign(static_cast<size_t>(n), "");
  run.screen.say(12, 12, "Making client lookup array");
  for (int i = 0; i < n && !current.eof(); ++i) {
    run.A1[static_cast<size_t>(i)] = client_line(current);
    current.skip();
  }
  proc.line(30);
  save_and_reload(run, "Name", run.A1);
}

void MAKE_1CODE(Run& run) {
  Proc proc(run, "MAKE_1CODE");
  make_code(run, true, run.A2, "Code1");
}

void MAKE_2CODE(Run& run) {
  Proc proc(run, "MAKE_2CODE");
  make_code(run, false, run.A3, "Code2");
}

void load_arrays(Run& run) {
  Proc proc(run, "MAIN");
  struct Load {
    const char* file;
    std::vector<std::string>* array;
    void (*make)(Run&);
  } loads[] = {{"NAME.ARR", &run.A1, MAKE_NAME},
               {"CODE1.ARR", &run.A2, MAKE_1CODE},
               {"CODE2.ARR", &run.A3, MAKE_2CODE}};
  int line = 60;
  for (auto& l : loads) {
    // Gives 61, 62 and 63 for the three arrays; a failure inside a MAKE_ function carries that
    // function's name, its Proc being the innermost.
    proc.line(++line);
    run.use_prog_dir();
    if (run.db.file_exists(l.file)) {
      l.array->assign(static_cast<size_t>(data::DEC_ARRAY(run.default_dir(), l.file)), "");
      with_retry(run, [&] { data::RESTARRAY(run.default_dir(), l.file, *l.array); });
    } else {
      l.make(run);
    }
  }
  run.use_prog_dir();
}

}  // namespace run
