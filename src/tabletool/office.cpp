#include "tabletool/office.h"

#include <ctime>

#include "base/cp437.h"
#include "base/files.h"
#include "base/text.h"
#include "data/memfile.h"
#include "data/schema.h"
#include "run/failure.h"
#include "tabletool/commands.h"
#include "upkeep/outside.h"

namespace tabletool {

Office::Office(const std::filesystem::path& given, bool writes)
    : writes_(writes), drives_(full_path(given)) {
  const std::filesystem::path dir = full_path(given);
  drives_.load_config();
  run::Settings settings;
  if (const auto screen_sys = base::find_file(dir, "SCREEN.SYS"))
    settings.read(data::restore_mem(*screen_sys));
  data_dir_ = drives_.resolve(settings.SCRDATA);
  prog_dir_ = drives_.resolve(settings.SCRPROG);
  std::error_code ec;
  if (!std::filesystem::is_directory(data_dir_, ec))
    throw Refused("no office in " + dir.string() + ": its data directory " + data_dir_.string() +
                  " is not there");
  lock_ = std::make_unique<run::OfficeLock>(data_dir_, "lawdesk-table", false);
  // A subcommand that writes has the office alone; one that reads works
  // beside the desks that are in, its whole read one step (a state no
  // desk is half-way through writing).
  if (writes && !lock_->try_alone()) {
    const std::string line = lock_->in_use_line(lock_->others());
    lock_.reset();
    throw run::OfficeInUse(line);
  }
  keys_ = std::make_unique<ui::Keyboard>(terminal_, screen_, clock_);
  db_ = std::make_unique<data::Workspace>(data_dir_);
  if (!writes) {
    db_->share(&lock_->desks());
    db_->begin_step();
  }
  run_ = std::make_unique<run::Run>(screen_, *keys_, *db_, printer_, clock_, drives_);
  run_->settings = settings;
  run_->use_data_dir();
  // A table another program changed is seen to as lawdesk sees to it.
  run::watch_outside_changes(*run_);
}

// Members are destroyed in reverse order of declaration: the run before the workspace and keyboard
// it was built with, and the lock after them.
Office::~Office() = default;

void Office::in_run(const std::function<void()>& step) {
  try {
    step();
  } catch (const ui::ScriptEnded&) {
    // The retry question waits for a key: the failure is on row 0.
    std::string line = base::trim(base::cp437_to_utf8(screen_.row_text(0)));
    // The text before the last "Retry?" becomes the message; a row without it is passed on whole.
    const size_t retry = line.rfind("Retry?");
    if (retry != std::string::npos) line = base::trim(line.substr(0, retry));
    throw Refused(line);
  } catch (const run::ProgramExit& e) {
    throw Refused(e.message);
  }
}

std::string Office::stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

std::optional<std::string> office_table(std::string_view command, std::string_view name,
                                        std::string_view usage, std::ostream& err) {
  std::string n = base::upper(name);
  // "current.dbf" is upper-cased, then cut to "CURRENT"; a bare ".dbf" is too short to be cut and
  // matches no table.
  if (n.size() > 4 && n.substr(n.size() - 4) == ".DBF") n.resize(n.size() - 4);
  std::string names;
  for (const data::TableDef& t : data::office_tables()) {
    if (t.name == "TEMP") continue;  // lawdesk's own, made and erased within one step
    if (t.name == n) return n;
    names += (names.empty() ? "" : ", ") + t.name;
  }
  err << "lawdesk-table " << command << ": no table " << name << " (the tables: " << names << ")\n"
      << usage;
  return std::nullopt;
}

}  // namespace tabletool
