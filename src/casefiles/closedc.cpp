// The closing screen (CLOSEDC) and the move of the closed casefiles.
#include "casefiles/closedc.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "casefiles/areas.h"
#include "data/memfile.h"
#include "entry/pick_lists.h"
#include "office/journal.h"
#include "run/failure.h"
#include "run/guards.h"
#include "run/take_backup.h"
#include "ui/form.h"
#include "ui/keys.h"
#include "upkeep/lookup.h"
#include "upkeep/rindex.h"

namespace casefiles {

namespace fs = std::filesystem;
namespace keys = ui::keys;

namespace {

// The tables a move changes, kept in the backup taken before it.
const std::vector<std::string> kMovedTables = {"CURRENT", "SERVICE", "CODEFIVE", "CLOSED"};

// The pauses after the not-found message and after the count (idle steps).
constexpr int kNotFoundPause = 100;
constexpr int kClosedPause = 50;

void use(run::Run& run, std::string_view table, const std::vector<std::string>& indexes = {}) {
  run::with_retry(run, [&] { run.db.use(table, indexes); });
}

fs::path data_dir(run::Run& run) {
  return run.drives.resolve(run.settings.SCRDATA);
}

// ---------------------------------------------------------------- progress

const char* stage_name(closing::Progress::Stage s) {
  return s == closing::Progress::Stage::Append ? "APPEND" : "PACK";
}

void write_progress(run::Run& run, const closing::Progress& p) {
  data::MemVars vars;
  vars.set("MSTAGE", std::string(stage_name(p.stage)));
  vars.set("MCLOSED", data::MemNumber{static_cast<double>(p.closed_before), 10, 0});
  vars.set("MMOVING", data::MemNumber{static_cast<double>(p.moving), 10, 0});
  fs::path file = base::path_for_write(data_dir(run), closing::kProgressFile);
  run::with_retry(run, [&] { data::save_mem(file, vars); });
}

void erase_progress(run::Run& run) {
  if (auto file = base::find_file(data_dir(run), closing::kProgressFile)) {
    std::error_code ec;
    fs::remove(*file, ec);
  }
}

// The number of records of a table, opened alone in the selected area and
// synced to the disk (what the progress file counts on must be there).
uint32_t synced_count(run::Run& run, std::string_view table) {
  use(run, table);
  data::Area& a = run.db.current();
  a.flush();
  uint32_t n = a.reccount();
  run.db.close();
  return n;
}

// Copies the fields of `from`'s record into `to`'s by name; the record is
// a closed casefile like any other: unmarked.
void copy_casefile(data::Area& to, const data::Area& from) {
  for (const data::FieldDef& f : to.fields()) {
    if (!from.has_field(f.name)) continue;
    if (f.type == data::FieldType::Numeric)
      to.replace(f.name, from.num(f.name));
    else
      to.replace(f.name, std::string_view(from.str(f.name)));
  }
  if (to.deleted()) to.recall();
}

// Marks the entries of one casefile in an entry table ordered by
// file_nmbr+DTOS(DATE): from the first of the number on, while the number
// is the same.  The number is compared at its full six characters.
void mark_entries(data::Area& entries, const std::string& number) {
  if (!entries.seek(number)) return;
  while (!entries.eof() && base::pad(entries.str("FILE_NMBR"), 6) == number) {
    entries.delete_record();
    entries.skip();
  }
}

// The casefile tables in the areas of the casefile menus, each on its
// first record, with the loading words at row 22, column 2.
void reopen_tables(run::Run& run) {
  run.use_data_dir();
  ui::Screen& s = run.screen;
  s.say(22, 2, "Loading.");
  run.db.select(1);
  use(run, "CURRENT", {"CURRNMBR", "CURRNAME"});
  s.say(22, 2, "Loading..");
  run.db.select(2);
  use(run, "SERVICE", {"SFILE_NMBR"});
  s.say(22, 2, "Loading...");
  run.db.select(3);
  use(run, "TWO", {"CODE"});
  s.say(22, 2, "Loading.....");
  run.db.select(4);
  use(run, "CLOSED", {"CLOSNMBR", "CLOSNAME"});
  s.say(22, 2, "Loading.......");
  for (int area = 1; area <= 4; ++area) run.db.area(area).go_top();
  run.db.select("CURRENT");
}

// The CODEFIVE area the screen opens, closed again however it is left
// (unless a move has closed it already).
class CodefiveArea {
 public:
  explicit CodefiveArea(run::Run& run) : db_(run.db), area_(run.db.next_free_area()) {
    run::SelectGuard keep(run);
    db_.select(area_);
    use(run, "CODEFIVE");
    run::with_retry(run, [&] { db_.current().create_index("CODEFIVE", "file_nmbr+DTOS(DATE)"); });
  }
  ~CodefiveArea() {
    try {
      data::Area& a = db_.area(area_);
      if (!a.used() || a.alias() != "CODEFIVE") return;
      int was = db_.selected();
      db_.select(area_);
      db_.close();
      db_.select(was);
    } catch (...) {  // the error leaving the screen is the one reported
    }
  }
  data::Area& area() { return db_.area(area_); }
  CodefiveArea(const CodefiveArea&) = delete;
  CodefiveArea& operator=(const CodefiveArea&) = delete;

 private:
  data::Workspace& db_;
  int area_;
};

}  // namespace

// ---------------------------------------------------------------- the move

namespace closing {

std::optional<Progress> read_progress(run::Run& run) {
  auto file = base::find_file(data_dir(run), kProgressFile);
  if (!file) return std::nullopt;
  data::MemVars vars;
  run::with_retry(run, [&] { vars = data::restore_mem(*file); });
  Progress p;
  p.stage = vars.text("MSTAGE") == "PACK" ? Progress::Stage::Pack : Progress::Stage::Append;
  p.closed_before = static_cast<uint32_t>(vars.number("MCLOSED"));
  p.moving = static_cast<uint32_t>(vars.number("MMOVING"));
  return p;
}

Progress copy_marked(run::Run& run) {
  run::Proc proc(run, "CLOSEDC");
  proc.line(42);
  run.db.current().copy_to("TEMP", [](const data::Area& a) { return a.deleted(); });
  run.db.close_all();
  Progress p;
  p.stage = Progress::Stage::Append;
  run.db.select(1);
  p.moving = synced_count(run, "TEMP");
  p.closed_before = synced_count(run, "CLOSED");
  write_progress(run, p);
  return p;
}

void append_to_closed(run::Run& run, const Progress& progress) {
  run::Proc proc(run, "CLOSEDC");
  proc.line(43);
  run.db.close_all();
  run.db.select(2);
  use(run, "TEMP");
  data::Area& temp = run.db.current();
  run.db.select(1);
  use(run, "CLOSED", {"CLOSNMBR", "CLOSNAME"});  // its indexes take the casefiles
  data::Area& closed = run.db.current();
  // A repeated append (after an interruption) writes the same places again.
  uint32_t at = std::min(progress.closed_before, closed.reccount());
  for (temp.go_top(); !temp.eof(); temp.skip()) {
    ++at;
    if (at <= closed.reccount())
      closed.go_to(at);
    else
      closed.append_blank();
    copy_casefile(closed, temp);
  }
  closed.flush();
  run.db.close_all();
  Progress next = progress;
  next.stage = Progress::Stage::Pack;
  write_progress(run, next);
}

void pack_tables(run::Run& run, const Progress& progress) {
  run::Proc proc(run, "CLOSEDC");
  run.db.close_all();
  run.db.select(1);
  // The numbers of the casefiles moved: the records the append wrote after
  // the ones CLOSED had before (there until the move is done, whatever else
  // was packed already).
  std::set<std::string> moved;
  use(run, "CLOSED");
  {
    data::Area& closed = run.db.current();
    const uint32_t last = std::min(closed.reccount(), progress.closed_before + progress.moving);
    for (uint32_t r = progress.closed_before + 1; r <= last; ++r) {
      closed.go_to(r);
      moved.insert(base::pad(closed.str("FILE_NMBR"), 6));
    }
  }
  run.db.close();
  auto of_moved = [&moved](const data::Area& a) {
    return moved.count(base::pad(a.str("FILE_NMBR"), 6)) > 0;
  };
  // Each table is packed with its indexes open, so that they match it again
  // at once (CODEFIVE's index is its own: the reindex leaves it).  SERVICE
  // and CODEFIVE lose the moved casefiles' entries only: another
  // casefile's entry marked deleted is an entry like any other, and stays.
  struct Pack {
    const char* table;
    std::vector<std::string> indexes;
  } const packs[] = {{"CURRENT", {"CURRNMBR", "CURRNAME"}},
                     {"SERVICE", {"SFILE_NMBR"}},
                     {"CODEFIVE", {"CODEFIVE"}}};
  int line = 44;
  for (const Pack& p : packs) {
    proc.line(line++);
    use(run, p.table, p.indexes);
    data::Area& a = run.db.current();
    if (std::string_view(p.table) != "CURRENT") {
      a.remove_where(of_moved);
      run.db.close();
      continue;
    }
    // The moved casefiles leave the client pick list with the pack.
    std::vector<uint32_t> gone;
    for (uint32_t r = 1; r <= a.reccount(); ++r) {
      a.go_to(r);
      if (a.deleted()) gone.push_back(r);
    }
    a.pack();
    run::clients_packed(run, gone);
    run.db.close();
    run.db.erase("TEMP.DBF");
    run.db.erase("TEMP.DBT");
  }
}

void reindex_tables(run::Run& run) {
  run::Proc proc(run, "CLOSEDC");
  proc.line(47);
  run::RINDEX(run);
  erase_progress(run);
}

void finish_move(run::Run& run, Progress progress) {
  if (progress.stage == Progress::Stage::Append) append_to_closed(run, progress);
  pack_tables(run, progress);
  reindex_tables(run);
  reopen_tables(run);
}

bool finish_interrupted_move(run::Run& run) {
  std::optional<Progress> p = read_progress(run);
  if (!p) return false;
  run::Proc proc(run, "CLOSEDC");
  proc.line(41);
  run.db.close_all();
  if (p->stage == Progress::Stage::Append && !run.db.file_exists("TEMP.DBF")) {
    // Nothing can have been appended from a TEMP that is not there; the
    // casefiles stay marked and move with the next casefile confirmed.
    run.db.select(1);
    if (synced_count(run, "CLOSED") != p->closed_before)
      run::fail(run, "TEMP.DBF of the casefiles being closed is missing");
    erase_progress(run);
    reopen_tables(run);
    return true;
  }
  // At start-up the loading notice stands there: the two lines replace it.
  ui::Screen& s = run.screen;
  s.clear(1, 0, 2, 79);
  s.say(1, 0, "closing cases - please standby");
  s.say(2, 0, "number of cases we are closing is" + base::pad_left(std::to_string(p->moving), 10));
  finish_move(run, *p);
  return true;
}

}  // namespace closing

// ---------------------------------------------------------------- the screen

void CLOSEDC(run::Run& run, std::string_view search_index, std::string_view second_index) {
  run::Proc proc(run, "CLOSEDC");
  ui::PlaceGuard place(run.keys, ui::WaitPlace{"CLOSEDC", 0, ""});
  const std::string first = base::upper(search_index);
  const std::string second = base::upper(second_index);
  const size_t width = searches_by_name(first) ? 20 : 6;
  const int number_order = first == "CURRNMBR" ? 1 : 2;
  ui::Screen& s = run.screen;

  // 5. However the screen is left: CURRENT in number order, the logo.
  CurrentGuard put_back(run);

  // 1. CODEFIVE indexed for the search of a casefile's carried entries (a
  // move left unfinished by an interrupted visit is finished first).
  s.clear(0, 0, 23, 79);
  proc.line(1);
  if (closing::finish_interrupted_move(run)) s.clear(0, 0, 23, 79);
  CodefiveArea codefive(run);

  // 2. CURRENT in the search order.
  proc.line(2);
  open_indexes(run, "CURRENT", first, second);
  data::Area& current = run.db.current();
  int count = 0;
  bool backed_up = false;

  // 3. One casefile a pass.
  for (;;) {
    proc.line(3);
    current.set_order(1);
    std::string answer = " ";
    s.say(5, 5, "Enter client, \x18 to use lookup table or");
    s.say(6, 5, base::pad("(ESC) to exit", 48));
    std::string search(width, ' ');
    int k = 0;
    {
      run::Setting<bool> read_exit(run.forms.read_exit, true);
      ui::Form form(s, run.keys, run.forms);
      form.add(ui::field(6, 54, "MSEARCH", &search).picture("@!"));
      k = form.read().exit_key;
    }
    if (k == keys::Esc) break;
    // Nothing typed finds nothing: the prompt again.
    if (k != keys::Up && base::trim(search).empty()) continue;

    bool found = false;
    if (k == keys::Up) {
      const std::string picked = entry::pick_client(run);
      if (base::trim(picked).empty()) break;
      current.set_order(number_order);
      found = current.seek(picked);
    } else {
      found = current.seek(search);  // as typed, trailing blanks included
    }

    if (!found) {
      // The bell rings; its place on the row stays blank.
      run.keys.bell();
      s.say(15, 25, " no client with that name - try again");
      run.keys.pause_message(kNotFoundPause);
      continue;
    }

    s.say(10, 5, "    client  - " + current.str("CLIENTNAME"));
    s.say(11, 5, "  reference - " + current.str("REFERENCE"));
    s.say(12, 5, "file number - " + current.str("FILE_NMBR"));
    const std::string question = " is this the case to close? (Y) or (N)";
    s.say(15, 1, question);
    {
      ui::Form form(s, run.keys, run.forms);
      form.add(ui::field(15, 1 + static_cast<int>(question.size()) + 1, "MANSWER", &answer)
                   .picture("!"));
      form.read();
    }

    if (answer != "Y") {
      run.keys.bell();
      s.say(21, 15, " case NOT closed because you did");
      s.say(22, 15, "not select (Y) - hit any key");
      run.keys.wait_key_bound();
      s.clear(7, 0, 23, 79);
      continue;
    }

    // The tables as they stood before this visit's first mark can be put back.
    if (!backed_up) {
      proc.line(4);
      run::take_backup(run, "CLOSEDC", kMovedTables);
      backed_up = true;
    }
    proc.line(5);
    const std::string number = base::pad(current.str("FILE_NMBR"), 6);
    current.delete_record();
    ++count;
    mark_entries(run.db["SERVICE"], number);
    mark_entries(codefive.area(), number);
    s.say(21, 15, base::pad_left(std::to_string(count), 10) + " case(s) closed");
    run.keys.pause_message(kClosedPause);
    s.clear(7, 0, 23, 79);
  }

  // 4. The marked casefiles move together.  The move is a journaled step:
  // a start after an interruption finishes it (office/journal.h).
  if (count >= 1) {
    proc.line(6);
    run.db.select("CURRENT");
    s.say(1, 0, "closing cases - please standby");
    s.say(2, 0, "number of cases we are closing is" + base::pad_left(std::to_string(count), 10));
    // The marks in CURRENT, SERVICE and CODEFIVE are on the disk before the
    // journal says the move is under way: the move takes what is marked.
    run::with_retry(run, [&] { run.db.flush(); });
    run::Step step(run::journal_dir(run), closing::kMoveStep,
                   {{"order", first}, {"second", second}});
    closing::finish_move(run, closing::copy_marked(run));
    step.finish();
  } else {
    s.say(1, 1, "no cases closed - hit any key");
    run.keys.wait_key_bound();
  }
}

}  // namespace casefiles
