#include "upkeep/lookup.h"

#include <algorithm>
#include <cerrno>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "data/arrays.h"
#include "run/desks.h"
#include "run/dialogs.h"
#include "run/failure.h"
#include "run/guards.h"
#include "run/progress.h"

namespace run {

namespace {

// The code arrays hold at most 4096 lines; a table with more codes gives
// its first 4096 in the array's order.
constexpr int kMaxCodes = 4096;

using ClientKey = Run::ClientKey;

bool first_code(const data::Area& a) {
  std::string code = a.str("CODE");
  return !code.empty() && code[0] >= '0' && code[0] <= '9';
}

// Name order: CLIENTNAME byte by byte, as the CURRNAME index compares its
// keys, and records of one name in record order, as a rebuilt index
// keeps them.
bool before(const ClientKey& a, const ClientKey& b) {
  int c = a.name.compare(b.name);
  return c < 0 || (c == 0 && a.recno < b.recno);
}

// SAVEARRAY, then the array read back from its file as start-up reads it.
void save_and_reload(Run& run, std::string_view name, std::vector<std::string>& array) {
  run.use_prog_dir();
  with_retry(run, [&] {
    OneWriter one(run);
    data::SAVEARRAY(run.default_dir(), name, array);
  });
  array.assign(static_cast<size_t>(data::DEC_ARRAY(run.default_dir(), name)), "");
  with_retry(run, [&] { data::RESTARRAY(run.default_dir(), name, array); });
  run.db.close_all();
}

// NAME.ARR written from A1, replaced whole; the default directory stays as
// it was.  It is not synced to the disk (it is written at every casefile
// added): after an unclean end the next start makes it again from CURRENT.
void save_name_array(Run& run) {
  const std::filesystem::path dir = run.drives.resolve(run.settings.SCRPROG);
  with_retry(run, [&] {
    OneWriter one(run);
    base::write_file_atomic(base::path_for_write(dir, "NAME.ARR"), data::serialize_array(run.A1),
                            false);
  });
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
    two.set_filter({"SUBSTR(CODE,1,1)$\"1234567890\"", in_group});
  } else {
    two.set_filter({"!SUBSTR(CODE,1,1)$\"1234567890\"", in_group});
    n = two.count(in_group);
  }
  n = std::min(n, kMaxCodes);
  with_retry(run, [&] { two.create_index("CODE1", "UPPER(descript)"); });
  two.go_top();
  array.assign(static_cast<size_t>(n), "");
  if (first) run.screen.say(12, 12, "Making billing code arrays");
  ProgressLine count(run, 13, 12, 37);
  for (int i = 0; i < n && !two.eof(); ++i) {
    array[static_cast<size_t>(i)] = two.str("DESCRIPT") + " - " + two.str("CODE");
    two.skip();
    count.show("TWO", static_cast<uint32_t>(i + 1), static_cast<uint32_t>(n));
  }
  save_and_reload(run, file, array);
}

// Every record of CURRENT (deleted ones included) in name order: A1 and
// the keys that place its lines.  The records are read in record order and
// sorted, so a stale or damaged name index never leaves a casefile out.
// The area's index order and record are put back.
void read_clients(data::Area& current, std::vector<std::string>& lines,
                  std::vector<ClientKey>& keys, ProgressLine* count = nullptr) {
  const bool was_eof = current.eof();
  const uint32_t was_at = current.recno();
  struct Client {
    ClientKey key;
    std::string line;
  };
  std::vector<Client> clients;
  {
    OrderGuard record_order(current, 0);
    const uint32_t n = current.reccount();
    clients.reserve(n);
    for (uint32_t r = 1; r <= n; ++r) {
      current.go_to(r);
      clients.push_back({{current.str("CLIENTNAME"), r}, client_line(current)});
      if (count != nullptr) count->show("CURRENT", r, n);
    }
  }
  std::sort(clients.begin(), clients.end(),
            [](const Client& a, const Client& b) { return before(a.key, b.key); });
  lines.clear();
  keys.clear();
  lines.reserve(clients.size());
  keys.reserve(clients.size());
  for (Client& c : clients) {
    lines.push_back(std::move(c.line));
    keys.push_back(std::move(c.key));
  }
  if (was_eof) {
    current.go_bottom();
    current.skip();
  } else {
    current.go_to(was_at);
  }
}

// A1 and its keys agree line for line; otherwise (A1 read from NAME.ARR at
// start-up, or changed behind our back) both are read again from the table.
// True when they were read again, which takes in every change already.
bool reread_if_needed(Run& run, data::Area& current) {
  if (!run.a1_keys.empty() && run.a1_keys.size() == run.A1.size()) return false;
  read_clients(current, run.A1, run.a1_keys);
  return true;
}

size_t place_of(const Run& run, const ClientKey& key) {
  return static_cast<size_t>(std::lower_bound(run.a1_keys.begin(), run.a1_keys.end(), key, before) -
                             run.a1_keys.begin());
}

void insert_line(Run& run, ClientKey key, std::string line) {
  const size_t at = place_of(run, key);
  run.a1_keys.insert(run.a1_keys.begin() + static_cast<long>(at), std::move(key));
  run.A1.insert(run.A1.begin() + static_cast<long>(at), std::move(line));
}

}  // namespace

std::string client_line(const data::Area& current) {
  return base::pad(base::substr(current.str("CLIENTNAME"), 1, 10), 10) + " - " +
         base::pad(base::substr(current.str("REFERENCE"), 1, 10), 10) + " " +
         base::pad(current.str("FILE_NMBR"), 6);
}

void MAKE_NAME(Run& run) {
  Proc proc(run, "MAKE_NAME");
  run.use_data_dir();
  proc.line(10);
  with_retry(run, [&] { run.db.use("CURRENT"); });
  run.screen.say(12, 12, "Making client lookup array");
  ProgressLine count(run, 13, 12, 37);
  read_clients(run.db.current(), run.A1, run.a1_keys, &count);
  proc.line(30);
  save_and_reload(run, "Name", run.A1);
}

void read_client_array(Run& run) {
  data::Workspace own(run.drives.resolve(run.settings.SCRDATA));
  own.beside_another();
  // Its tables were seen to by this run already.
  own.on_outside_change([](data::Workspace&, const std::string&) {});
  with_retry(run, [&] { own.use("CURRENT"); });
  read_clients(own.current(), run.A1, run.a1_keys);
}

void MAKE_1CODE(Run& run) {
  Proc proc(run, "MAKE_1CODE");
  make_code(run, true, run.A2, "Code1");
}

void MAKE_2CODE(Run& run) {
  Proc proc(run, "MAKE_2CODE");
  make_code(run, false, run.A3, "Code2");
}

void load_arrays(Run& run, bool rebuild_all, std::vector<std::string>* said) {
  Proc proc(run, "MAIN");
  struct Load {
    const char* file;
    const char* table;
    std::vector<std::string>* array;
    void (*make)(Run&);
  } loads[] = {{"NAME.ARR", "CURRENT", &run.A1, MAKE_NAME},
               {"CODE1.ARR", "TWO", &run.A2, MAKE_1CODE},
               {"CODE2.ARR", "TWO", &run.A3, MAKE_2CODE}};
  int line = 60;
  // The arrays' messages ("Making billing code arrays") go when the arrays
  // are made: the printer question that follows stands alone.
  ScreenGuard messages(run.screen, 12, 0, 13, 79);
  for (auto& l : loads) {
    proc.line(++line);
    run.use_prog_dir();
    bool rebuild = rebuild_all || !run.db.file_exists(l.file);
    if (!rebuild) {
      try {
        with_retry(run, [&] { *l.array = data::read_array(run.default_dir(), l.file); });
      } catch (const base::DataError&) {
        // A derived file: made again from its table instead of stopping.
        const std::string line =
            std::string(l.file) + " could not be read: rebuilt from " + l.table;
        if (said != nullptr) {
          said->push_back(line);
        } else {
          run.screen.clear(0, 0, 0, 79);
          run.screen.say(0, 0, line);
        }
        rebuild = true;
      }
    }
    if (rebuild) l.make(run);
  }
  run.a1_keys.clear();
  run.use_prog_dir();
}

void client_added(Run& run, data::Area& current) {
  if (reread_if_needed(run, current)) {
    save_name_array(run);
    return;
  }
  insert_line(run, {current.str("CLIENTNAME"), current.recno()}, client_line(current));
  save_name_array(run);
}

void client_changed(Run& run, data::Area& current) {
  if (reread_if_needed(run, current)) {
    save_name_array(run);
    return;
  }
  const uint32_t recno = current.recno();
  auto old = std::find_if(run.a1_keys.begin(), run.a1_keys.end(),
                          [recno](const ClientKey& k) { return k.recno == recno; });
  if (old == run.a1_keys.end()) {  // not a line of ours: read everything again
    read_clients(current, run.A1, run.a1_keys);
  } else {
    const auto at = old - run.a1_keys.begin();
    run.a1_keys.erase(old);
    run.A1.erase(run.A1.begin() + at);
    insert_line(run, {current.str("CLIENTNAME"), recno}, client_line(current));
  }
  save_name_array(run);
}

void clients_packed(Run& run, const std::vector<uint32_t>& packed_away) {
  if (run.a1_keys.empty() || run.a1_keys.size() != run.A1.size()) {
    data::Area* open = nullptr;
    for (int n = 1; n <= 255 && open == nullptr; ++n)
      if (run.db.area(n).used() && base::iequals(run.db.area(n).alias(), "CURRENT"))
        open = &run.db.area(n);
    if (open == nullptr) throw base::DataError("CURRENT is not open for the client array");
    read_clients(*open, run.A1, run.a1_keys);
    save_name_array(run);
    return;
  }
  std::vector<uint32_t> gone(packed_away);
  std::sort(gone.begin(), gone.end());
  std::vector<std::string> lines;
  std::vector<ClientKey> keys;
  lines.reserve(run.A1.size());
  keys.reserve(run.A1.size());
  for (size_t i = 0; i < run.A1.size(); ++i) {
    ClientKey& k = run.a1_keys[i];
    auto below = std::lower_bound(gone.begin(), gone.end(), k.recno);
    if (below != gone.end() && *below == k.recno) continue;
    k.recno -= static_cast<uint32_t>(below - gone.begin());
    keys.push_back(std::move(k));
    lines.push_back(std::move(run.A1[i]));
  }
  run.A1 = std::move(lines);
  run.a1_keys = std::move(keys);
  save_name_array(run);
}

}  // namespace run
