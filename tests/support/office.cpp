/*
 * Makes a throwaway office on disk and lets a test drive the program in it by script. The
 * constructor fills the directory and joins the parts to one run::Run; the add functions all end
 * in append, which writes through the same workspace the program uses. Snapshots and other actions
 * wait in at_waits_: the terminal carries their number as a mark among the keys, and the keyboard
 * hands it back when that point is reached. Printed bytes stay readable through port, which the
 * printer owns.
 */
#include "office.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "base/cp437.h"
#include "base/decimal.h"
#include "base/files.h"
#include "base/text.h"
#include "data/memfile.h"
#include "data/schema.h"
#include "session/main_screen.h"
#include "tools/hotkeys.h"

namespace support {

namespace fs = std::filesystem;

namespace {

// mkdtemp writes the final name over the X's, so it needs a string of its own to change. The
// parent directory follows TMPDIR, which is how SmallDisk gets the offices onto its tmpfs.
fs::path make_temp_dir() {
  std::string t = (fs::temp_directory_path() / "lawdesk-office-XXXXXX").string();
  if (mkdtemp(t.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
  return t;
}

// Names the indexes to open with a table, leaving out those whose NTX file does not exist, so
// records can still be added after a test has erased them. An unlisted table gets none.
std::vector<std::string> indexes_of(const data::Workspace& db, std::string_view table) {
  static const std::map<std::string, std::vector<std::string>> kIndexes = {
      {"CURRENT", {"CURRNMBR", "CURRNAME"}},
      {"CLOSED", {"CLOSNMBR", "CLOSNAME"}},
      {"SERVICE", {"SFILE_NMBR"}},
      {"TWO", {"CODE"}},
      {"CODEFIVE", {"CODEFIVE"}},
      {"REMCAL", {"REMCAL", "FILENMBR", "CRITICAL"}}};
  std::vector<std::string> out;
  auto it = kIndexes.find(base::upper(table));
  if (it == kIndexes.end()) return out;
  for (const auto& i : it->second)
    if (db.file_exists(i + ".NTX")) out.push_back(i);
  return out;
}

// Converts the text by the type of the field. An unknown field or a bad number throws, so a slip
// in a test's data is not passed over.
void set_field(data::Area& a, std::string_view name, std::string_view value) {
  for (const auto& f : a.fields()) {
    if (!base::iequals(f.name, name)) continue;
    switch (f.type) {
      case data::FieldType::Numeric: {
        auto d = base::Decimal::parse(value);
        if (!d)
          throw std::invalid_argument("not a number for " + f.name + ": " + std::string(value));
        a.replace(name, *d);
        return;
      }
      case data::FieldType::Date:
        // A slash picks the form: 12/01/26 is read as month, day, year, and 20261201 as year,
        // month, day.
        a.replace(name, value.find('/') != std::string_view::npos ? base::Date::from_mdy(value)
                                                                  : base::Date::from_dtos(value));
        return;
      case data::FieldType::Logical:
        a.replace(name, value == "T" || value == "t" || value == "Y" || value == "y");
        return;
      default:
        a.replace(name, value);
        return;
    }
  }
  throw std::invalid_argument("no field " + std::string(name) + " in " + a.alias());
}

}  // namespace

// Members are built in the order the class declares them, whatever the order here: dir comes
// before db and drives, and clock before terminal and keys.
TestOffice::TestOffice(TestOfficeOptions options)
    : dir(make_temp_dir()),
      clock(options.today),
      terminal(&clock, options.mouse),
      keys(terminal, screen, clock),
      db(dir),
      drives(dir),
      run(screen, keys, db, printer, clock, drives) {
  data::create_office(dir);
  auto p = std::make_unique<ui::MemoryPort>("LPT1");
  // The plain pointer is taken before the move, since the printer owns the port afterwards.
  port = p.get();
  printer.set_port(std::move(p));
  run.colour_display = options.colour;
  run.colors = run::colour_strings(options.colour);
  if (options.settings_files) {
    data::save_mem(dir / "SCREEN.SYS", run.settings.write());
    run.firm.M_NAME8 = "YOUR NAME";
    run.firm.M_STREE8 = "YOUR STREET";
    run.firm.M_STATE8 = "YOUR CITY/ST/ZIP";
    run.firm.M_PHONE8 = "123-456-7890";
    data::save_mem(dir / "VARO.MEM", run.firm.write());
  }
  run.use_data_dir();
  if (options.main_screen) {
    // As start-up does (app::build_main_screen): the hot keys, the main screen.
    if (run.settings.SCRHELP) tools::bind_hot_keys(run);
    session::draw_main_screen(run);
  }
  // The mark is an index into at_waits_, looked up when it arrives, so entries added later are
  // found too. The lambda holds this, so the office must stay where it is.
  keys.set_on_mark([this](int n) { at_waits_.at(static_cast<size_t>(n))(); });
}

// The tables are closed before their files go. The error code keeps a failed removal from throwing
// out of the destructor.
TestOffice::~TestOffice() {
  db.close_all();
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// The empty slot is made first, so that shot() can tell a snapshot that was not taken. The lambda
// keeps the number and not a reference, because shots_ may move as it grows.
size_t TestOffice::snapshot() {
  const size_t n = shots_.size();
  shots_.emplace_back();
  at_next_wait([this, n] { shots_[n] = shot_of(screen); });
  return n;
}

void TestOffice::at_next_wait(std::function<void()> then) {
  at_waits_.push_back(std::move(then));
  terminal.mark(static_cast<int>(at_waits_.size() - 1));
}

// Throws after noting the failure because there is no Shot to refer to. The reference points into
// shots_, so use it before asking for another snapshot.
const Shot& TestOffice::shot(size_t n) const {
  if (n >= shots_.size() || !shots_[n]) {
    ADD_FAILURE() << "snapshot " << n << " was never taken (" << shots_taken() << " of "
                  << shots_.size() << " were)";
    throw std::out_of_range("no snapshot " + std::to_string(n));
  }
  return *shots_[n];
}

size_t TestOffice::shots_taken() const {
  size_t n = 0;
  for (const auto& s : shots_) n += s.has_value();
  return n;
}

// An exception other than ScriptEnded goes on to the test.
bool TestOffice::play(const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (const ui::ScriptEnded&) {
    return false;
  }
}

void TestOffice::open_clients() {
  support::open_clients(db);
}

void open_clients(data::Workspace& db) {
  // Opened from area 4 down to 1, so that CURRENT is left selected without a further step.
  const std::pair<int, std::pair<const char*, std::vector<std::string>>> opens[] = {
      {4, {"CLOSED", {"CLOSNMBR", "CLOSNAME"}}},
      {3, {"TWO", {"CODE"}}},
      {2, {"SERVICE", {"SFILE_NMBR"}}},
      {1, {"CURRENT", {"CURRNMBR", "CURRNAME"}}}};
  for (const auto& [area, open] : opens) {
    db.select(area);
    db.use(open.first, open.second);
    db.current().go_top();
  }
}

void TestOffice::open_docket() {
  db.use("REMCAL", {"REMCAL", "FILENMBR", "CRITICAL"});
  db.current().go_top();
}

// Uses the area that has the table open, or else a free one just for this record. The close comes
// before the old area is selected again, because it acts on the selected one.
void TestOffice::append(std::string_view table, const FieldList& values) {
  int was = db.selected();
  int found = 0;
  for (int n = 1; n <= 255 && found == 0; ++n) {
    if (db.area(n).used() && base::iequals(db.area(n).alias(), table)) found = n;
  }
  bool opened = found == 0;
  if (opened) {
    found = db.next_free_area();
    db.select(found);
    db.use(table, indexes_of(db, table));
  }
  db.select(found);
  auto& a = db.current();
  a.append_blank();
  for (const auto& [name, value] : values) set_field(a, name, value);
  if (opened) db.close();
  db.select(was);
}

void TestOffice::add(std::string_view table, Values values) {
  append(table, FieldList(values.begin(), values.end()));
}

void TestOffice::add_current(std::string_view file_nmbr, std::string_view clientname, Values more) {
  FieldList v{{"FILE_NMBR", file_nmbr}, {"CLIENTNAME", clientname}, {"CODE", "1"}};
  // The extra values come last and are written in order, so a CODE given in more replaces the 1
  // set above.
  v.insert(v.end(), more.begin(), more.end());
  append("CURRENT", v);
}

void TestOffice::add_two(std::string_view code, std::string_view descript) {
  append("TWO", {{"CODE", code}, {"DESCRIPT", descript}});
}

void TestOffice::add_service(std::string_view file_nmbr, std::string_view date,
                             std::string_view kind, std::string_view amount, Values more) {
  FieldList v{{"FILE_NMBR", file_nmbr}, {"DATE", date}, {"KIND", kind}, {"AMOUNT", amount}};
  v.insert(v.end(), more.begin(), more.end());
  append("SERVICE", v);
}

std::string TestOffice::row(int r) const {
  return base::cp437_to_utf8(screen.row_text(r));
}

std::string TestOffice::text(int r, int c, int len) const {
  return base::cp437_to_utf8(screen.text(r, c, len));
}

std::vector<std::vector<std::string>> TestOffice::pages() const {
  return Paper(port->bytes()).lines();
}

// Compares with the last text noted and not with all of them: 1, 1, 2, 1 is kept as 1, 2, 1.
void WatchPort::write(std::string_view bytes) {
  MemoryPort::write(bytes);
  const std::string now = base::rtrim(screen_.text(row_, col_, len_));
  if (seen.empty() || seen.back() != now) seen.push_back(now);
}

// port has to follow to the new port, since pages(), paper() and printed() read through it.
WatchPort& TestOffice::watch_screen(int row, int col, int len) {
  auto watch = std::make_unique<WatchPort>(screen, row, col, len);
  WatchPort& w = *watch;
  printer.set_port(std::move(watch));
  port = &w;
  return w;
}

// Starts from the default settings and sets the given names over them, so a test lists just what
// differs.
void TestOffice::write_printer_sys(Values values) {
  data::MemVars vars = run::PrinterSettings{}.write();
  for (const auto& [name, value] : values) vars.set(name, std::string(value));
  data::save_mem(dir / "PRINTER.SYS", vars);
}

}  // namespace support
