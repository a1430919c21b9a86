#include "data/recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "data/bytes.h"

namespace data {
namespace fs = std::filesystem;

namespace {

// The kinds of file a kill can leave half written as NAME.EXT.tmp.
bool ours(const std::string& name) {
  // Case is ignored: "remcal.ntx.tmp" becomes REMCAL.NTX.TMP, loses .TMP, and its inner extension
  // NTX is in the list. "notes.txt.tmp" ends at TXT and is left alone.
  std::string n = base::upper(name);
  if (n.size() < 8 || n.substr(n.size() - 4) != ".TMP") return false;
  std::string inner = n.substr(0, n.size() - 4);
  size_t dot = inner.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = inner.substr(dot + 1);
  for (const char* e : {"DBF", "DBT", "NTX", "MEM", "SYS", "ARR", "STM", "RNM"})
    if (ext == e) return true;
  return false;
}

}  // namespace

void replace_together(const fs::path& dir,
                      const std::vector<std::pair<fs::path, fs::path>>& renames) {
  if (renames.empty()) return;
  if (renames.size() > 1) {
    std::string list;
    for (const auto& [from, to] : renames)
      list += from.filename().string() + "\t" + to.filename().string() + "\n";
    base::write_file_atomic(dir / kRenameList, list);
  }
  for (const auto& [from, to] : renames) bytes::rename_synced(from, to);
  if (renames.size() > 1) {
    std::error_code ec;
    fs::remove(dir / kRenameList, ec);
    base::sync_dir(dir);
  }
}

void recover_directory(const fs::path& dir) {
  std::error_code ec;
  if (auto list = base::find_file(dir, kRenameList)) {
    std::ifstream in(*list);
    std::string line;
    while (std::getline(in, line)) {
      size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      fs::path from = dir / line.substr(0, tab), to = dir / line.substr(tab + 1);
      if (fs::exists(from, ec)) bytes::rename_synced(from, to);
    }
    in.close();
    fs::remove(*list, ec);
    base::sync_dir(dir);
  }
  std::vector<fs::path> leftovers;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    if (ours(it->path().filename().string())) leftovers.push_back(it->path());
  for (const auto& p : leftovers) fs::remove(p, ec);
}

Stamp stamp_of(const fs::path& file) {
  struct stat st {};
  Stamp s;
  // A file that stat cannot reach gives the all-zero stamp instead of an error.
  if (::stat(file.c_str(), &st) != 0) return s;
  s.inode = static_cast<uint64_t>(st.st_ino);
  s.size = static_cast<uint64_t>(st.st_size);
  s.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

namespace {

// FNV-1a over 64 bits, eight bytes at a time.
uint64_t mix(uint64_t h, const char* p, size_t n) {
  constexpr uint64_t kPrime = 0x100000001b3ULL;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w = 0;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * kPrime;
  }
  for (; i < n; ++i) h = (h ^ static_cast<uint8_t>(p[i])) * kPrime;
  return h;
}

// A file up to this size is checked whole; a larger one by pieces.
constexpr uint64_t kWhole = 128 * 1024;

uint64_t check_of(const fs::path& file, uint64_t size) {
  constexpr uint64_t kPiece = 4096, kPieces = 30;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  uint64_t h = 0xcbf29ce484222325ULL ^ size;
  std::vector<char> buf(kWhole);
  auto piece = [&](uint64_t at, uint64_t len) {
    const ssize_t n = ::pread(fd, buf.data(), static_cast<size_t>(len), static_cast<off_t>(at));
    if (n > 0) h = mix(h, buf.data(), static_cast<size_t>(n));
  };
  if (size <= kWhole) {
    piece(0, size);
  } else {
    piece(0, kPiece);
    const uint64_t span = size - 2 * kPiece;
    for (uint64_t i = 1; i <= kPieces; ++i) piece(kPiece + span * i / (kPieces + 1), kPiece);
    piece(size - kPiece, kPiece);
  }
  ::close(fd);
  return h == 0 ? 1 : h;
}

}  // namespace

Stamp checked_stamp_of(const fs::path& file) {
  Stamp s = stamp_of(file);
  if (s.inode != 0) s.check = check_of(file, s.size);
  return s;
}

bool same_file(const Stamp& was, const Stamp& now, const fs::path& file) {
  if (was == now) return true;
  if (was.check == 0 || was.size != now.size || was.inode == now.inode) return false;
  // A large file's check reads pieces of it only, and a program that saves
  // a change between them as a new file of the same size (a spreadsheet
  // editing one field) would give the same check: a large copy is known
  // for the same only when it kept its time too (cp -a, rsync -a, tar).
  if (now.size > kWhole && now.mtime_ns != was.mtime_ns) return false;
  return check_of(file, now.size) == was.check;
}

std::map<std::string, Stamp> Stamps::read_file() const {
  std::map<std::string, Stamp> out;
  auto p = base::find_file(dir_, kStampFile);
  if (!p) return out;
  std::ifstream in(*p);
  std::string line, name;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Stamp s;
    if (!(fields >> name >> s.inode >> s.size >> s.mtime_ns)) continue;
    if (!(fields >> s.check)) s.check = 0;  // a stamp file of before the checks
    out[name] = s;
  }
  return out;
}

void Stamps::load(const fs::path& dir) {
  dir_ = dir;
  changed_ = false;
  mine_.clear();
  stamps_ = read_file();
}

void Stamps::reread(const std::string& table) {
  const std::string name = base::upper(table);
  if (mine_.count(name)) return;
  const auto now = read_file();
  auto it = now.find(name);
  if (it != now.end()) stamps_[name] = it->second;
}

bool Stamps::find(const std::string& table, Stamp& out) const {
  auto it = stamps_.find(base::upper(table));
  if (it == stamps_.end()) return false;
  out = it->second;
  return true;
}

void Stamps::set(const std::string& table, const Stamp& s) {
  const std::string name = base::upper(table);
  Stamp& to = stamps_[name];
  if (to == s && to.check == s.check) return;
  to = s;
  mine_.insert(name);
  changed_ = true;
}

void Stamps::save() {
  if (!changed_ || dir_.empty()) return;
  // The lines another desk saved since are kept; this program's own win.
  std::map<std::string, Stamp> merged = read_file();
  for (const std::string& name : mine_) merged[name] = stamps_[name];
  std::ostringstream out;
  for (const auto& [name, s] : merged)
    out << name << ' ' << s.inode << ' ' << s.size << ' ' << s.mtime_ns << ' ' << s.check << '\n';
  fs::path target = base::path_for_write(dir_, kStampFile);
  fs::path tmp = bytes::temp_beside(target);
  std::string text = out.str();
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;  // a read-only office keeps no stamps
  // The new file synced before it is renamed over the old one, and the
  // rename synced with its folder: after a power cut the stamps are the
  // old ones or the new ones, never an empty file (whose tables would all
  // be taken for changed elsewhere, their indexes rebuilt).
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = ::fdatasync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(tmp.c_str(), target.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return;
  }
  try {
    base::sync_dir(dir_);
  } catch (const base::FileError&) {  // the stamps are saved; only their durability is left
  }
  changed_ = false;
  mine_.clear();
}

std::optional<MemoMend> mend_memo_header(const fs::path& dbt) {
  const int fd = ::open(dbt.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } closing{fd};
  unsigned char head[4];
  struct stat st {};
  constexpr uint64_t kBlock = 512;
  if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) < kBlock ||
      ::pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head))
    return std::nullopt;
  const uint64_t next = head[0] | head[1] << 8 | head[2] << 16 | uint64_t{head[3]} << 24;
  const uint64_t end = (static_cast<uint64_t>(st.st_size) + kBlock - 1) / kBlock;
  if (next == 0 || next <= end) return std::nullopt;
  const unsigned char now[4] = {
      static_cast<unsigned char>(end), static_cast<unsigned char>(end >> 8),
      static_cast<unsigned char>(end >> 16), static_cast<unsigned char>(end >> 24)};
  if (::pwrite(fd, now, sizeof now, 0) != static_cast<ssize_t>(sizeof now) || ::fsync(fd) != 0)
    throw base::FileError(dbt.filename().string(), errno, "cannot write " + dbt.string());
  return MemoMend{next, end};
}

uint64_t cut_uncounted_tail(const fs::path& dbf) {
  const int fd = ::open(dbf.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return 0;
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } closing{fd};
  unsigned char head[12];
  struct stat st {};
  if (::pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head) ||
      ::fstat(fd, &st) != 0)
    return 0;
  const uint64_t count = head[4] | head[5] << 8 | head[6] << 16 | uint64_t{head[7]} << 24;
  const uint64_t header = head[8] | head[9] << 8;
  const uint64_t record = head[10] | head[11] << 8;
  const uint64_t records_end = header + count * record;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (header == 0 || size <= records_end + 1) return 0;
  const char end_mark = 0x1A;
  if (::ftruncate(fd, static_cast<off_t>(records_end)) != 0 ||
      ::pwrite(fd, &end_mark, 1, static_cast<off_t>(records_end)) != 1 || ::fsync(fd) != 0)
    throw base::FileError(dbf.filename().string(), errno, "cannot write " + dbf.string());
  return size - records_end - 1;
}

}  // namespace data
