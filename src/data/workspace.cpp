#include "data/area_impl.h"
#include "data/desks.h"
#include "data/engine.h"
#include "data/schema.h"

namespace data {

// ---- the workspace ----

struct Workspace::Impl {
  Shared shared;
  std::vector<Area> areas;  // 0 unused
  int selected = 1;
  // Tables other desks changed, not yet told to on_desk_change; tables of
  // a killed desk's write step, their indexes not yet rebuilt.
  std::vector<std::string> told, to_rebuild;
  DeskChange on_desk_change;
  int write_steps = 0;  // WriteStep guards alive
};

namespace {

void rebuild_office_indexes(Workspace& db, const std::string& table);

// What an area holds of its files read again: another desk changed them.
// The current record's own changes not yet written stay.
void reload(Impl& a) {
  // On a network file system the files are opened again: that is when its
  // client asks the server for what changed.
  const bool reopen = a.ws->steps.desks()->network();
  a.table->reload(reopen);
  for (auto& ix : a.indexes) ix.file.reload(reopen);
  a.forget_place();
  a.direction = 0;
  if (!a.changing) a.rec_of = 0;
  if (a.pending_append()) a.rec_of = a.recno = a.table->count() + 1;
  if (a.eof) a.recno = a.table->count() + 1;
}

void add_once(std::vector<std::string>& to, const std::string& name) {
  if (std::find(to.begin(), to.end(), name) == to.end()) to.push_back(name);
}

}  // namespace

void Workspace::share(OfficeDesks* desks) {
  Impl& w = *impl_;
  DeskSteps& steps = w.shared.steps;
  steps.attach(desks);
  steps.on_moved = [&w](const std::vector<int>& counters) {
    auto moved = [&](const std::string& table) {
      const int c = OfficeDesks::counter_of(table);
      return std::find(counters.begin(), counters.end(), c) != counters.end();
    };
    for (int i = 1; i <= 255; ++i) {
      Area::Impl& a = AreaAccess::of(w.areas[static_cast<size_t>(i)]);
      if (a.table && moved(a.alias)) reload(a);
    }
    for (const TableDef& t : office_tables())
      if (moved(t.name)) add_once(w.told, t.name);
  };
  steps.on_killed_step = [&w](const std::vector<std::string>& tables) {
    for (const std::string& t : tables) add_once(w.to_rebuild, t);
  };
  // On a network file system what was written reaches the server before
  // the other desks are let in to read it.
  steps.before_release = [&w] {
    if (!w.shared.steps.desks()->network()) return;
    const auto& written = w.shared.steps.written();
    for (int i = 1; i <= 255; ++i) {
      Area& area = w.areas[static_cast<size_t>(i)];
      if (area.used() && std::find(written.begin(), written.end(), area.alias()) != written.end())
        area.flush();
    }
  };
}

OfficeDesks* Workspace::desks() const {
  return impl_->shared.steps.desks();
}

void Workspace::on_desk_change(DeskChange handler) {
  impl_->on_desk_change = std::move(handler);
}

void Workspace::end_step(bool commit) {
  if (!impl_->shared.steps.shared()) return;
  if (commit) commit_all();
  impl_->shared.steps.end();
}

void Workspace::begin_step(bool to_write) {
  Impl& w = *impl_;
  DeskSteps& steps = w.shared.steps;
  if (!steps.shared()) return;
  if (w.write_steps > 0) to_write = true;
  steps.begin(to_write ? DeskSteps::Hold::Write : DeskSteps::Hold::Read);
  if (!w.to_rebuild.empty() || steps.killed_step_pending()) {
    steps.begin(DeskSteps::Hold::Write);
    std::vector<std::string> tables;
    tables.swap(w.to_rebuild);
    for (const std::string& t : tables) {
      if (!file_exists(t + ".DBF")) continue;
      // Built through a workspace of its own inside this step, then read
      // again by every area that has the table open, here and (by its
      // counter) at the other desks.
      steps.writing(t);
      {
        Workspace own(w.shared.dir);
        own.beside_another();
        own.on_outside_change([](Workspace&, const std::string&) {});
        rebuild_office_indexes(own, t);
      }
      for (int i = 1; i <= 255; ++i) {
        Area::Impl& a = AreaAccess::of(w.areas[static_cast<size_t>(i)]);
        if (a.table && a.alias == t) reload(a);
      }
      add_once(w.told, t);
    }
    steps.seen_to();
  }
  std::vector<std::string> told;
  told.swap(w.told);
  if (w.on_desk_change)
    for (const std::string& t : told) w.on_desk_change(*this, t);
}

Workspace::Workspace(fs::path directory) : impl_(std::make_unique<Impl>()) {
  impl_->shared.dir = std::move(directory);
  impl_->shared.workspace = this;
  impl_->areas.reserve(256);
  for (int i = 0; i < 256; ++i) impl_->areas.push_back(AreaAccess::make(&impl_->shared));
}

void Workspace::set_progress(Progress progress) {
  impl_->shared.progress = std::move(progress);
}

Workspace::~Workspace() {
  try {
    close_all();
  } catch (...) {
    // A file that cannot be written now was reported when it was last
    // written; there is no one left to tell.
  }
}

void Workspace::set_directory(fs::path dir) {
  impl_->shared.dir = std::move(dir);
}
const fs::path& Workspace::directory() const {
  return impl_->shared.dir;
}

void Workspace::select(int n) {
  commit_all();
  if (n < 1 || n > 255) fail("work area " + std::to_string(n) + " out of range");
  impl_->selected = n;
}

void Workspace::select(std::string_view alias) {
  commit_all();
  const Area& now = impl_->areas[impl_->selected];
  if (now.used() && base::iequals(now.alias(), alias)) return;
  for (int i = 1; i <= 255; ++i) {
    if (impl_->areas[i].used() && base::iequals(impl_->areas[i].alias(), alias)) {
      impl_->selected = i;
      return;
    }
  }
  fail("alias " + base::upper(alias) + " not found");
}

int Workspace::selected() const {
  return impl_->selected;
}

int Workspace::next_free_area() const {
  for (int i = 1; i <= 255; ++i)
    if (!impl_->areas[i].used()) return i;
  fail("no free work area");
}

Area& Workspace::current() {
  commit_all();
  return impl_->areas[impl_->selected];
}

Area& Workspace::operator[](std::string_view alias) {
  commit_all();
  for (int i = 1; i <= 255; ++i)
    if (impl_->areas[i].used() && base::iequals(impl_->areas[i].alias(), alias))
      return impl_->areas[i];
  fail("alias " + base::upper(alias) + " not found");
}

Area& Workspace::area(int n) {
  commit_all();
  if (n < 1 || n > 255) fail("work area " + std::to_string(n) + " out of range");
  return impl_->areas[n];
}

void Workspace::on_outside_change(OutsideChange handler) {
  impl_->shared.on_change = std::move(handler);
}

namespace {

// The office's index files of a table rebuilt, those that exist.
void rebuild_office_indexes(Workspace& db, const std::string& table) {
  int was = db.selected();
  db.select(db.next_free_area());
  try {
    for (const auto& ix : office_indexes()) {
      if (!base::iequals(ix.table, table) || !db.file_exists(ix.file + ".NTX")) continue;
      db.use(table);
      db.current().create_index(ix.file, ix.key);
    }
  } catch (...) {
    db.close();
    db.select(was);
    throw;
  }
  db.close();
  db.select(was);
}

}  // namespace

void Workspace::use(std::string_view table, const std::vector<std::string>& indexes) {
  close();
  Shared& sh = impl_->shared;
  const fs::path& dir = sh.dir;
  sh.make_ready(dir);
  fs::path path = must_find(dir, with_extension(table, ".DBF"));
  std::string alias = base::upper(path.stem().string());
  for (int i = 1; i <= 255; ++i)
    if (i != impl_->selected && impl_->areas[i].used() && impl_->areas[i].alias() == alias)
      fail("alias " + alias + " already in use");

  // Another program's change is seen to before any index of the table is read.
  sh.steps.reading();
  Stamps& stamps = sh.stamps_of(dir);
  std::string key = path.filename().string();
  Stamp now = stamp_of(path), was;
  // Beside other desks the stamp may have been moved on by one of them
  // (its own stamp file's line), or the table be one another desk still
  // in is writing: neither is a change made by another program.
  if (sh.steps.shared() && stamps.find(key, was) && !(was == now)) {
    stamps.reread(key);
    if (sh.steps.desks()->others_in()) stamps.set(key, now);
  }
  if (stamps.find(key, was) && !(was == now) && same_file(was, now, path)) {
    // The program's own file, copied or put back: its stamp moves on.
    now.check = was.check;
    stamps.set(key, now);
  } else if (stamps.find(key, was) && !(was == now)) {
    stamps.set(key, checked_stamp_of(path));  // noticed once
    if (sh.changed_during_rebuild)
      sh.changed_during_rebuild->push_back(alias);
    else if (sh.on_change)
      sh.on_change(*this, alias);
    else
      rebuild_office_indexes(*this, alias);
    stamps.save();
  } else if (!stamps.find(key, was)) {
    stamps.set(key, checked_stamp_of(path));
  }

  Area::Impl fresh;
  fresh.ws = &sh;
  fresh.table.emplace(DbfTable::open(path, sh.table_blocks));
  fresh.alias = alias;
  for (const auto& name : indexes) {
    fs::path ipath = must_find(dir, with_extension(name, ".NTX"));
    std::string fname = ipath.filename().string();
    NtxFile file = NtxFile::open(ipath, sh.index_pages);
    const KeyDef* def = find_key(file.key_text());
    if (!def) fail(fname + ": unknown key expression \"" + file.key_text() + "\"");
    if (def->length != file.key_length())
      fail(fname + ": key length " + std::to_string(file.key_length()) + " does not match \"" +
           file.key_text() + "\"");
    OpenIndex ix = resolve_key(*fresh.table, *def, fname, alias);
    ix.file = std::move(file);
    fresh.indexes.push_back(std::move(ix));
  }
  fresh.order = fresh.indexes.empty() ? 0 : 1;
  set_eof(fresh);
  AreaAccess::of(current()) = std::move(fresh);
  // Each key must be one this table's fields can build.
  for (auto& ix : AreaAccess::of(current()).indexes) {
    if (ix.native) continue;
    try {
      (void)ix.def.build(current());
    } catch (const base::DataError& e) {
      std::string why = ix.file.name() + ": key \"" + ix.file.key_text() + "\" does not fit " +
                        alias + " (" + e.what() + ")";
      close();
      fail(why);
    }
  }
  current().go_top();
}

void Workspace::close() {
  Area& area = current();
  if (!area.used()) return;
  Area::Impl& a = AreaAccess::of(area);
  area.commit();
  fs::path p = a.t().path();
  Stamps& stamps = impl_->shared.stamps_of(p.parent_path());
  if (a.wrote) stamps.set(p.filename().string(), checked_stamp_of(p));
  // While every index is rebuilt the stamps are saved once, at its end
  // (RebuildingAll::done): a rebuild writes no table, and one cut short is
  // done again at the next start.
  if (!impl_->shared.changed_during_rebuild) save_stamps(impl_->shared, stamps);
  Area::Impl blank;
  blank.ws = &impl_->shared;
  std::swap(a, blank);
}

void Workspace::stamp_own(std::string_view file) {
  Shared& sh = impl_->shared;
  sh.make_ready(sh.dir);
  const fs::path path = must_find(sh.dir, std::string(file));
  Stamps& stamps = sh.stamps_of(sh.dir);
  stamps.set(path.filename().string(), checked_stamp_of(path));
  if (sh.steps.shared()) sh.steps.writing(kStampFile);
  stamps.save();
}

void Workspace::close_all() {
  for (int i = 1; i <= 255; ++i) {
    if (!impl_->areas[i].used()) continue;
    impl_->selected = i;
    close();
  }
  impl_->selected = 1;
  // With every table closed this desk holds nothing of the office (but
  // inside a WriteStep).
  if (impl_->write_steps == 0) impl_->shared.steps.end();
}

void Workspace::beside_another() {
  impl_->shared.sweeps = false;
}

Workspace::WriteStep::WriteStep(Workspace& db) : db_(db) {
  ++db_.impl_->write_steps;
  db_.begin_step(true);
}

Workspace::WriteStep::~WriteStep() {
  if (--db_.impl_->write_steps != 0) return;
  try {
    db_.close_all();
  } catch (const std::exception&) {
    // What could not be written was reported where it failed; the step
    // ends below all the same.
  }
  db_.impl_->shared.steps.end();
}

void Workspace::flush() {
  for (int i = 1; i <= 255; ++i)
    if (impl_->areas[i].used()) impl_->areas[i].flush();
}

void Workspace::commit_all() {
  // Done once no area has changes left (a failed write keeps its own).
  for (int i = 1; i <= 255 && impl_->shared.changing != 0; ++i)
    if (impl_->areas[i].used()) impl_->areas[i].commit();
}

bool Workspace::changes_pending() const {
  return impl_->shared.changing != 0;
}

void Workspace::drop_all_changes() {
  for (int i = 1; i <= 255 && impl_->shared.changing != 0; ++i)
    if (impl_->areas[i].used()) impl_->areas[i].drop_changes();
}

void Workspace::set_deleted(bool hide) {
  commit_all();
  impl_->shared.hide_deleted = hide;
}
bool Workspace::deleted_hidden() const {
  return impl_->shared.hide_deleted;
}

bool Workspace::file_exists(std::string_view name) const {
  const_cast<Workspace*>(this)->commit_all();
  impl_->shared.make_ready(impl_->shared.dir);
  return base::file_exists(impl_->shared.dir, name);
}

bool Workspace::erase(std::string_view name) {
  commit_all();
  if (impl_->shared.steps.shared())
    impl_->shared.steps.writing(base::upper(fs::path(std::string(name)).stem().string()));
  impl_->shared.make_ready(impl_->shared.dir);
  return base::erase_file(impl_->shared.dir, name);
}

void Workspace::create_table(const TableDef& def) {
  DbfTable::check_fields(def.fields, def.name);
  if (impl_->shared.steps.shared()) impl_->shared.steps.writing(base::upper(def.name));
  const fs::path& dir = impl_->shared.dir;
  impl_->shared.make_ready(dir);
  bool memo = std::any_of(def.fields.begin(), def.fields.end(),
                          [](const FieldDef& f) { return f.type == FieldType::Memo; });
  if (memo)
    base::write_file_atomic(base::path_for_write(dir, def.name + ".DBT"),
                            DbfTable::empty_memo_bytes());
  base::write_file_atomic(base::path_for_write(dir, with_extension(def.name, ".DBF")),
                          DbfTable::empty_table_bytes(def.fields, today_for_files()));
}

}  // namespace data
