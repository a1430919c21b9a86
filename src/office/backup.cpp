#include "office/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "data/recovery.h"
#include "data/schema.h"
#include "data/workspace.h"
#include "office/journal.h"

namespace run {
namespace fs = std::filesystem;

namespace {

constexpr const char* kBackupFolder = "BACKUP";

using base::Fd;

// Copies one file, synced (unless `sync` is false), in pieces (a table can
// be large).
void copy_synced(const fs::path& from, const fs::path& to, bool sync = true) {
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
  if ((sync && ::fsync(out.get()) != 0) || out.close() != 0)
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

// ---- Files kept by length, by stamp or by a link (the light backup).

void sync_file(const fs::path& f) {
  Fd fd(::open(f.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw base::FileError(f.string(), errno, "cannot read " + f.string());
  if (::fsync(fd.get()) != 0)
    throw base::FileError(f.string(), errno, "cannot write " + f.string());
}

std::string read_at(int fd, uint64_t at, uint64_t n, const fs::path& f) {
  std::string out(static_cast<size_t>(n), '\0');
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t r =
        ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(at + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) throw base::FileError(f.string(), r < 0 ? errno : EIO, "cannot read " + f.string());
    done += static_cast<size_t>(r);
  }
  return out;
}

// FNV-1a of the bytes from `from` to `to` of a file: all of them up to
// 128 KiB, else 32 pieces of 4 KiB spread over them.
uint64_t check_between(int fd, uint64_t from, uint64_t to, const fs::path& f) {
  constexpr uint64_t kWhole = 128 * 1024, kPiece = 4096, kPieces = 32;
  uint64_t h = 0xcbf29ce484222325ULL ^ (to - from);
  auto mix = [&](const std::string& b) {
    for (unsigned char c : b) h = (h ^ c) * 0x100000001b3ULL;
  };
  if (to <= from) return h;
  if (to - from <= kWhole) {
    mix(read_at(fd, from, to - from, f));
  } else {
    const uint64_t span = to - from - kPiece;
    for (uint64_t i = 0; i < kPieces; ++i)
      mix(read_at(fd, from + span * i / (kPieces - 1), kPiece, f));
  }
  return h;
}

// Bytes as hex digits, "-" for none.
std::string hex(const std::string& b) {
  static const char* digits = "0123456789abcdef";
  if (b.empty()) return "-";
  std::string out;
  out.reserve(b.size() * 2);
  for (unsigned char c : b) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string unhex(const std::string& h) {
  auto v = [&](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    throw base::DataError(std::string(kBackupList) + ": not a list of kept files");
  };
  if (h == "-") return "";
  if (h.size() % 2 != 0) v('x');
  std::string out(h.size() / 2, '\0');
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char>(v(h[2 * i]) * 16 + v(h[2 * i + 1]));
  return out;
}

// A file kept by length: its length, the check of its middle, its first
// and last bytes.
struct ByLength {
  uint64_t length = 0, check = 0;
  std::string head, tail;
};

// What appending can change of a file: a table's header (its count and
// date) and its end mark, a memo file's header block (the next free block).
ByLength by_length(const fs::path& f) {
  Fd fd(::open(f.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
    throw base::FileError(f.string(), errno, "cannot read " + f.string());
  ByLength k;
  k.length = static_cast<uint64_t>(st.st_size);
  uint64_t head = 512;
  if (base::upper(f.extension().string()) == ".DBF" && k.length >= 12) {
    const std::string h = read_at(fd.get(), 8, 2, f);
    head = static_cast<uint8_t>(h[0]) | (static_cast<uint64_t>(static_cast<uint8_t>(h[1])) << 8);
  }
  head = std::min(head, k.length);
  const uint64_t tail = std::min<uint64_t>(512, k.length - head);
  k.head = read_at(fd.get(), 0, head, f);
  k.tail = read_at(fd.get(), k.length - tail, tail, f);
  k.check = check_between(fd.get(), head, k.length - tail, f);
  return k;
}

// A hard link of `from` at `to`, or a copy where the file system has none.
void link_or_copy(const fs::path& from, const fs::path& to) {
  if (::link(from.c_str(), to.c_str()) == 0) return;
  if (errno == EEXIST) throw base::FileError(to.string(), errno, "cannot create " + to.string());
  copy_synced(from, to);
}

// One line of BACKUP.LST: its kind, then its words.
struct Listed {
  std::string kind;
  std::vector<std::string> words;
};

std::vector<Listed> read_list(const fs::path& folder) {
  std::vector<Listed> out;
  const auto file = base::find_file(folder, kBackupList);
  if (!file) return out;
  std::istringstream in(base::read_file(*file));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    Listed l;
    words >> l.kind;
    for (std::string w; words >> w;) l.words.push_back(w);
    if (!l.kind.empty()) out.push_back(std::move(l));
  }
  return out;
}

void rename_both_synced(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0)
    throw base::FileError(to.string(), errno, "cannot replace " + to.string());
  base::sync_dir(to.parent_path());
  if (from.parent_path() != to.parent_path()) base::sync_dir(from.parent_path());
}

fs::path new_of(const fs::path& folder, const std::string& name) {
  return folder / (name + ".new");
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

fs::path new_backup_folder(const fs::path& data_dir, std::string_view stamp,
                           std::string_view step) {
  const fs::path root = base::path_for_write(data_dir, kBackupFolder);
  const std::string base_name = std::string(stamp) + "-" + base::upper(step);
  fs::path folder = root / base_name;
  for (int n = 2; fs::exists(folder); ++n) folder = root / (base_name + "-" + std::to_string(n));
  return folder;
}

void make_light_backup(const fs::path& data_dir, const fs::path& folder, const LightBackup& what,
                       int keep, const std::function<void()>& write_new) {
  const fs::path root = folder.parent_path();
  std::error_code ec;
  fs::create_directory(root, ec);
  if (!fs::is_directory(root))
    throw base::FileError(root.string(), ec ? ec.value() : ENOTDIR, "cannot make " + root.string());
  fs::remove_all(folder, ec);  // what a try before left
  if (!fs::create_directory(folder, ec))
    throw base::FileError(folder.string(), ec.value(), "cannot make " + folder.string());
  // How each file is kept: a link that the step's rename leaves the
  // backup's alone ("replaced"), a link and its size and time ("stamp"), a
  // link and its length ("length"), a copy.
  struct Kept {
    std::string how, table;
    fs::path file;
  };
  std::vector<Kept> plan;
  auto ext = [](const fs::path& f) { return base::upper(f.extension().string()); };
  for (const auto& t : what.renewed)
    for (const auto& f : table_files(data_dir, t))
      plan.push_back({ext(f) == ".DBF" ? "replaced" : ext(f) == ".NTX" ? "stamp" : "length", t, f});
  for (const auto& t : what.emptied)
    for (const auto& f : table_files(data_dir, t)) plan.push_back({"replaced", t, f});
  for (const auto& t : what.appended)
    for (const auto& f : table_files(data_dir, t))
      plan.push_back({ext(f) == ".NTX" ? "copy" : "length", t, f});
  try {
    // The office's files are on the disk first (as they are after the
    // last step: nothing to write), then linked or copied, the new files
    // written, and all of the folder synced together.
    for (const Kept& k : plan)
      if (k.how != "copy") sync_file(k.file);
    std::string list = "LAWDESK BACKUP 2\n";
    std::vector<fs::path> copies;
    for (const Kept& k : plan) {
      const std::string name = k.file.filename().string();
      const fs::path to = folder / name;
      if (k.how == "copy") {
        copy_synced(k.file, to, false);
        copies.push_back(to);
        continue;
      }
      if (k.how == "length") {
        const ByLength l = by_length(k.file);
        list += "length " + name + " " + std::to_string(l.length) + " " + std::to_string(l.check) +
                " " + hex(l.head) + " " + hex(l.tail) + "\n";
      }
      link_or_copy(k.file, to);
      if (k.how == "replaced") list += "replaced " + base::upper(k.table) + " " + name + "\n";
      if (k.how == "stamp") {
        const data::Stamp st = data::stamp_of(to);
        list += "stamp " + name + " " + std::to_string(st.size) + " " +
                std::to_string(st.mtime_ns) + "\n";
      }
    }
    if (write_new) write_new();
    for (const fs::path& c : copies) sync_file(c);
    base::write_file_atomic(folder / kBackupList, list);
    base::sync_dir(folder);
    base::sync_dir(root);
  } catch (...) {
    fs::remove_all(folder, ec);
    throw;
  }
  remove_oldest(data_dir, backup_step(folder), keep);
}

std::vector<std::string> replaced_files(const fs::path& folder, std::string_view table) {
  std::vector<std::string> out;
  for (const Listed& l : read_list(folder))
    if (l.kind == "replaced" && l.words.size() == 2 && l.words[0] == base::upper(table))
      out.push_back(l.words[1]);
  return out;
}

void replace_from_backup(const fs::path& data_dir, const fs::path& folder,
                         const std::vector<std::string>& names) {
  for (const auto& n : names)
    if (fs::exists(new_of(folder, n))) rename_both_synced(new_of(folder, n), data_dir / n);
}

std::vector<fs::path> backup_files(const fs::path& backup) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::directory_iterator(backup, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string u = base::upper(name);
    if (!it->is_regular_file() || u == kBackupList) continue;
    if (u.size() > 4 && u.substr(u.size() - 4) == ".NEW") continue;  // a new file a step left
    files.push_back(it->path());
  }
  if (ec) throw base::FileError(backup.string(), ec.value(), "cannot read " + backup.string());
  std::sort(files.begin(), files.end());
  return files;
}

namespace {

// The bytes of a file kept by length as they were: its first `length`
// bytes with its first and last bytes put back, written and synced at
// `to`.  base::DataError when the rest is no longer what it was.
void put_back_by_length(const fs::path& from, const Listed& l, const fs::path& to) {
  if (l.words.size() != 5) throw base::DataError(std::string(kBackupList) + ": a line cut short");
  ByLength k;
  k.length = std::stoull(l.words[1]);
  k.check = std::stoull(l.words[2]);
  k.head = unhex(l.words[3]);
  k.tail = unhex(l.words[4]);
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (in.get() < 0 || ::fstat(in.get(), &st) != 0)
    throw base::FileError(from.string(), errno, "cannot read " + from.string());
  const uint64_t middle_end = k.length - k.tail.size();
  if (static_cast<uint64_t>(st.st_size) < k.length ||
      check_between(in.get(), k.head.size(), middle_end, from) != k.check)
    throw base::DataError(from.string() + " was changed since the backup was taken");
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (out.get() < 0) throw base::FileError(to.string(), errno, "cannot create " + to.string());
  auto put = [&](const char* p, size_t n) {
    for (size_t done = 0; done < n;) {
      const ssize_t w = ::write(out.get(), p + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) throw base::FileError(to.string(), errno, "cannot write " + to.string());
      done += static_cast<size_t>(w);
    }
  };
  put(k.head.data(), k.head.size());
  constexpr uint64_t kPiece = 1 << 20;
  for (uint64_t at = k.head.size(); at < middle_end; at += kPiece) {
    const std::string b = read_at(in.get(), at, std::min(kPiece, middle_end - at), from);
    put(b.data(), b.size());
  }
  put(k.tail.data(), k.tail.size());
  if (::fsync(out.get()) != 0 || out.close() != 0)
    throw base::FileError(to.string(), errno, "cannot write " + to.string());
}

}  // namespace

fs::path restore_backup(const fs::path& data_dir, const fs::path& backup, std::string_view stamp,
                        int keep) {
  const std::vector<fs::path> files = backup_files(backup);
  std::error_code ec;
  // A backup that keeps files by length or by stamp says so in its list.
  std::map<std::string, Listed> listed;
  for (Listed& l : read_list(backup)) {
    if (l.words.empty()) continue;
    const std::string name = l.kind == "replaced" && l.words.size() == 2 ? l.words[1] : l.words[0];
    listed[base::upper(name)] = std::move(l);
  }
  // A step whose journal names the backup is not finished: the tables are
  // not yet all the backup's own.
  if (!listed.empty()) {
    std::optional<Journal> journal;
    try {
      journal = Journal::read(data_dir);
    } catch (const base::DataError&) {
    }
    if (journal && journal->value("backup") == backup.filename().string())
      throw base::DataError(backup.string() +
                            " is the backup of a step not finished yet (start "
                            "lawdesk to finish it)");
  }
  auto listed_as = [&](const fs::path& f) -> const Listed* {
    auto it = listed.find(base::upper(f.filename().string()));
    return it == listed.end() ? nullptr : &it->second;
  };
  // An index file kept by its stamp that the office has changed since is
  // built anew from its table once the tables are back.
  std::vector<fs::path> rebuilt;
  for (const auto& f : files) {
    const Listed* l = listed_as(f);
    if (l == nullptr || l->kind != "stamp" || l->words.size() != 3) continue;
    const data::Stamp st = data::stamp_of(f);
    if (std::to_string(st.size) != l->words[1] || std::to_string(st.mtime_ns) != l->words[2])
      rebuilt.push_back(f);
  }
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
      if (std::find(rebuilt.begin(), rebuilt.end(), f) != rebuilt.end()) continue;
      staged.emplace_back(copy, target);
      if (const Listed* l = listed_as(f); l != nullptr && l->kind == "length")
        put_back_by_length(f, *l, copy);
      else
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
  if (!rebuilt.empty()) {
    data::Workspace db(data_dir);
    for (const auto& f : rebuilt) {
      const std::string file = base::upper(f.stem().string());
      for (const data::IndexDef& ix : data::office_indexes()) {
        if (ix.file != file) continue;
        db.use(ix.table);
        db.current().create_index(ix.file, ix.key);
        db.close_all();
      }
    }
  }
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
