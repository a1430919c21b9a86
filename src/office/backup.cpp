#include "office/backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "data/recovery.h"
#include "data/schema.h"

namespace run {
namespace fs = std::filesystem;

namespace {

constexpr const char* kBackupFolder = "BACKUP";

using base::Fd;

// Copies one file, synced, in pieces (a table can be large).
void copy_synced(const fs::path& from, const fs::path& to) {
  Fd in(::open(from.c_str(), O_RDONLY));
  if (in.get() < 0) throw base::FileError(from.string(), errno, "cannot read " + from.string());
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
  if (out.get() < 0) throw base::FileError(to.string(), errno, "cannot create " + to.string());
  std::vector<char> buf(1 << 20);
  for (;;) {
    ssize_t n = ::read(in.get(), buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw base::FileError(from.string(), errno, "cannot read " + from.string());
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out.get(), buf.data() + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        throw base::FileError(to.string(), errno, "cannot write " + to.string());
      }
      done += w;
    }
  }
  if (::fsync(out.get()) != 0 || out.close() != 0)
    throw base::FileError(to.string(), errno, "cannot write " + to.string());
}

bool is_backup_name(const std::string& name) {
  // YYYYMMDD-HHMMSS-STEP
  if (name.size() < 17 || name[8] != '-' || name[15] != '-') return false;
  for (int i = 0; i < 15; ++i) {
    if (i == 8) continue;
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

// The oldest backups of the kind `step` (CLOSE, CLOSEDC, DOCKET, IMPORT,
// RESTORE ...) beyond `keep` removed; `spared` (a backup being restored
// from) stays.  Each kind counts for itself: a backup of one kind never
// pushes out one of another.
void remove_oldest(const fs::path& data_dir, std::string_view step, int keep,
                   const fs::path& spared = {}) {
  std::vector<fs::path> kind;
  for (const fs::path& b : list_backups(data_dir))
    if (backup_step(b) == base::upper(step)) kind.push_back(b);
  if (keep < 1) keep = 1;
  std::error_code ec;
  for (size_t i = 0; i + static_cast<size_t>(keep) < kind.size(); ++i)
    if (kind[i] != spared) fs::remove_all(kind[i], ec);
}

}  // namespace

std::vector<fs::path> table_files(const fs::path& dir, std::string_view table) {
  std::vector<std::string> names{std::string(table) + ".DBF", std::string(table) + ".DBT"};
  for (const auto& ix : data::office_indexes()) {
    if (base::upper(ix.table) == base::upper(table)) names.push_back(ix.file + ".NTX");
  }
  std::vector<fs::path> files;
  for (const auto& n : names) {
    if (auto p = base::find_file(dir, n)) files.push_back(*p);
  }
  return files;
}

std::vector<fs::path> list_backups(const fs::path& data_dir) {
  std::vector<fs::path> out;
  auto root = base::find_file(data_dir, kBackupFolder);
  if (!root) return out;
  std::error_code ec;
  for (auto it = fs::directory_iterator(*root, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    if (it->is_directory() && is_backup_name(it->path().filename().string()))
      out.push_back(it->path());
  }
  std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().string() < b.filename().string();
  });
  return out;
}

fs::path make_backup(const fs::path& data_dir, std::string_view stamp, std::string_view step,
                     const std::vector<std::string>& tables, int keep) {
  fs::path root = base::path_for_write(data_dir, kBackupFolder);
  std::error_code ec;
  fs::create_directory(root, ec);
  if (!fs::is_directory(root))
    throw base::FileError(root.string(), ec ? ec.value() : ENOTDIR, "cannot make " + root.string());
  std::string base_name = std::string(stamp) + "-" + base::upper(step);
  fs::path folder = root / base_name;
  for (int n = 2; fs::exists(folder); ++n) folder = root / (base_name + "-" + std::to_string(n));
  if (!fs::create_directory(folder, ec))
    throw base::FileError(folder.string(), ec.value(), "cannot make " + folder.string());
  try {
    for (const auto& t : tables) {
      for (const auto& f : table_files(data_dir, t)) copy_synced(f, folder / f.filename());
    }
    base::sync_dir(folder);
    base::sync_dir(root);
  } catch (...) {
    fs::remove_all(folder, ec);
    throw;
  }
  remove_oldest(data_dir, step, keep);
  return folder;
}

std::string backup_step(const fs::path& backup) {
  const std::string name = backup.filename().string();
  if (!is_backup_name(name)) return {};
  std::string step = name.substr(16);
  // A second backup of the same second carries "-2", "-3" ...
  if (size_t dash = step.rfind('-');
      dash != std::string::npos && dash + 1 < step.size() &&
      step.find_first_not_of("0123456789", dash + 1) == std::string::npos)
    step.resize(dash);
  return step;
}

std::vector<std::string> unfinished_step_files(std::string_view step) {
  // Closing casefiles keeps its progress in CLOSING.MEM and the casefiles
  // being moved in TEMP.
  if (base::upper(step) == "CLOSEDC") return {"CLOSING.MEM", "TEMP.DBF", "TEMP.DBT"};
  return {};
}

fs::path restore_backup(const fs::path& data_dir, const fs::path& backup, std::string_view stamp,
                        int keep) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::directory_iterator(backup, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file()) files.push_back(it->path());
  }
  if (ec) throw base::FileError(backup.string(), ec.value(), "cannot read " + backup.string());
  std::sort(files.begin(), files.end());
  std::vector<fs::path> leftovers;
  for (const auto& name : unfinished_step_files(backup_step(backup))) {
    if (auto f = base::find_file(data_dir, name)) leftovers.push_back(*f);
  }

  // What is about to be replaced or removed is kept first, in a backup of
  // its own.
  fs::path root = base::path_for_write(data_dir, kBackupFolder);
  fs::create_directory(root, ec);
  std::string base_name = std::string(stamp) + "-RESTORE";
  fs::path kept = root / base_name;
  for (int n = 2; fs::exists(kept); ++n) kept = root / (base_name + "-" + std::to_string(n));
  if (!fs::create_directory(kept, ec))
    throw base::FileError(kept.string(), ec.value(), "cannot make " + kept.string());

  // Every file of the backup is copied beside its place before any is put
  // there, so that a failure (a full disk) changes nothing in the office.
  std::vector<std::pair<fs::path, fs::path>> staged;  // copy, place
  try {
    for (const auto& f : files) {
      if (auto cur = base::find_file(data_dir, f.filename().string()))
        copy_synced(*cur, kept / cur->filename());
    }
    for (const auto& f : leftovers) copy_synced(f, kept / f.filename());
    base::sync_dir(kept);
    base::sync_dir(root);
    for (const auto& f : files) {
      fs::path target = base::path_for_write(data_dir, f.filename().string());
      fs::path copy = target;
      copy += ".tmp";
      staged.emplace_back(copy, target);
      copy_synced(f, copy);
    }
  } catch (...) {
    for (const auto& [copy, target] : staged) fs::remove(copy, ec);
    fs::remove_all(kept, ec);
    throw;
  }
  for (const auto& [copy, target] : staged) {
    if (::rename(copy.c_str(), target.c_str()) != 0)
      throw base::FileError(target.string(), errno, "cannot replace " + target.string());
  }
  // The tables put back are the program's own, with their indexes: their
  // stamps say so, and no start takes them for another program's change.
  data::Stamps stamps;
  stamps.load(data_dir);
  for (const auto& [copy, target] : staged)
    if (base::upper(target.extension().string()) == ".DBF")
      stamps.set(target.filename().string(), data::checked_stamp_of(target));
  stamps.save();
  // A step the backup was taken before, left unfinished, is not finished
  // over the tables put back.
  for (const auto& f : leftovers) {
    if (!fs::remove(f, ec) && ec)
      throw base::FileError(f.string(), ec.value(), "cannot remove " + f.string());
  }
  base::sync_dir(data_dir);
  // The restores' own backups are kept as every kind is; the backup
  // restored from stays, whatever its kind.
  if (keep > 0) remove_oldest(data_dir, "RESTORE", keep, backup);
  return kept;
}

}  // namespace run
